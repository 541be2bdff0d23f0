/*
 * Checks report file output when there is no room. A PDF inventory or a text book form is written
 * into a folder that sits either on a small mounted disk or under a 32 KiB file size limit. Each
 * row expects a ReportOutputError whose text contains the system message for ENOSPC or EFBIG. The
 * file that was there before must stay unchanged, and no other file may be left in the folder.
 */
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTest>
#include <cerrno>

#include "print/bookform.h"
#include "print/bookformfile.h"
#include "print/mediaqd.h"
#include "print/reportjob.h"
#include "support/testsupport.h"

// The files reports write: when one cannot be written, the operator reads
// the system's own words for the cause, and an older file stays as it was.
class TestReportFiles : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init() { world = std::make_unique<TestWorld>(); }
    void cleanup() { world.reset(); }

    void failureSaysTheRealCause_data();
    void failureSaysTheRealCause();

private:
    std::unique_ptr<TestWorld> world;
};

void TestReportFiles::failureSaysTheRealCause_data() {
    QTest::addColumn<QString>("output");
    QTest::addColumn<QString>("cause");
    QTest::addColumn<int>("error");
    // Builds four rows: each output with each cause, each carrying the errno whose system message
    // is expected.
    for (const char* output : {"pdf", "text"}) {
        QTest::addRow("%s, disk full", output) << output << "disk" << ENOSPC;
        QTest::addRow("%s, past the file size limit", output) << output << "limit" << EFBIG;
    }
}

void TestReportFiles::failureSaysTheRealCause() {
    QFETCH(QString, output);
    QFETCH(QString, cause);
    QFETCH(int, error);
    world->openDatabase();
    // Some hundred kilobytes of output, well past the room there is.
    execDirect(
        QStringLiteral("with recursive n(i) as (select 1 union all select i + 1 from n where "
                       "i < 400) insert into lib_bianma (bm_code, bm_jiezhi, bm_bookno, bm_name, "
                       "bm_number, bm_price, bm_long, bm_summaary, bm_date, bm_user) "
                       "select i, 1, 'K' || i, '影片' || i, 1, 12.5, 45, '%1', "
                       "'2002-05-17 09:00:00', '甲' from n")
            .arg(QString(300, QChar(u'音'))));
    const QString folder = world->dir() + QStringLiteral("/out");
    QVERIFY(QDir().mkdir(folder));
    std::unique_ptr<SmallDisk> disk;
    std::unique_ptr<FileSizeLimit> limit;
    if (cause == QLatin1String("disk")) {
        // The small disk is set up before the earlier file is written, so that file lies on it. A
        // system that cannot mount one skips the row.
        disk = std::make_unique<SmallDisk>(folder, 32);
        if (!disk->mounted()) QSKIP(qPrintable("cannot mount a small disk: " + disk->why()));
    }
    const QString target = folder + (output == QLatin1String("pdf") ? QStringLiteral("/清单.pdf")
                                                                    : QStringLiteral("/目录.txt"));
    QFile earlier(target);
    QVERIFY(earlier.open(QIODevice::WriteOnly));
    earlier.write("earlier");
    earlier.close();
    // The limit comes after the earlier file is written, so only the report's own write meets it.
    if (cause == QLatin1String("limit")) limit = std::make_unique<FileSizeLimit>(32 * 1024);

    QString message;
    try {
        if (output == QLatin1String("pdf"))
            ReportOutput::writePdf(TMediaQD::create({}, {}, {}), target);
        else
            BookFormFile::write(target, BookForm::selection({}, QString()));
    } catch (const ReportOutputError& e) {
        message = e.text();
    }
    // Lifts the limit before the checks.
    limit.reset();
    QVERIFY2(message.contains(qt_error_string(error)), qPrintable(message));
    QVERIFY(earlier.open(QIODevice::ReadOnly));
    QCOMPARE(earlier.readAll(), QByteArray("earlier"));
    // The folder holds only the target, so the failed write left no other file behind.
    QCOMPARE(QDir(folder).entryList(QDir::Files), QStringList{QFileInfo(target).fileName()});
}

QTEST_MAIN(TestReportFiles)
#include "tst_reportfiles.moc"
