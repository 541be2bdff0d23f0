/*
 * Tests the core helpers one by one: the digit codec, GBK width and encoding, and how database
 * errors are classified, worded and logged. It also covers the Chinese texts of Qt's dialogs, the
 * command guard, and where program files are looked up. Most slots are data-driven and call one
 * function per row. Hooks that reach beyond a single call are installed within one test and
 * removed again before it ends, so later tests see the defaults. These are the Modal handler, the
 * Messages sink and the log file.
 */
#include <QAbstractButton>
#include <QAbstractProxyModel>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QLabel>
#include <QMessageBox>
#include <QSqlError>
#include <QTemporaryDir>
#include <QTest>

#include "core/dberror.h"
#include "core/dbfailure.h"
#include "core/digitcodec.h"
#include "core/gbk.h"
#include "core/guard.h"
#include "core/log.h"
#include "core/modal.h"
#include "core/programfiles.h"
#include "core/qtchinese.h"
#include "support/testsupport.h"

class TestCore : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void encodeDigits_data();
    void encodeDigits();
    void decodeDigits_data();
    void decodeDigits();
    void decodeRejectsNonDigits();
    void gbkWidths_data();
    void gbkWidths();
    void gbkReplacementsCounted();
    void dbFailures_data();
    void dbFailures();
    void qtTextsInChinese();
    void fileDialogInChinese();
    void dbErrorWords_data();
    void dbErrorWords();
    void secretsLeftOutOfLog_data();
    void secretsLeftOutOfLog();
    void logFileRotates();
    void guardEndsTheCommand_data();
    void guardEndsTheCommand();
    void programFilesFound_data();
    void programFilesFound();
};

// Four digits per byte: "abc" is three bytes and twelve digits, "中" is two GBK bytes and eight
// digits, and a zero byte is "0000".
void TestCore::encodeDigits_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("digits");
    QTest::newRow("abc") << "abc"
                         << "340334043407";
    QTest::newRow("empty") << ""
                           << "";
    QTest::newRow("sa") << "sa"
                        << "37073403";
    QTest::newRow("byte 0") << QString(QChar(0)) << "0000";
    QTest::newRow("Chinese, two GBK bytes") << "中"
                                            << "73347300";
}

// Checks both directions, so each row is also a decode case.
void TestCore::encodeDigits() {
    QFETCH(QString, text);
    QFETCH(QString, digits);
    QCOMPARE(EncodeDigits(text), digits);
    QCOMPARE(DecodeDigits(digits), text);
}

// A length that is not a multiple of four decodes to no bytes at all, even when it starts with a
// full group such as "3403", which alone gives "a".
void TestCore::decodeDigits_data() {
    QTest::addColumn<QString>("digits");
    QTest::addColumn<QByteArray>("bytes");
    QTest::newRow("length 1") << "3" << QByteArray();
    QTest::newRow("length 2") << "34" << QByteArray();
    QTest::newRow("length 3") << "340" << QByteArray();
    QTest::newRow("length 5") << "34033" << QByteArray();
    QTest::newRow("length 6") << "340334" << QByteArray();
    QTest::newRow("length 7") << "3403340" << QByteArray();
    QTest::newRow("3403 is a") << "3403" << QByteArray("a");
    QTest::newRow("2222 is byte 85") << "2222" << QByteArray(1, char(85));
    // The expression gives 4*4+4 = 20, 20*4+4 = 84, 84*4+4 = 340, and 340 % 256 = 84, so the row
    // expects the single byte 84.
    QTest::newRow("9999 wraps modulo 256")
        << "9999" << QByteArray(1, char((((4 * 4 + 4) * 4 + 4) * 4 + 4) % 256));
}

// DecodeDigits returns text, so it is turned back into GBK bytes to compare with the row.
void TestCore::decodeDigits() {
    QFETCH(QString, digits);
    QFETCH(QByteArray, bytes);
    QCOMPARE(Gbk::encode(DecodeDigits(digits)), bytes);
}

