#pragma once

#include <QList>
#include <QRectF>
#include <QString>

// A word of a PDF as pdftotext -bbox (poppler-utils) finds it, its box in
// millimetres from the page's top-left corner.
struct PdfWord {
    int page;  // 1 for the first page
    QString text;
    QRectF box;
};

// The words of the file, page by page; none when pdftotext fails.
QList<PdfWord> pdfWords(const QString& pdf);
