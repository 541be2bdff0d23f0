/*
 * Implements the report command. A fixed table of ReportCommand entries gives each report's name,
 * its accepted selection options, its PDF and text writers and its rights, and the Report class
 * drives one entry from the parsed command line. checkArguments checks the report name, the
 * options the report takes, that exactly one output kind the report supports is given, and the
 * option values, with conditions checked without lookups. work then reads the school name, builds
 * the report, writes it to the chosen file and prints one summary line. Label and card reports
 * choose their items through ItemSelection, set up by candidateEntries from --all, --isbn,
 * --prefix or the dates.
 */
#include "cli/report.h"

#include <QFileInfo>

#include "core/clock.h"
#include "core/globals.h"
#include "core/settingsstore.h"
#include "print/barcodelabels.h"
#include "print/bookform.h"
#include "print/bookformfile.h"
#include "print/cardreport.h"
#include "print/itemselection.h"
#include "print/labelreport.h"
#include "print/mediaqd.h"
#include "print/mediasb.h"
#include "print/userwork.h"

namespace CommandLine {

namespace {

// The two outputs are declared together, and checkArguments requires exactly one of them.
const QCommandLineOption kPdf(QStringLiteral("pdf"), QStringLiteral("write the report as a PDF"),
                              QStringLiteral("FILE"));
const QCommandLineOption kText(QStringLiteral("text"),
                               QStringLiteral("write the report as a GBK text file"),
                               QStringLiteral("FILE"));

// Gives "none" for a report without selection options, so help and error text do not show an empty
// list.
QString optionList(const ReportCommand& report) {
    return report.options.isEmpty() ? QStringLiteral("none")
                                    : report.options.join(QLatin1Char(' '));
}

// Names in table order: "inventory, bookform, workload, labels, barcodes, cards".
QString reportNames() {
    QStringList names;
    for (const ReportCommand& report : reportCommands()) names << report.name;
    return names.join(QStringLiteral(", "));
}

// Exact, case-sensitive match on the name; an unknown name is refused with the list of all names.
const ReportCommand& findReport(const QString& name) {
    for (const ReportCommand& report : reportCommands())
        if (report.name == name) return report;
    throw UsageError(
        QStringLiteral("unknown report \"%1\" (reports: %2)").arg(name, reportNames()));
}

// Exactly one positional word is accepted; none, or a second one, is a usage error that names the
// extra word.
const ReportCommand& reportOf(const QCommandLineParser& parser) {
    const QStringList words = parser.positionalArguments();
    if (words.isEmpty())
        throw UsageError(QStringLiteral("report: name a report (%1)").arg(reportNames()));
    if (words.size() > 1)
        throw UsageError(QStringLiteral("report: unexpected \"%1\"").arg(words[1]));
    return findReport(words.first());
}

// The label and card selection as their dialogs make it, every candidate
// ticked: --all, --isbn, --prefix (each repeatable) or the --from/--to days
// (today when none is given).
QStringList candidateEntries(ItemSelection::Kind kind, const Options& o) {
    ItemSelection::Selection selection;
    const QStringList modes{QStringLiteral("--all"), QStringLiteral("--isbn"),
                            QStringLiteral("--prefix")};
    QStringList given;
    for (const QString& mode : modes)
        if (o.has(mode)) given << mode;
    // At most one of --all, --isbn and --prefix may be given, and none of them together with
    // --from.
    if (given.size() > 1 || (!given.isEmpty() && o.has(QStringLiteral("--from"))))
        throw UsageError(QStringLiteral("choose one of --from/--to, %1").arg(modes.join(", ")));
    // The order of these tests decides nothing among combinations, since those were refused above.
    if (o.has(QStringLiteral("--all"))) {
        selection.mode = ItemSelection::Mode::All;
    } else if (o.has(QStringLiteral("--isbn"))) {
        selection.mode = ItemSelection::Mode::StandardNumber;
        selection.conditions = o.values(QStringLiteral("--isbn"));
    } else if (o.has(QStringLiteral("--prefix"))) {
        selection.mode = ItemSelection::Mode::Prefix;
        selection.conditions = o.values(QStringLiteral("--prefix"));
    } else {
        // With neither date the range means all dates, which this selection takes as today only;
        // --from D alone gives D to today.
        const ReportRange range = o.range();
        selection.mode = ItemSelection::Mode::Date;
        selection.begin = range.isAll() ? Clock::today() : range.begin;
        selection.end = range.isAll() ? Clock::today() : range.end;
    }
    return ItemSelection::candidateEntries(kind, selection);
}

// --stock names the label sheet of barcode labels; 3x8 when not given.
const LabelStock& labelStock(const Options& o) {
    const QString name = o.has(QStringLiteral("--stock")) ? o.value(QStringLiteral("--stock"))
                                                          : QStringLiteral("3x8");
    // A null result means no stock has that name, and the refusal then lists all stock names
    // separated by "|".
    if (const LabelStock* stock = findLabelStock(name)) return *stock;
    QStringList names;
    for (const LabelStock& stock : labelStocks()) names << stock.name;
    throw UsageError(QStringLiteral("--stock: \"%1\" is no label stock (%2)")
                         .arg(name, names.join(QLatin1Char('|'))));
}

// The first label place: 1 to the places of the report's sheet.
int labelStart(const Options& o, int perSheet) {
    // Without --start labels begin at place 1; with perSheet 24, --start 0 or 25 is refused and
    // --start 24 is kept.
    if (!o.has(QStringLiteral("--start"))) return 1;
    const qint64 start = o.number(QStringLiteral("--start"));
    if (start < 1 || start > perSheet)
        throw UsageError(QStringLiteral("--start: a label place from 1 to %1").arg(perSheet));
    return int(start);
}

// The place count for checking --start: the chosen stock's count for a report that takes --stock,
// otherwise kLabelsPerSheet, matching the count each writer in the table passes to labelStart.
int sheetPlaces(const ReportCommand& report, const Options& o) {
    return report.options.contains(QStringLiteral("--stock")) ? labelStock(o).perSheet()
                                                              : kLabelsPerSheet;
}

}  // namespace

// One entry per report of "lanyi-media report NAME".
const QList<ReportCommand>& reportCommands() {
    // Built once; an empty writer function means the report lacks that output, which
    // checkArguments refuses, and an entry without its own rights list takes the struct's default.
    static const QList<ReportCommand> reports = {
        {QStringLiteral("inventory"),
         QStringLiteral("影音资料目录清单 (inventory list by media type)"),
         QStringLiteral("item"),
         QStringLiteral("items"),
         {QStringLiteral("--from"), QStringLiteral("--to"), QStringLiteral("--type"),
          QStringLiteral("--where")},
         [](const Options& o) {
             // --type and --where reach the report only through itemCondition, where a list-kind
             // --where value is looked up in the database.
             return TMediaQD::create(o.range(), o.itemCondition(), globals().schoolName);
         },
         {}},
        {QStringLiteral("bookform"),
         QStringLiteral("影音资料书本式目录 (book-form catalogue, printed or as a GBK text file)"),
         QStringLiteral("entry"),
         QStringLiteral("entries"),
         {QStringLiteral("--from"), QStringLiteral("--to"), QStringLiteral("--type"),
          QStringLiteral("--where")},
         [](const Options& o) {
             return TMediaSB::create(o.range(), o.itemCondition(), globals().schoolName);
         },
         [](const Options& o, const QString& path) {
             // bookform is the only entry with a text writer, so every other report accepts --pdf
             // alone.
             return BookFormFile::write(path, BookForm::selection(o.range(), o.itemCondition()));
         }},
        {QStringLiteral("workload"),
         QStringLiteral("影音管理个人工作量统计表 (items per cataloguer)"),
         QStringLiteral("cataloguer"),
         QStringLiteral("cataloguers"),
         {QStringLiteral("--from"), QStringLiteral("--to")},
         [](const Options& o) { return TUserWork::create(o.range(), globals().schoolName); },
         {},
         {8000}},
        {QStringLiteral("labels"),
         QStringLiteral("书标 (spine labels, one per copy; default: items catalogued today)"),
         QStringLiteral("label row"),
         QStringLiteral("label rows"),
         {QStringLiteral("--from"), QStringLiteral("--to"), QStringLiteral("--prefix"),
          QStringLiteral("--start")},
         [](const Options& o) {
             // Spine labels check --start against kLabelsPerSheet, unlike barcodes, whose place
             // count comes from the chosen stock.
             return labelReportFor(candidateEntries(ItemSelection::Kind::Labels, o),
                                   labelStart(o, kLabelsPerSheet), readPrintOffset());
         },
         {}},
        {QStringLiteral("barcodes"),
         QStringLiteral("条码标签 (barcode labels of the item codes, one per copy; default: "
                        "items catalogued today)"),
         QStringLiteral("label sheet"),
         QStringLiteral("label sheets"),
         {QStringLiteral("--from"), QStringLiteral("--to"), QStringLiteral("--prefix"),
          QStringLiteral("--start"), QStringLiteral("--stock")},
         [](const Options& o) {
             // The stock is looked up once and serves both the sheet layout and the range allowed
             // for --start.
             const LabelStock& stock = labelStock(o);
             return barcodeLabelReportFor(
                 candidateEntries(ItemSelection::Kind::Labels, o), stock,
                 labelStart(o, stock.perSheet()),
                 {readSymbology(), globals().schoolName, readPrintOffset()});
         },
         {}},
        {QStringLiteral("cards"),
         QStringLiteral(
             "目录卡片 (catalogue cards, one per item; default: items catalogued today)"),
         QStringLiteral("card"),
         QStringLiteral("cards"),
         {QStringLiteral("--from"), QStringLiteral("--to"), QStringLiteral("--prefix"),
          QStringLiteral("--isbn"), QStringLiteral("--all")},
         [](const Options& o) {
             // Cards are the only report that takes --isbn and --all, and they select with the
             // Cards kind.
             return cardReportFor(candidateEntries(ItemSelection::Kind::Cards, o),
                                  readPrintOffset(), readCardBarcode());
         },
         {}},
    };
    return reports;
}

QString Report::summary() const {
    return QStringLiteral("write a report as a PDF or a text file (%1)").arg(reportNames());
}

QString Report::usage() const {
    return QStringLiteral("NAME (--pdf FILE | --text FILE) [selection options] --user CODE");
}

QString Report::description() const {
    QString text = QStringLiteral(
        "Writes one report of the print dialogs without a window.\n"
        "One line on stdout says what was written; on any failure\n"
        "no file is left.\n\nReports:\n");
    // Built from the table, e.g. workload shows "output: --pdf; options: --from --to; right:
    // 8000".
    for (const ReportCommand& report : reportCommands()) {
        QStringList outputs;
        if (report.pdf) outputs << QStringLiteral("--pdf");
        if (report.text) outputs << QStringLiteral("--text");
        QStringList rights;
        for (const int right : report.rights) rights << QString::number(right);
        text += QStringLiteral("  %1  %2\n      output: %3; options: %4; right: %5\n")
                    .arg(report.name.leftJustified(10), report.summary,
                         outputs.join(QStringLiteral(", ")), optionList(report),
                         rights.join(QStringLiteral(" or ")));
    }
    return text + QLatin1Char('\n') + selectionHelp() + QLatin1Char('\n') +
           QString::fromUtf8(kLoginHelp);
}

QString Report::example() const {
    return QStringLiteral(
               "  %1 report inventory --from 2024-09-01 --to 2024-12-31 \\\n"
               "      --where '媒体名称 包含 音乐' --pdf 清单.pdf --user lib1 "
               "--password-file ~/.lanyi-pass\n"
               "      the inventory list of the music items catalogued this term\n")
        .arg(kProgram);
}

// All reports share one option set; the limits of each report are enforced in checkArguments
// against its options list.
QList<QCommandLineOption> Report::commandOptions() const {
    return QList<QCommandLineOption>{kPdf, kText} + selectionOptions();
}

void Report::checkArguments(const QCommandLineParser& parser) const {
    const ReportCommand& report = reportOf(parser);
    const Options options = Options::from(parser);
    // Any selection option given that the report does not list is refused, e.g. --stock with
    // labels.
    for (const QString& given : options.names())
        if (!report.options.contains(given))
            throw UsageError(QStringLiteral("report %1: unknown option \"%2\" (it takes: %3)")
                                 .arg(report.name, given, optionList(report)));
    // Equal isSet results mean that both outputs or neither were given.
    if (parser.isSet(kPdf) == parser.isSet(kText))
        throw UsageError(
            QStringLiteral("report %1: give either --pdf FILE or --text FILE").arg(report.name));
    if (parser.isSet(kPdf) && !report.pdf)
        throw UsageError(
            QStringLiteral("report %1 has no PDF output; use --text FILE").arg(report.name));
    if (parser.isSet(kText) && !report.text)
        throw UsageError(
            QStringLiteral("report %1 has no text output; use --pdf FILE").arg(report.name));
    // Values are checked after the checks above, so an option the report does not take is reported
    // before its value is looked at.
    options.check();
    // --start is checked against the same place count its writer will use, so a bad place fails
    // here rather than when the report is built.
    if (report.options.contains(QStringLiteral("--start")))
        labelStart(options, sheetPlaces(report, options));
}

QList<int> Report::rightsNeeded(const QCommandLineParser& parser) const {
    return reportOf(parser).rights;
}

ExitCode Report::work(const QCommandLineParser& parser, QTextStream& out) {
    const ReportCommand& report = reportOf(parser);
    const Options options = Options::from(parser);
    // Set before the writers run, because several writers in the table read globals().schoolName.
    globals().schoolName = SettingsStore().value(QStringLiteral("SCHOOLNAME")).trimmed();
    const bool asPdf = parser.isSet(kPdf);
    const QString path = asPdf ? parser.value(kPdf) : parser.value(kText);
    // For a PDF the report builds a job that ReportOutput writes; a text report writes the file
    // itself.
    const ReportWritten written =
        asPdf ? ReportOutput::writePdf(report.pdf(options), path) : report.text(options, path);
    // A text file reports entries and GBK replacements; a PDF reports details and pages, e.g.
    // "inventory: 1 item, 2 pages written to /tmp/a.pdf". Only a count of exactly 1 takes the
    // singular, so 0 gives "items" and "pages".
    if (!asPdf)
        out << QStringLiteral(
                   "%1: %2 entries written to %3; %4 characters GBK lacks written as \"?\"")
                   .arg(report.name)
                   .arg(written.details)
                   .arg(QFileInfo(path).absoluteFilePath())
                   .arg(written.replaced)
            << Qt::endl;
    else
        out << QStringLiteral("%1: %2 %3, %4 %5 written to %6")
                   .arg(report.name)
                   .arg(written.details)
                   .arg(written.details == 1 ? report.one : report.many)
                   .arg(written.pages)
                   .arg(written.pages == 1 ? QStringLiteral("page") : QStringLiteral("pages"))
                   .arg(QFileInfo(path).absoluteFilePath())
            << (written.unprintable > 0
                    ? QStringLiteral("; %1 characters no font has, printed as empty boxes")
                          .arg(written.unprintable)
                    : QString())
            << Qt::endl;
    return ExitCode::Done;
}

}  // namespace CommandLine
