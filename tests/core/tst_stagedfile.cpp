/*
 * Exercises StagedFile and makeOwnerOnlyFolder. StagedFile writes into a work file named after the
 * target plus ".part" and puts it in the target's place only on commit. Each test gets a fresh
 * QTemporaryDir from init and loses it in cleanup. The tests check several things: the target
 * keeps its earlier bytes until commit; the work file already carries the finished file's rights;
 * write failures surface as FileError with the system's error text and the path; a second writer
 * of the same target is refused; and leftover work files are taken over or cleared.
 */
#include <sys/stat.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <cerrno>

#include "core/ownerfolder.h"
#include "core/stagedfile.h"
#include "support/testsupport.h"

namespace {
// Reads a whole file, or returns the marker "<missing>" when it cannot be opened, so that absence
// compares like any other contents.
QByteArray contents(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

void put(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

int currentUmask() {
    // umask can only be read by setting it, so it is set to 0 and the old mask is put straight
    // back.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return int(mask);
}
}  // namespace

// Files written beside their target and renamed over it when complete, and
// the folders only their owner may enter.
class TestStagedFile : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init() { dir = std::make_unique<QTemporaryDir>(); }
    void cleanup() { dir.reset(); }

    void targetChangesOnlyOnCommit_data();
    void targetChangesOnlyOnCommit();
    void rights_data();
    void rights();
    void failureGivesTheSystemsCause_data();
    void failureGivesTheSystemsCause();
    void oneWriterAtATime();
    void staleWorkFile();
    void ownerOnlyFolder_data();
    void ownerOnlyFolder();

private:
    QString path(const QString& name) const { return dir->filePath(name); }
    std::unique_ptr<QTemporaryDir> dir;
};

void TestStagedFile::targetChangesOnlyOnCommit_data() {
    QTest::addColumn<bool>("earlier");
    QTest::addColumn<bool>("commit");
    QTest::addColumn<QByteArray>("after");
    QTest::newRow("new file, committed") << false << true << QByteArray("new text");
    QTest::newRow("new file, abandoned") << false << false << QByteArray("<missing>");
    QTest::newRow("earlier file, committed") << true << true << QByteArray("new text");
    QTest::newRow("earlier file, abandoned") << true << false << QByteArray("earlier");
}

void TestStagedFile::targetChangesOnlyOnCommit() {
    QFETCH(bool, earlier);
    QFETCH(bool, commit);
    QFETCH(QByteArray, after);
    // A non-ASCII file name, so the work path and the rename are exercised with such names.
    const QString target = path("目录.txt");
    if (earlier) put(target, "earlier");
    {
        StagedFile file(target);
        QCOMPARE(file.workPath(), target + ".part");
        file.write("new ");
        // Bytes written through device() land in the same work file as those from write(), giving
        // "new text".
        file.device().write("text");
        // Before commit the target still holds its earlier bytes, or is still absent.
        QCOMPARE(contents(target), earlier ? QByteArray("earlier") : QByteArray("<missing>"));
        if (commit) file.commit();
    }
    QCOMPARE(contents(target), after);
    // Only the target may remain. An abandoned work file is gone once the StagedFile has left
    // scope, and a committed one has become the target.
    QCOMPARE(QDir(dir->path()).entryList(QDir::Files),
             after == "<missing>" ? QStringList() : QStringList{"目录.txt"});
}

void TestStagedFile::rights_data() {
    QTest::addColumn<int>("access");
    QTest::addColumn<int>("earlier");  // -1: no earlier file
    QTest::addColumn<int>("expected");
    // A new ordinary file gets what the umask leaves of 0666; for example, 0666 & ~022 = 0644.
    const int usual = 0666 & ~currentUmask();
    const int ownerOnly = int(StagedFile::Access::OwnerOnly);
    const int ordinary = int(StagedFile::Access::Ordinary);
    // Owner-only files end up 0600 whatever the earlier file allowed. An ordinary file written
    // over an earlier one keeps that file's rights, here 0660.
    QTest::newRow("backup, new") << ownerOnly << -1 << 0600;
    QTest::newRow("backup over one readable by all") << ownerOnly << 0644 << 0600;
    QTest::newRow("document, new") << ordinary << -1 << usual;
    QTest::newRow("document over one of the group's") << ordinary << 0660 << 0660;
}

void TestStagedFile::rights() {
    QFETCH(int, access);
    QFETCH(int, earlier);
    QFETCH(int, expected);
    const QString target = path("Media_1.dat");
    if (earlier >= 0) {
        put(target, "earlier");
        QVERIFY(::chmod(QFile::encodeName(target).constData(), mode_t(earlier)) == 0);
    }
    StagedFile file(target, StagedFile::Access(access));
    // Never readable by more than the finished file, not even while written.
    QCOMPARE(fileMode(file.workPath()), expected);
    file.write("x");
    file.commit();
    QCOMPARE(fileMode(target), expected);
}

void TestStagedFile::failureGivesTheSystemsCause_data() {
    QTest::addColumn<QString>("cause");
    QTest::addColumn<int>("error");
    QTest::newRow("disk full") << "disk" << ENOSPC;
    QTest::newRow("file size limit") << "limit" << EFBIG;
    QTest::newRow("no such folder") << "folder" << ENOENT;
}

void TestStagedFile::failureGivesTheSystemsCause() {
    QFETCH(QString, cause);
    QFETCH(int, error);
    const QString folder = path("disk");
    QVERIFY(QDir().mkdir(folder));
    std::unique_ptr<SmallDisk> disk;
    std::unique_ptr<FileSizeLimit> limit;
    if (cause == "disk") {
        // SmallDisk is given 64. When it cannot be mounted, the disk case is skipped rather than
        // failed.
        disk = std::make_unique<SmallDisk>(folder, 64);
        if (!disk->mounted()) QSKIP(qPrintable("cannot mount a small disk: " + disk->why()));
    } else if (cause == "limit") {
        limit = std::make_unique<FileSizeLimit>(64 * 1024);
    }
    // In the folder case the target lies in folders that do not exist, and the expected error is
    // ENOENT.
    const QString target = (cause == "folder" ? path("no/such") : folder) + "/Media_1.dat";
    if (cause != "folder") put(target, "earlier");

    QString message;
    try {
        StagedFile file(target, StagedFile::Access::OwnerOnly);
        // Small writes first, as a PDF writer makes them: the failure comes
        // part-way through a buffered block.
        for (int i = 0; i < 1000; ++i) file.write(QByteArray(100, 'a'));
        // 1000 × 100 bytes plus 100 × 1024 bytes make 202,400 bytes, well past the 64 × 1024 given
        // to FileSizeLimit.
        file.write(QByteArray(100 * 1024, 'b'));
        file.commit();
    } catch (const FileError& e) {
        message = e.text();
    }
    // The limit is dropped before the checks below read the target.
    limit.reset();
    QVERIFY2(message.contains(qt_error_string(error)), qPrintable(message));
    QVERIFY(message.contains(QDir::toNativeSeparators(target)));
    // Where an earlier file existed, it keeps its bytes and no work file is left beside it.
    if (cause != "folder") {
        QCOMPARE(contents(target), QByteArray("earlier"));
        QCOMPARE(QDir(folder).entryList(QDir::Files), QStringList{"Media_1.dat"});
    }
}

void TestStagedFile::oneWriterAtATime() {
    const QString target = path("out.pdf");
    StagedFile first(target);
    first.write("first");
    try {
        StagedFile second(target);
        // Reached only if constructing a second StagedFile for a target that is already being
        // written did not throw.
        QFAIL("a second writer of the same file was let in");
    } catch (const FileError& e) {
        QVERIFY2(e.text().contains("另一个程序正在写入"), qPrintable(e.text()));
    }
    // clearStale must leave alone a work file that a live writer holds, and it returns false.
    QVERIFY(!StagedFile::clearStale(target));
    first.commit();
    QCOMPARE(contents(target), QByteArray("first"));
}

void TestStagedFile::staleWorkFile() {
    // What a killed writer leaves: taken over by the next writer...
    const QString target = path("Media_2.dat");
    // 5000 bytes left behind by a killed writer. The result "whole" shows that the next writer
    // starts from empty rather than appending.
    put(target + ".part", QByteArray(5000, 'x'));
    {
        StagedFile file(target);
        file.write("whole");
        file.commit();
    }
    QCOMPARE(contents(target), QByteArray("whole"));
    QVERIFY(!QFile::exists(target + ".part"));
    // ...or removed.
    put(target + ".part", "left over");
    // clearStale returns true when it removed a leftover and false when there was none.
    QVERIFY(StagedFile::clearStale(target));
    QVERIFY(!QFile::exists(target + ".part"));
    QVERIFY(!StagedFile::clearStale(target));
}

void TestStagedFile::ownerOnlyFolder_data() {
    QTest::addColumn<int>("before");  // -1: missing
    QTest::addColumn<bool>("narrowExisting");
    QTest::addColumn<int>("after");
    QTest::addColumn<bool>("logged");
    // A missing folder is made 0700 without a log line. An existing one is narrowed to 0700 only
    // when narrowExisting is set, and then a log line names the old rights.
    QTest::newRow("missing") << -1 << true << 0700 << false;
    QTest::newRow("own folder open to all") << 0755 << true << 0700 << true;
    QTest::newRow("own folder open to the group") << 0770 << true << 0700 << true;
    QTest::newRow("own folder already private") << 0700 << true << 0700 << false;
    QTest::newRow("a folder someone chose") << 0755 << false << 0755 << false;
}

void TestStagedFile::ownerOnlyFolder() {
    QFETCH(int, before);
    QFETCH(bool, narrowExisting);
    QFETCH(int, after);
    QFETCH(bool, logged);
    const QString folder = path("share/CorvaneSoft/Media");
    if (before >= 0) {
        QVERIFY(QDir().mkpath(folder));
        QVERIFY(::chmod(QFile::encodeName(folder).constData(), mode_t(before)) == 0);
    }
    const OwnerOnlyFolder made = makeOwnerOnlyFolder(folder, narrowExisting);
    QVERIFY(made.ready);
    QCOMPARE(fileMode(folder), after);
    QCOMPARE(!made.logLine.isEmpty(), logged);
    // The old mode is expected in octal; for example, 0755 appears as "755".
    if (logged)
        QVERIFY2(made.logLine.contains(QString::number(before, 8)), qPrintable(made.logLine));
}

QTEST_MAIN(TestStagedFile)
#include "tst_stagedfile.moc"