void TestCore::decodeRejectsNonDigits() {
    // A character other than a digit throws DigitConversionError instead of giving text.
    QVERIFY_THROWS_EXCEPTION(DigitConversionError, DecodeDigits(QStringLiteral("34x3")));
}

// Lengths count GBK bytes, two for each Chinese character, so the title's eight characters make
// 16. Cutting it at 5 keeps "影音" (4 bytes), since the third character would end at byte 6.
void TestCore::gbkWidths_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("length");
    QTest::addColumn<int>("cutAt");
    QTest::addColumn<QString>("left");
    QTest::newRow("title") << "影音资料管理系统" << 16 << 5 << "影音";
    // "TP311.1/45 " is 11 bytes and the three characters add 6, for 17; a cut at 12 would split
    // "数", so only 11 bytes are kept.
    QTest::newRow("mixed") << "TP311.1/45 数据库" << 17 << 12 << "TP311.1/45 ";
    QTest::newRow("exact fit") << "ab中" << 4 << 4 << "ab中";
    QTest::newRow("empty") << "" << 0 << 3 << "";
}

void TestCore::gbkWidths() {
    QFETCH(QString, text);
    QFETCH(int, length);
    QFETCH(int, cutAt);
    QFETCH(QString, left);
    QCOMPARE(Gbk::length(text), length);
    QCOMPARE(Gbk::left(text, cutAt), left);
}

void TestCore::gbkReplacementsCounted() {
    // Starts at -1 so the test shows the count was actually written.
    int replaced = -1;
    const QByteArray bytes = Gbk::encode(QStringLiteral("a😀b\u0E01"), &replaced);
    // The emoji, which is two UTF-16 units, and U+0E01 each become one '?', so there are two
    // replacements.
    QCOMPARE(replaced, 2);
    QCOMPARE(bytes, QByteArray("a?b?"));
}

// The result is compared as an int, so the enum values are converted once here.
void TestCore::dbFailures_data() {
    QTest::addColumn<QString>("words");
    QTest::addColumn<QString>("code");
    QTest::addColumn<int>("failure");
    const int duplicate = int(DbFailure::DuplicateKey);
    const int busy = int(DbFailure::Busy);
    const int lost = int(DbFailure::ConnectionLost);
    const int permission = int(DbFailure::Permission);
    // SQLite, by result code and by its words.
    QTest::newRow("sqlite unique") << "UNIQUE constraint failed: lib_jiezhilx.jz_id"
                                   << "2067" << duplicate;
    // Primary code 19 with the unique-constraint words counts as a duplicate, but the same code
    // with not-null words counts as Other, so the words decide alongside the code.
    QTest::newRow("sqlite constraint, primary code") << "UNIQUE constraint failed: lib_user.us_code"
                                                     << "19" << duplicate;
    QTest::newRow("sqlite not null is no duplicate")
        << "NOT NULL constraint failed: lib_user.us_code"
        << "19" << int(DbFailure::Other);
    QTest::newRow("sqlite busy") << "database is locked"
                                 << "5" << busy;
    QTest::newRow("sqlite read-only") << "attempt to write a readonly database"
                                      << "8" << permission;
    // PostgreSQL, by SQLSTATE.
    QTest::newRow("postgres unique") << "duplicate key value violates unique constraint"
                                     << "23505" << duplicate;
    QTest::newRow("postgres lock") << "could not obtain lock on relation"
                                   << "55P03" << busy;
    QTest::newRow("postgres shut down") << "terminating connection due to administrator command"
                                        << "57P01" << lost;
    // Without a code, the words alone give a lost connection.
    QTest::newRow("postgres gone, no code")
        << "server closed the connection unexpectedly" << QString() << lost;
    QTest::newRow("postgres privilege") << "permission denied for table lib_user"
                                        << "42501" << permission;
    QTest::newRow("anything else") << "syntax error at or near \"selec\""
                                   << "42601" << int(DbFailure::Other);
}

