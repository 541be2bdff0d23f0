#pragma once

#include <QString>
#include <QStringList>

// The item conditions of --where, in the query builder's own terms: a field
// caption, a comparison and a value ("媒体名称 包含 音乐"), only the fields
// and comparisons the builder offers on the catalogue screen, the value
// written into the condition by the builder's rules. Nothing typed becomes
// SQL text of its own.
namespace CommandLine {

// The fields and comparisons, one field a line, for help and refusals.
QString conditionFieldList();

// Checks every text without the database; throws UsageError naming the
// wrong one, with the list.
void checkConditions(const QStringList& texts);

// The condition of all texts joined with "and" (empty for none). A media
// type is given by its code or its name, looked up as the builder's list
// shows them. Throws UsageError, DbError.
QString conditionSql(const QStringList& texts);

}  // namespace CommandLine
