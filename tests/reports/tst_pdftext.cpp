/*
 * Checks that the PDFs written for the inventory, book-form, card and label reports give back,
 * through pdftotext, the same text the report laid out, and that characters no font can draw are
 * counted as unprintable. pdfGivesBackPrintedText fills lib_bianma with two items made from
 * look-alike characters and from every GBK character, builds one ReportJob per data row, writes it
 * with ReportOutput::writePdf, and looks for each laid-out text, blanks removed, in the extracted
 * text. The second test counts unprintable characters in both the PDF writer and the preview.
 */
#include <QLabel>
#include <QProcess>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTest>

#include "core/gbk.h"
#include "print/cardreport.h"
#include "print/labelreport.h"
#include "print/mediaqd.h"
#include "print/mediasb.h"
#include "print/reportjob.h"
#include "reports/reportpreview.h"
#include "support/testsupport.h"

// Text copied, searched or extracted from a PDF is the text the report
// printed, character for character, for every character of GBK.
class TestPdfText : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init() { world = std::make_unique<TestWorld>(); }
    void cleanup() { world.reset(); }

    void pdfGivesBackPrintedText_data();
    void pdfGivesBackPrintedText();
    void charactersNoFontHasAreCounted();

private:
    std::unique_ptr<TestWorld> world;
};

namespace {

// Ideographs the CJK fonts also reach from a Kangxi radical or a radical
// supplement character, and the separators of the cards.
const QString kLookAlikes = QStringLiteral(
    "影音目录第1页小计文日人入片长民高大门黄用立贝食老子女山川心手水火石"
    "／∕‵｀–～郎凉秊裏隣嗀兀");

// Every two-byte character of GBK but those of the user-defined areas,
// which no font draws.
QString gbkCharacters() {
    // Lead bytes run from 0x81 to 0xfe and trail bytes from 0x40 to 0xfe, skipping 0x7f. A pair is
    // kept only if it decodes to one UTF-16 unit that is not private use, not a blank
    // (withoutBlanks would drop it anyway) and not the replacement character, so undefined pairs
    // fall out as well.
    QString all;
    for (int lead = 0x81; lead <= 0xfe; ++lead)
        for (int trail = 0x40; trail <= 0xfe; ++trail) {
            if (trail == 0x7f) continue;
            const QString character = Gbk::decode(QByteArray{char(lead), char(trail)});
            if (character.size() != 1 || character.at(0).category() == QChar::Other_PrivateUse ||
                character.at(0).isSpace() || character == QChar(QChar::ReplacementCharacter))
                continue;
            all += character;
        }
    return all;
}

QString withoutBlanks(QString text) {
    text.removeIf([](QChar c) { return c.isSpace(); });
    return text;
}

QString pdfText(const QString& path) {
    QProcess pdftotext;
    pdftotext.start(QStringLiteral("pdftotext"),
                    {QStringLiteral("-raw"), path, QStringLiteral("-")});
    // -raw keeps the text in content-stream order, and "-" sends it to standard output. If the
    // tool cannot be run or takes over two minutes, qFatal ends the whole run.
    if (!pdftotext.waitForFinished(120000)) qFatal("pdftotext (poppler-utils) is needed");
    return QString::fromUtf8(pdftotext.readAllStandardOutput());
}

// Inserts into the LibDB connection with a fixed call number and date. The summary column takes
// the long text, which is how item 1 carries all of GBK into the reports.
void addItem(int code, const QString& name, const QString& author, const QString& summary) {
    QSqlQuery insert(QSqlDatabase::database(QStringLiteral("LibDB")));
    insert.prepare(QStringLiteral(
        "insert into lib_bianma (bm_code, bm_jiezhi, bm_bookno, bm_name, bm_author, bm_publish, "
        "bm_number, bm_price, bm_long, bm_summaary, bm_date, bm_user) "
        "values (?, 3, 'I247.5/12', ?, ?, '人民音像出版社', 1, 0, 60, ?, '2002-05-17', '001 "
        "张三')"));
    insert.addBindValue(code);
    insert.addBindValue(name);
    insert.addBindValue(author);
    insert.addBindValue(summary);
    QVERIFY2(insert.exec(), qPrintable(insert.lastError().text()));
}

}  // namespace