// A classified failure is shown with the database's words closed by a full-width parenthesis; an
// unclassified one is shown as the words and nothing else.
void TestCore::dbFailures() {
    QFETCH(QString, words);
    QFETCH(QString, code);
    QFETCH(int, failure);
    QCOMPARE(int(classifyDbFailure(words, code)), failure);
    const QString shown = dbFailureText(words, code);
    // The database's own words always follow.
    QVERIFY(shown.endsWith(words + (failure == int(DbFailure::Other) ? "" : "）")));
    if (failure == int(DbFailure::Other)) QCOMPARE(shown, words);
}

void TestCore::qtTextsInChinese() {
    // Installs the translations first; the box then shows the four standard buttons.
    QVERIFY(installQtChinese());
    QMessageBox box(QMessageBox::Warning, "提示信息", "您确定要删除此记录吗？",
                    QMessageBox::Yes | QMessageBox::No | QMessageBox::Ok | QMessageBox::Cancel);
    QStringList captions;
    for (const QMessageBox::StandardButton b :
         {QMessageBox::Ok, QMessageBox::Yes, QMessageBox::No, QMessageBox::Cancel})
        captions << box.button(b)->text();
    QCOMPARE(captions, (QStringList{"确定", "是(&Y)", "否(&N)", "取消"}));
}

// Whatever the machine's language (the tests run under C.UTF-8), the save
// dialog's captions, file types and dates are Chinese.
void TestCore::fileDialogInChinese() {
    QVERIFY(installQtChinese());
    QTemporaryDir dir;
    QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("目录")));
    QFile text(dir.filePath(QStringLiteral("旧目录.txt")));
    QVERIFY(text.open(QIODevice::WriteOnly));
    text.write("甲乙丙");
    text.close();

    QStringList buttons;
    QString label, folderType, textType, textDate, expectedDate;
    // The handler runs in place of the dialog and its return becomes the dialog's result.
    // Rejecting makes saveFileName give an empty name, checked below.
    Modal::setHandler([&](QDialog& dialog) {
        auto* files = qobject_cast<QFileDialog*>(&dialog);
        if (!files) return int(QDialog::Rejected);
        const auto* model = files->findChild<QFileSystemModel*>();
        const QAbstractProxyModel* shown = files->proxyModel();
        if (!model || !shown) return int(QDialog::Rejected);
        const QModelIndex root = model->index(dir.path());
        // The file system model lists a directory in the background, so the handler waits until
        // both the folder and the text file appear, and rejects if they never do.
        if (!QTest::qWaitFor([&] { return model->rowCount(root) == 2; }))
            return int(QDialog::Rejected);
        for (int row = 0; row < model->rowCount(root); ++row) {
            const QModelIndex source = model->index(row, 0, root);
            // Mapped through the proxy so columns are read as the dialog shows them: column 2 for
            // type and column 3 for date.
            const QModelIndex name = shown->mapFromSource(source);
            const auto column = [&](int c) {
                return shown->index(name.row(), c, name.parent()).data().toString();
            };
            if (model->isDir(source)) {
                folderType = column(2);
            } else {
                textType = column(2);
                textDate = column(3);
                // The expected date is the file's modification time in the Chinese locale's short
                // format.
                expectedDate = QLocale(QLocale::Chinese, QLocale::China)
                                   .toString(model->lastModified(source), QLocale::ShortFormat);
            }
        }
        for (const QAbstractButton* b : files->findChildren<QAbstractButton*>())
            if (b->parentWidget()->inherits("QDialogButtonBox")) buttons << b->text();
        if (const auto* name = files->findChild<QLabel*>(QStringLiteral("fileNameLabel")))
            label = name->text();
        return int(QDialog::Rejected);
    });
    const QString chosen = FileDialogs::saveFileName(nullptr, QStringLiteral("保存书本式目录"),
                                                     dir.filePath(QStringLiteral("新目录.txt")),
                                                     QStringLiteral("文本文件 (*.txt)"));
    Modal::setHandler({});
    QCOMPARE(chosen, QString());
    QCOMPARE(folderType, QStringLiteral("文件夹"));
    QCOMPARE(textType, QStringLiteral("纯文本文档"));
    QCOMPARE(textDate, expectedDate);
    QVERIFY2(textDate.contains(QLatin1Char('/')) && !textDate.contains(QLatin1String("M")),
             qPrintable(textDate));
    // Sorted so the order of the buttons in the box does not matter.
    std::sort(buttons.begin(), buttons.end());
    QCOMPARE(buttons, (QStringList{QStringLiteral("保存(&S)"), QStringLiteral("取消")}));
    QVERIFY2(label.startsWith(QStringLiteral("文件名")), qPrintable(label));
}

