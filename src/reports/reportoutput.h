#pragma once

#include <QString>
#include <functional>

#include "print/reportjob.h"

class QWidget;

// The outputs that need the screen or a printer; writing a PDF is in
// print/reportjob.h and needs neither.
namespace ReportOutput {
// The modal print preview (or the test's handler in its place).
void preview(QWidget* parent, const ReportJob& job);
using PreviewHandler = std::function<void(const ReportJob&)>;
void setPreviewHandler(PreviewHandler handler);

// The platform's print dialog, then the printer; says so when no printer is
// installed. Returns whether it printed.
bool print(QWidget* parent, const ReportJob& job);
using PrintHandler = std::function<bool(const ReportJob&)>;
void setPrintHandler(PrintHandler handler);

// Straight to the default printer without a dialog (labels and cards, whose
// stock is set up on the printer); the print handler stands in for it too.
// Says so when no printer is installed. Returns whether it printed.
bool printDirect(const ReportJob& job);

inline const QString kNoPrinter =
    QStringLiteral("没有安装打印机，无法打印。可以导出PDF文件后再打印。");
}  // namespace ReportOutput