void TestPdfText::pdfGivesBackPrintedText_data() {
    QTest::addColumn<QString>("report");
    QTest::newRow("inventory") << "inventory";
    QTest::newRow("book form, all of GBK") << "bookform";
    QTest::newRow("cards") << "cards";
    QTest::newRow("labels") << "labels";
}

void TestPdfText::pdfGivesBackPrintedText() {
    QFETCH(QString, report);
    world->openDatabase();
    // Item 1 takes the first 18 look-alikes as its title and the next 8 as its author; item 2
    // takes the rest as its title. Between them, every look-alike reaches a printed field.
    addItem(1, kLookAlikes.left(18), kLookAlikes.mid(18, 8), gbkCharacters());
    addItem(2, kLookAlikes.mid(18), kLookAlikes.left(6), kLookAlikes);
    ReportJob job;
    if (report == "inventory") {
        job = TMediaQD::create({}, {}, QStringLiteral("澜驿影音中学"));
    } else if (report == "bookform") {
        job = TMediaSB::create({}, {}, QStringLiteral("澜驿影音中学"));
    } else if (report == "cards") {
        CardItem card;
        card.name = kLookAlikes.left(20);
        card.author = kLookAlikes.mid(20);
        card.publish = QStringLiteral("人民音像出版社");
        card.bookno = QStringLiteral("I247.5/12");
        card.price = 12.5;
        job = cardReport({card, card});
    } else {
        LabelRow row;
        row.sequence = QStringLiteral("1000000");
        for (int label = 0; label < kLabelsPerRow; ++label)
            for (int line = 0; line < 3; ++line)
                row.cells[label][line] = kLookAlikes.mid((label * 3 + line) * 5, 5);
        job = labelReport({row});
    }
    const QString path = world->dir() + QStringLiteral("/out.pdf");
    const ReportWritten written = ReportOutput::writePdf(job, path);
    // No character may be reported unprintable before the texts are compared.
    QCOMPARE(written.unprintable, 0);
    const QString extracted = withoutBlanks(pdfText(path));
    int checked = 0;
    // Each printed text must appear as one run in the extraction; the order between texts is not
    // checked.
    for (const QString& printed : job.layout().texts()) {
        const QString expected = withoutBlanks(printed);
        if (expected.isEmpty()) continue;
        if (!extracted.contains(expected)) {
            // Name the first character that comes back as another.
            QString near = extracted.mid(extracted.indexOf(expected.left(1)), expected.size());
            QFAIL(qPrintable(QStringLiteral("printed \"%1\", the PDF gives back \"%2\"")
                                 .arg(expected.left(60), near.left(60))));
        }
        ++checked;
    }
    QVERIFY(checked > 0);
}

void TestPdfText::charactersNoFontHasAreCounted() {
    // An Extension B ideograph prints from the fallback font; code points
    // of the private planes have no glyph anywhere.
    const QString nowhere = QString::fromUcs4(U"\U0010FFFD\U000FFFFD");
    CardItem card;
    card.name = QStringLiteral("𠀀𠀁学") + nowhere;
    card.bookno = QStringLiteral("I247/1");
    const ReportJob job = cardReport({card});
    const ReportWritten written =
        ReportOutput::writePdf(job, world->dir() + QStringLiteral("/card.pdf"));
    // Only the two private-plane code points lack a glyph; counted once in each of the two places
    // gives 4.
    QCOMPARE(written.unprintable, 4);  // title and tracings

    // The preview counts them as it counts its pages.
    TReportPreview preview(job);
    // QTRY_VERIFY keeps the event loop running until the preview's pages are complete, and only
    // then is the unprintable count shown.
    QTRY_VERIFY(preview.pages().complete());
    QVERIFY(preview.lbUnprintable->isVisibleTo(&preview));
    QVERIFY2(preview.lbUnprintable->text().startsWith(QStringLiteral("4 个字符")),
             qPrintable(preview.lbUnprintable->text()));
}

QTEST_MAIN(TestPdfText)
#include "tst_pdftext.moc"