// The database's text is preferred; an empty or blank one falls back to the driver's.
void TestCore::dbErrorWords_data() {
    QTest::addColumn<QString>("databaseText");
    QTest::addColumn<QString>("driverText");
    QTest::addColumn<QString>("words");
    QTest::newRow("server's words first") << "UNIQUE constraint failed"
                                          << "Unable to fetch row"
                                          << "UNIQUE constraint failed";
    QTest::newRow("driver's words when the server gave none") << ""
                                                              << "Unable to begin transaction"
                                                              << "Unable to begin transaction";
    QTest::newRow("blank server text counts as none") << "  "
                                                      << "Driver not loaded"
                                                      << "Driver not loaded";
}

void TestCore::dbErrorWords() {
    QFETCH(QString, databaseText);
    QFETCH(QString, driverText);
    QFETCH(QString, words);
    // QSqlError takes the driver text first and the database text second; the code 23505 must come
    // through unchanged as the native code.
    const DbError e = DbError::from(
        QSqlError(driverText, databaseText, QSqlError::StatementError, QStringLiteral("23505")));
    QCOMPARE(e.text(), words);
    QCOMPARE(e.nativeCode(), QString("23505"));
}

// Each row carries its secret in a different form: a connection string, libpq keywords, an
// environment variable, URI user info, a stored hash and a password column in SQL.
void TestCore::secretsLeftOutOfLog_data() {
    QTest::addColumn<QString>("line");
    QTest::addColumn<QString>("secret");
    QTest::newRow("connection parameter") << "PASSWORD=geheim;USER NAME=sa"
                                          << "geheim";
    QTest::newRow("libpq keyword") << "host=db password=s3cret dbname=media"
                                   << "s3cret";
    QTest::newRow("pg_dump environment") << "PGPASSWORD=abc123 pg_dump"
                                         << "abc123";
    QTest::newRow("URI user info") << "postgresql://lanyi:pa55@db:5432/media"
                                   << "pa55";
    QTest::newRow("stored hash") << "value $argon2id$v=19$m=65536,t=2,p=1$c2FsdA$aGFzaA in row"
                                 << "c2FsdA$aGFzaA";
    QTest::newRow("password column in a statement")
        << "update lib_user set us_pass = 'plain 1' where us_code = 'x'"
        << "plain 1";
}

void TestCore::secretsLeftOutOfLog() {
    QFETCH(QString, line);
    QFETCH(QString, secret);
    // The secret must be gone, with "***" written where something was taken out.
    const QString written = withoutSecrets(line);
    QVERIFY2(!written.contains(secret), qPrintable(written));
    QVERIFY2(written.contains("***"), qPrintable(written));
}

