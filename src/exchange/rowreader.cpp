/*
 * Picks the row reader for an import file, and builds the refusal for a file that was changed
 * while a reader read it.
 */
#include "exchange/rowreader.h"

#include <QFileInfo>

#include "exchange/csvreader.h"
#include "exchange/importerror.h"
#include "exchange/marcrowreader.h"
#include "exchange/xlsxreader.h"

ImportError changedWhileRead(const QString& path) {
    return ImportError(QStringLiteral("文件“%1”在读取期间被改变，请等它写完后重新导入")
                           .arg(QFileInfo(path).fileName()));
}

std::unique_ptr<RowReader> openRowReader(const QString& path, const ReadOptions& options) {
    const QString suffix = QFileInfo(path).suffix().toLower();
    if (!QFileInfo::exists(path)) throw ImportError(QStringLiteral("文件“%1”不存在").arg(path));
    // The MARC check comes before the extension, so a file of MARC records is read as records
    // whatever its suffix. Any suffix other than xlsx, xls or et, including .csv, .txt or none,
    // falls through to the CSV reader.
    if (MarcRowReader::isMarcFile(path)) return std::make_unique<MarcRowReader>(path, options);
    if (suffix == QLatin1String("xlsx")) return std::make_unique<XlsxReader>(path, options);
    if (suffix == QLatin1String("xls") || suffix == QLatin1String("et"))
        throw ImportError(
            QStringLiteral("不能读取旧式的Excel文件（.xls）。请在电子表格程序中把它"
                           "另存为“Excel工作簿（.xlsx）”或“CSV”后再导入"));
    return std::make_unique<CsvReader>(path, options);
}
