#pragma once

#include <QSqlDatabase>

// Registers the collation "zh" on an SQLite connection: Chinese text in pinyin
// order, letter case and width counting only between otherwise equal texts.
// Connections to other databases are left alone.
void registerPinyinCollation(const QSqlDatabase& db);
