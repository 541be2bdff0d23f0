#pragma once

#include <QString>
#include <functional>

class QWidget;

// 导出资料 on a list of items: the list's context menu and Ctrl+E write the
// listed items (those of the condition the list shows) and their
// programmes to a CSV file (UTF-8, which spreadsheet programs read, or
// GBK) or an XLSX workbook, chosen in TMediaExport.
void addListExport(QWidget* list, std::function<QString()> listCondition);

// The export itself, for the action and the tests: asks where and how
// (TMediaExport), writes, and tells the operator what was written or why not.
void exportListedItems(QWidget* owner, const QString& listCondition);

inline constexpr char kExportCommand[] = "导出资料(&E)...";
