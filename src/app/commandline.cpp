/*
 * run() reads the first argument and hands the call to the matching Command from commands(). That
 * Command parses its own arguments, opens a Connection that lasts as long as the command, and
 * writes one result line to out. runReport finds a ReportCommand and gathers its options into
 * Options. It checks the date range and condition before connecting, then writes either a PDF
 * through ReportOutput::writePdf or a text file through the report's text function. Wrong
 * arguments throw UsageError, which exits with 2 and a --help hint. Database, report output, input
 * and standard exceptions exit with 1. run catches all of these.
 */
#include "app/commandline.h"

#include <QFileInfo>
#include <memory>

#include "app/exchangecommands.h"
#include "core/clock.h"
#include "core/dberror.h"
#include "core/globals.h"
#include "core/settingsstore.h"
#include "data/libdm.h"
#include "data/restore.h"
#include "reports/bookform.h"
#include "reports/bookformfile.h"
#include "reports/cardreport.h"
#include "reports/labelreport.h"
#include "reports/mediaqd.h"
#include "reports/mediasb.h"
#include "reports/userwork.h"
#include "widgets/itemselection.h"

namespace CommandLine {
namespace {

// The program name, shown in the usage lines and at the start of every error message.
const QString kProgram = QStringLiteral("lanyi-media");

// Options that take no value.
const QStringList kFlags{QStringLiteral("--all")};

const QString kOptionHelp = QStringLiteral(
    "Selection options (each report takes those its dialog has):\n"
    "  --from yyyy-mm-dd   first cataloguing day (with --to: last day, default today;\n"
    "                      neither: all dates)\n"
    "  --to yyyy-mm-dd     last cataloguing day\n"
    "  --type CODE         media type code\n"
    "  --where CONDITION   extra condition on the items, as the query builder writes it\n"
    "  --prefix TEXT, --isbn TEXT, --all, --start N   as the report's dialog offers them\n"
    "  --source NAME       data source instead of the settings store's ODBCNAME\n"
    "                      (sqlite:/path/media.db, postgresql://..., an ODBC name)\n");

// Gives "none" for a report without selection options, so the --help line and the unknown-option
// error always have text there.
QString optionList(const ReportCommand& report) {
    return report.options.isEmpty() ? QStringLiteral("none")
                                    : report.options.join(QLatin1Char(' '));
}

QString reportNames() {
    QStringList names;
    for (const ReportCommand& report : reportCommands()) names << report.name;
    return names.join(QStringLiteral(", "));
}

// Builds the help text from the fixed usage lines, then each command's usage in commands() order,
// then one entry per report, then kOptionHelp.
QString helpText() {
    QString text = QStringLiteral(
                       "Usage:\n"
                       "  %1                        start the program\n"
                       "  %1 --connection-settings  open the connection settings dialog\n"
                       "  %1 --help                 show this text\n")
                       .arg(kProgram);
    for (const Command& command : commands()) text += command.usage;
    text += QStringLiteral("\nReports:\n");
    for (const ReportCommand& report : reportCommands()) {
        QStringList outputs;
        if (report.pdf) outputs << QStringLiteral("--pdf");
        if (report.text) outputs << QStringLiteral("--text");
        // leftJustified(10) pads names but does not cut them. For example, "bookform" (8
        // characters) gets two spaces; a name longer than 10 stays whole.
        text += QStringLiteral("  %1  %2\n      output: %3; options: %4\n")
                    .arg(report.name.leftJustified(10), report.summary,
                         outputs.join(QStringLiteral(", ")), optionList(report));
    }
    return text + QLatin1Char('\n') + kOptionHelp;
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
    // Stops modes from being mixed. "--all --prefix X" gives two modes, and "--isbn X --from D"
    // mixes a mode with dates. "--to" without "--from" is not checked here; range() rejects it
    // earlier in runReport.
    if (given.size() > 1 || (!given.isEmpty() && o.has(QStringLiteral("--from"))))
        throw UsageError(QStringLiteral("choose one of --from/--to, %1").arg(modes.join(", ")));
    // After the check above at most one mode is present, so the order of these branches does not
    // change the result.
    if (o.has(QStringLiteral("--all"))) {
        selection.mode = ItemSelection::Mode::All;
    } else if (o.has(QStringLiteral("--isbn"))) {
        selection.mode = ItemSelection::Mode::StandardNumber;
        selection.conditions = o.values(QStringLiteral("--isbn"));
    } else if (o.has(QStringLiteral("--prefix"))) {
        selection.mode = ItemSelection::Mode::Prefix;
        selection.conditions = o.values(QStringLiteral("--prefix"));
    } else {
        // With no date options range() means all dates, but here that becomes today only. With
        // --from alone, range() has already set the end to today.
        const ReportRange range = o.range();
        selection.mode = ItemSelection::Mode::Date;
        selection.begin = range.isAll() ? Clock::today() : range.begin;
        selection.end = range.isAll() ? Clock::today() : range.end;
    }
    return ItemSelection::candidateEntries(kind, selection);
}

// The place on the first sheet where printing starts, 1 when --start is absent. "--start 0" or a
// value above kLabelsPerSheet raises UsageError, and a non-number fails inside number().
int labelStart(const Options& o) {
    if (!o.has(QStringLiteral("--start"))) return 1;
    const qint64 start = o.number(QStringLiteral("--start"));
    if (start < 1 || start > kLabelsPerSheet)
        throw UsageError(
            QStringLiteral("--start: a label place from 1 to %1").arg(kLabelsPerSheet));
    // The check above keeps the value between 1 and kLabelsPerSheet before it is narrowed to int.
    return int(start);
}

// Searches for an exact name match. An unknown name raises an error that lists every report name.
const ReportCommand& findReport(const QString& name) {
    for (const ReportCommand& report : reportCommands())
        if (report.name == name) return report;
    throw UsageError(
        QStringLiteral("unknown report \"%1\" (reports: %2)").arg(name, reportNames()));
}

}  // namespace

// Builds the item condition. "--type 3 --where x>1" gives "bm_jiezhi=3 and (x>1)", --where alone
// gives its text unbracketed, and neither gives an empty string. The --type value goes through
// number() and QString::number, so only a formatted integer reaches the condition.
QString itemCondition(const Options& o) {
    QString condition;
    if (o.has(QStringLiteral("--type")))
        condition =
            QStringLiteral("bm_jiezhi=") + QString::number(o.number(QStringLiteral("--type")));
    const QString where = o.condition();
    if (!where.isEmpty())
        condition = condition.isEmpty()
                        ? where
                        : condition + QStringLiteral(" and (") + where + QLatin1Char(')');
    return condition;
}

namespace {

// arguments[0] is "report" because run() passes arguments.mid(1). Options are taken in pairs or as
// flags from index 2 on.
int runReport(const QStringList& arguments, QTextStream& out, QTextStream&) {
    // arguments: report NAME options...
    if (arguments.size() < 2)
        throw UsageError(QStringLiteral("report: name a report (%1)").arg(reportNames()));
    const ReportCommand& report = findReport(arguments[1]);
    Options options;
    QString pdf, text, source;
    for (int i = 2; i < arguments.size(); ++i) {
        const QString& name = arguments[i];
        // An option is refused if this report's own list lacks it, even if another report takes
        // it. For example, --start is refused for inventory.
        const bool known = name == QLatin1String("--pdf") || name == QLatin1String("--text") ||
                           name == QLatin1String("--source") || report.options.contains(name);
        if (!known)
            throw UsageError(QStringLiteral("report %1: unknown option \"%2\" (it takes: %3)")
                                 .arg(report.name, name, optionList(report)));
        if (kFlags.contains(name)) {
            options.set(name, QStringLiteral("1"));
            continue;
        }
        // An empty next argument counts as a missing value. Otherwise the next argument becomes
        // the value whatever it looks like, so "--pdf --text" sets pdf to "--text".
        if (i + 1 >= arguments.size() || arguments[i + 1].isEmpty())
            throw UsageError(QStringLiteral("report %1: %2 needs a value").arg(report.name, name));
        const QString value = arguments[++i];
        if (name == QLatin1String("--pdf"))
            pdf = value;
        else if (name == QLatin1String("--text"))
            text = value;
        else if (name == QLatin1String("--source"))
            source = value;
        else
            options.set(name, value);
    }
    // Exactly one output is needed: giving both --pdf and --text, or neither, is an error.
    if (pdf.isEmpty() == text.isEmpty())
        throw UsageError(
            QStringLiteral("report %1: give either --pdf FILE or --text FILE").arg(report.name));
    if (!pdf.isEmpty() && !report.pdf)
        throw UsageError(
            QStringLiteral("report %1 has no PDF output; use --text FILE").arg(report.name));
    if (!text.isEmpty() && !report.text)
        throw UsageError(
            QStringLiteral("report %1 has no text output; use --pdf FILE").arg(report.name));
    // Check every option before touching the database.
    options.range();
    options.condition();

    // The data module lives until runReport returns, so it covers both building and writing the
    // report.
    const Connection connection(source);
    // The report lambdas read the school name from globals(). It is read only after connecting,
    // and trimmed.
    globals().schoolName = SettingsStore().value(QStringLiteral("SCHOOLNAME")).trimmed();
    const QString path = pdf.isEmpty() ? text : pdf;
    // For text, report.text writes the file itself. For PDF, report.pdf builds a ReportJob and
    // writePdf renders it. Either way the result gives the counts printed below.
    const ReportWritten written = pdf.isEmpty() ? report.text(options, path)
                                                : ReportOutput::writePdf(report.pdf(options), path);
    // The text line gives the count of characters GBK lacks. The PDF line picks singular or plural
    // from one/many and from the page count, e.g. "1 item, 3 pages".
    if (pdf.isEmpty())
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
            << Qt::endl;
    return 0;
}

}  // namespace

// An absent option gives a null QDate that callers test with isValid(). A given value must parse
// with the yyyy-MM-dd pattern and be a real calendar date.
QDate Options::date(const QString& name) const {
    if (!has(name)) return QDate();
    const QDate date = QDate::fromString(value(name), QStringLiteral("yyyy-MM-dd"));
    if (!date.isValid())
        throw UsageError(
            QStringLiteral("%1: \"%2\" is not a date yyyy-mm-dd").arg(name, value(name)));
    return date;
}

// Neither date gives a default ReportRange, meaning all dates. --from alone runs from that day to
// Clock::today(). --to alone is a UsageError.
ReportRange Options::range() const {
    const QDate from = date(QStringLiteral("--from"));
    const QDate to = date(QStringLiteral("--to"));
    if (!from.isValid() && to.isValid())
        throw UsageError(QStringLiteral("--to needs --from (without both: all dates)"));
    if (!from.isValid()) return {};
    return {from, to.isValid() ? to : Clock::today()};
}

// A missing or empty value fails conversion too, so --start or --type with no usable number always
// raises UsageError.
qint64 Options::number(const QString& name) const {
    bool ok = false;
    const qint64 n = value(name).toLongLong(&ok);
    if (!ok)
        throw UsageError(QStringLiteral("%1: \"%2\" is not a whole number").arg(name, value(name)));
    return n;
}

QString Options::condition() const {
    const QString text = value(QStringLiteral("--where")).trimmed();
    QChar quote;
    int depth = 0;
    for (int i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (!quote.isNull()) {
            // Inside quotes every character is skipped until the same quote character returns. So
            // 'a;b' passes, and a double quote inside single quotes does not close them.
            if (c == quote) quote = QChar();
            continue;
        }
        // At the last character next is null, so a single trailing "-" or "/" is allowed.
        const QChar next = i + 1 < text.size() ? text[i + 1] : QChar();
        if (c == QLatin1Char('\'') || c == QLatin1Char('"'))
            quote = c;
        else if (c == QLatin1Char(';') || (c == QLatin1Char('-') && next == QLatin1Char('-')) ||
                 (c == QLatin1Char('/') && next == QLatin1Char('*')))
            throw UsageError(
                QStringLiteral("--where: one condition only, without \";\" or comments"));
        else if (c == QLatin1Char('('))
            ++depth;
        else if (c == QLatin1Char(')') && --depth < 0)
            break;
    }
    // An unclosed quote such as "name='x" leaves quote set, and an unclosed "(" leaves depth above
    // 0; both are refused.
    if (!quote.isNull() || depth != 0)
        throw UsageError(
            QStringLiteral("--where: unbalanced quotes or brackets in \"%1\"").arg(text));
    return text;
}

// Keeps TLibDM out of the header. The data module is owned here and lasts as long as the
// Connection.
struct Connection::Held {
    std::unique_ptr<TLibDM> dataModule;
};

// For a "sqlite:" source the part after the 7-character prefix must name an existing file before
// TLibDM is built. An empty name uses TLibDM's default constructor; any other name is passed to
// it.
Connection::Connection(const QString& sourceName) : held_(std::make_unique<Held>()) {
    const QString name = sourceName.trimmed();
    if (name.startsWith(QLatin1String("sqlite:")) && !QFileInfo::exists(name.mid(7)))
        throw DbError(QStringLiteral("数据库文件“%1”不存在").arg(name.mid(7)));
    held_->dataModule =
        name.isEmpty() ? std::make_unique<TLibDM>() : std::make_unique<TLibDM>(nullptr, name);
}

// Defaulted here, where Held is complete, as unique_ptr needs to destroy it.
Connection::~Connection() = default;

// One entry per report of "lanyi-media report NAME".
const QList<ReportCommand>& reportCommands() {
    // Built once, on the first call. Fields are in ReportCommand order: name, summary, one, many,
    // options, pdf, text. An empty text function makes report.text false, so runReport refuses
    // --text for that report.
    static const QList<ReportCommand> reports = {
        {QStringLiteral("inventory"),
         QStringLiteral("影音资料目录清单 (inventory list by media type)"),
         QStringLiteral("item"),
         QStringLiteral("items"),
         {QStringLiteral("--from"), QStringLiteral("--to"), QStringLiteral("--type"),
          QStringLiteral("--where")},
         [](const Options& o) {
             // Called only after runReport's checks and after it has set globals().schoolName.
             return TMediaQD::create(o.range(), itemCondition(o), globals().schoolName);
         },
         {}},
        {QStringLiteral("bookform"),
         QStringLiteral("影音资料书本式目录 (book-form catalogue, printed or as a GBK text file)"),
         QStringLiteral("entry"),
         QStringLiteral("entries"),
         {QStringLiteral("--from"), QStringLiteral("--to"), QStringLiteral("--type"),
          QStringLiteral("--where")},
         [](const Options& o) {
             return TMediaSB::create(o.range(), itemCondition(o), globals().schoolName);
         },
         [](const Options& o, const QString& path) {
             // bookform is the one report here with a text output: a file written with the same
             // range and condition as its PDF.
             return BookFormFile::write(path, BookForm::selection(o.range(), itemCondition(o)));
         }},
        {QStringLiteral("workload"),
         QStringLiteral("影音管理个人工作量统计表 (items per cataloguer)"),
         QStringLiteral("cataloguer"),
         QStringLiteral("cataloguers"),
         {QStringLiteral("--from"), QStringLiteral("--to")},
         [](const Options& o) { return TUserWork::create(o.range(), globals().schoolName); },
         {}},
        {QStringLiteral("labels"),
         QStringLiteral("书标 (spine labels, one per copy; default: items catalogued today)"),
         QStringLiteral("label row"),
         QStringLiteral("label rows"),
         {QStringLiteral("--from"), QStringLiteral("--to"), QStringLiteral("--prefix"),
          QStringLiteral("--start")},
         [](const Options& o) {
             // The labels report needs the ticked candidates, the starting place on the sheet and
             // the stored print offset.
             return labelReportFor(candidateEntries(ItemSelection::Kind::Labels, o), labelStart(o),
                                   readPrintOffset());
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
             return cardReportFor(candidateEntries(ItemSelection::Kind::Cards, o),
                                  readPrintOffset());
         },
         {}},
    };
    return reports;
}

namespace {

// arguments: restore FILE [--source NAME] --yes
int runRestore(const QStringList& arguments, QTextStream& out, QTextStream&) {
    // Arguments may come in any order. One plain argument names the file, and --yes must appear
    // somewhere.
    QString file, source;
    bool confirmed = false;
    for (int i = 1; i < arguments.size(); ++i) {
        const QString& argument = arguments[i];
        if (argument == QLatin1String("--yes")) {
            confirmed = true;
        } else if (argument == QLatin1String("--source")) {
            if (i + 1 >= arguments.size() || arguments[i + 1].isEmpty())
                throw UsageError(QStringLiteral("restore: --source needs a value"));
            source = arguments[++i];
        } else if (argument.startsWith(QLatin1String("--")) || !file.isEmpty()) {
            throw UsageError(QStringLiteral("restore: unexpected \"%1\"").arg(argument));
        } else {
            file = argument;
        }
    }
    if (file.isEmpty()) throw UsageError(QStringLiteral("restore: name the backup file"));
    if (!confirmed)
        throw UsageError(QStringLiteral(
            "restore replaces everything in the database with the backup; add --yes to go ahead"));
    // Connects only after the arguments have passed their checks. The text restoreDatabase returns
    // becomes the command's one line of output.
    const Connection connection(source);
    out << restoreDatabase(file) << Qt::endl;
    return 0;
}

}  // namespace

// One entry per command.
const QList<Command>& commands() {
    // Built once. The order here is the order of the usage lines in --help; import and export take
    // their usage and run functions from exchangecommands.
    static const QList<Command> list = {
        {QStringLiteral("report"),
         QStringLiteral("  %1 report NAME (--pdf FILE | --text FILE) [options] [--source NAME]\n")
             .arg(kProgram),
         runReport},
        {QStringLiteral("restore"),
         QStringLiteral(
             "  %1 restore FILE [--source NAME] --yes\n"
             "                      put a backup (Media_d.dat) in place of the database\n")
             .arg(kProgram),
         runRestore},
        {QStringLiteral("import"), importUsage(), runImport},
        {QStringLiteral("export"), exportUsage(), runExport},
    };
    return list;
}

// arguments[0] is the program. Only --help, -h or an exact command name as the first argument
// selects the command line, so "--connection-settings" returns false.
bool isCommandLine(const QStringList& arguments) {
    if (arguments.size() < 2) return false;
    const QString& first = arguments[1];
    if (first == QLatin1String("--help") || first == QLatin1String("-h")) return true;
    for (const Command& command : commands())
        if (command.name == first) return true;
    return false;
}

// arguments.value(1) gives an empty string when there is no first argument. That matches no
// command and ends in "unknown command".
int run(const QStringList& arguments, QTextStream& out, QTextStream& err) {
    const QString first = arguments.value(1);
    if (first == QLatin1String("--help") || first == QLatin1String("-h")) {
        out << helpText();
        out.flush();
        return 0;
    }
    for (const Command& command : commands()) {
        if (command.name != first) continue;
        try {
            // The command receives its own name as arguments[0]. A normal return passes on the
            // command's own exit code, such as 3 from import.
            return command.run(arguments.mid(1), out, err);
        } catch (const UsageError& e) {
            err << kProgram << ": " << e.text() << "\n"
                << "Try \"" << kProgram << " --help\"." << Qt::endl;
            return 2;
        } catch (const DbError& e) {
            err << kProgram << ": " << first << ": " << e.text() << Qt::endl;
        } catch (const ReportOutputError& e) {
            err << kProgram << ": " << first << ": " << e.text() << Qt::endl;
        } catch (const InputError& e) {
            err << kProgram << ": " << first << ": " << e.text() << Qt::endl;
        } catch (const std::exception& e) {
            err << kProgram << ": " << first << ": " << e.what() << Qt::endl;
        }
        // Every caught failure other than UsageError ends here with exit code 1.
        return 1;
    }
    err << kProgram << ": unknown command \"" << first << "\"" << Qt::endl;
    return 2;
}

}  // namespace CommandLine
