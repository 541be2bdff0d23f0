#pragma once

#include <QDate>
#include <QString>
#include <QVector>

// Values the screens hand each other within one run of the program.
// Every screen reads and writes them exactly where its behaviour says so.

// The program's title: the main window's caption and the about box.
inline const QString kProgramTitle = QStringLiteral("澜驿影音资料管理系统");

struct LoginRecord {
    QString code;  // empty: nobody is logged in
    QString name;
};

// One searchable column offered by the query builder.
struct QueryField {
    QString column;  // empty column name ends the list
    QString caption;
    QChar kind;      // C text, O text equal only, B lookup code, D date, N number
    QString lookup;  // kind B: "LibDB;select code,name from ..."
};

struct Globals {
    QString handOver;
    LoginRecord login;
    QVector<QueryField> queryFields;
    QDate reportBegin;  // null: no date condition
    QDate reportEnd;
    QString schoolName;
    QString backupFolder;
    QString inputMethodName;
    bool startupLogin = false;
};

Globals& globals();
void resetGlobals();
