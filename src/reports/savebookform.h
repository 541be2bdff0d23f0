#pragma once

#include <QString>
#include <functional>

#include "print/bookformfile.h"

class QWidget;

inline constexpr char kBadFileName[] = "请输入正确的文件名！";

// The file commands of the book-form dialog and the catalogue screen:
// runs the save dialog (cancel: nothing happens), refuses a bad name with
// "请输入正确的文件名！", calls beforeWrite (where the caller sets the report
// date range and the hand-over text) and writes the selection these give.
// Failures and replaced characters are told to the operator.
void saveBookFormFile(QWidget* parent, const QString& filter, const QString& defaultSuffix,
                      const std::function<void()>& beforeWrite);
