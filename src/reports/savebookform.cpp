/*
 * Runs the save dialog for a book-form file and writes it. The chosen name is checked against the
 * default suffix. The caller's beforeWrite then runs before the selection is built from
 * globalReportRange() and the hand-over text in globals(), so whatever it sets is picked up.
 */
#include "reports/savebookform.h"

#include <QDir>

#include "core/globals.h"
#include "core/messages.h"
#include "core/modal.h"
#include "print/bookform.h"

void saveBookFormFile(QWidget* parent, const QString& filter, const QString& defaultSuffix,
                      const std::function<void()>& beforeWrite) {
    const QString chosen =
        FileDialogs::saveFileName(parent, QStringLiteral("生成书本式目录文件"), QString(), filter);
    if (chosen.isEmpty()) return;
    const QString fileName = checkedFileName(chosen, defaultSuffix);
    // An empty result from checkedFileName means the name was refused.
    if (fileName.isEmpty()) {
        Messages::info(QStringLiteral("提示信息"), QString::fromUtf8(kBadFileName));
        return;
    }
    beforeWrite();
    const Globals& g = globals();
    try {
        const ReportWritten written =
            BookFormFile::write(fileName, BookForm::selection(globalReportRange(), g.handOver));
        // Success is reported only when characters had to be written as '?'.
        if (written.replaced > 0)
            Messages::info(
                QStringLiteral("提示信息"),
                QStringLiteral("文件“%1”已生成。其中 %2 个字符无法用GBK编码，已写成“?”。")
                    .arg(QDir::toNativeSeparators(fileName))
                    .arg(written.replaced));
    } catch (const ReportOutputError& e) {
        // A write failure is shown to the operator instead of propagating.
        Messages::error(QStringLiteral("错误提示"), e.text());
    }
}