void TestCore::logFileRotates() {
    QTemporaryDir dir;
    // With 300 and 2, the test expects the live file to stay within 300 bytes and exactly two
    // older files, .1 and .2, to be kept.
    QVERIFY(installLogging(dir.path(), 300, 2));
    // Twenty warnings numbered 0 to 19; the last one, 19, must end up in the live file.
    for (int i = 0; i < 20; ++i) qCWarning(lcDb) << "statement refused" << i;
    removeLogging();
    const QString log = QDir(dir.path()).filePath(kLogFileName);
    QVERIFY(QFile::exists(log + ".1"));
    QVERIFY(QFile::exists(log + ".2"));
    QVERIFY(!QFile::exists(log + ".3"));
    QFile last(log);
    QVERIFY(last.open(QIODevice::ReadOnly));
    QVERIFY(last.size() <= 300);
    const QString text = QString::fromUtf8(last.readAll());
    // The line carries the level letter W and the category lanyi.db before the message.
    QVERIFY2(text.contains(" W lanyi.db: statement refused 19"), qPrintable(text));
}

// One row per kind of failure guard handles, and one row where nothing throws.
void TestCore::guardEndsTheCommand_data() {
    QTest::addColumn<QString>("failure");
    QTest::addColumn<QString>("shown");
    QTest::newRow("none") << ""
                          << "";
    QTest::newRow("database refusal") << "db"
                                      << "no such table: lib_xyz";
    QTest::newRow("typed value") << "input"
                                 << "片长不是数字";
    QTest::newRow("any other std::exception") << "std"
                                              << "bad_alloc or the like";
}

void TestCore::guardEndsTheCommand() {
    QFETCH(QString, failure);
    QFETCH(QString, shown);
    // Messages go to a scripted sink for this test only, and the sink is unhooked once guard
    // returns.
    ScriptedMessages messages;
    Messages::install(&messages);
    bool finished = false;
    const bool ran = guard([&] {
        if (failure == "db") throw DbError(shown);
        if (failure == "input") throw InputError(shown);
        if (failure == "std") throw std::runtime_error(shown.toStdString());
        finished = true;
    });
    Messages::install(nullptr);
    // guard returns true only when the command ran to its end. Each failure stops it before
    // finished is set and shows exactly its own text as one message.
    QCOMPARE(ran, failure.isEmpty());
    QCOMPARE(finished, failure.isEmpty());
    QCOMPARE(messages.texts(), shown.isEmpty() ? QStringList() : QStringList{shown});
}

// Paths are relative to a temporary prefix that always has a bin directory.
void TestCore::programFilesFound_data() {
    QTest::addColumn<QStringList>("present");
    QTest::addColumn<QString>("found");
    QTest::newRow("build tree: beside the program")
        << QStringList{"bin/corvane.jpg"} << "bin/corvane.jpg";
    QTest::newRow("installed: share/lanyi-media beside bin")
        << QStringList{"share/lanyi-media/corvane.jpg"} << "share/lanyi-media/corvane.jpg";
    QTest::newRow("beside the program comes first")
        << QStringList{"bin/corvane.jpg", "share/lanyi-media/corvane.jpg"} << "bin/corvane.jpg";
    QTest::newRow("nowhere: named beside the program") << QStringList{} << "bin/corvane.jpg";
}

void TestCore::programFilesFound() {
    QFETCH(QStringList, present);
    QFETCH(QString, found);
    QTemporaryDir prefix;
    // bin is always created, since it is the program directory passed below.
    QVERIFY(QDir().mkpath(prefix.filePath("bin")));
    for (const QString& file : present) {
        QVERIFY(QDir().mkpath(QFileInfo(prefix.filePath(file)).path()));
        QFile picture(prefix.filePath(file));
        // An empty file is enough for it to be found.
        QVERIFY(picture.open(QIODevice::WriteOnly));
    }
    // Looks beside the program first, then in share/lanyi-media next to bin. When neither holds
    // the file, it returns the path beside the program.
    QCOMPARE(programFile("corvane.jpg", prefix.filePath("bin")), prefix.filePath(found));
}

QTEST_MAIN(TestCore)
#include "tst_core.moc"
