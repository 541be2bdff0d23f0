#pragma once

#include <QSqlDatabase>

// Registers the collation "zh" on an SQLite connection: Chinese text in pinyin
// order, letter case and width counting only between otherwise equal texts.
// Also registers the function zh_key(text), the text's sort key: keys compare
// byte by byte exactly as the collation compares the texts (equal keys for
// texts it holds equal), so that an ordinary index on the key serves the
// pinyin order. Connections to other databases are left alone.
void registerPinyinCollation(const QSqlDatabase& db);

// The sort key zh_key gives for a text.
QByteArray pinyinSortKey(const QString& text);
