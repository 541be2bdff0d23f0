/*
 * Runs the import and export commands. Both use parse() to split one file name from the options
 * listed as valued or flag, check the options, open a Connection and print one summary line.
 * runImport builds ImportOptions and may resolve a saved column mapping against the file's first
 * non-blank row. It previews the job, again with unknown types added when --add-types is given,
 * then runs it unless --dry-run is set, retrying while the counter is locked. runExport picks
 * format and encoding, turns dates and item condition into where-clause lines and calls
 * exportCatalogue. An ImportError in either gives exit 1 and a message.
 */
#include "app/exchangecommands.h"

#include <QFileInfo>
#include <QRegularExpression>
#include <QThread>
#include <memory>

#include "app/commandline.h"
#include "core/clock.h"
#include "core/dberror.h"
#include "core/globals.h"
#include "exchange/exporter.h"
#include "exchange/importerror.h"
#include "exchange/importjob.h"
#include "exchange/textencoding.h"
#include "widgets/reportrange.h"

namespace CommandLine {
namespace {

// 40 attempts with 250 ms sleeps after each of the first 39 wait about 9.75 seconds before
// CounterLockedError goes on.
constexpr int kCounterAttempts = 40;

// Options: those that take a value, and flags.
struct Parsed {
    QString file;
    Options values;
};

// arguments[0] is the command name and is skipped. Flags are matched before valued options. Any
// other "--" argument, or a second plain argument, raises UsageError, as does a missing file.
Parsed parse(const QString& command, const QStringList& arguments, const QStringList& valued,
             const QStringList& flags) {
    Parsed parsed;
    for (int i = 1; i < arguments.size(); ++i) {
        const QString& argument = arguments[i];
        if (flags.contains(argument)) {
            parsed.values.set(argument, QStringLiteral("1"));
        } else if (valued.contains(argument)) {
            // An empty next argument counts as missing, so "import a.csv --sheet" fails.
            if (i + 1 >= arguments.size() || arguments[i + 1].isEmpty())
                throw UsageError(QStringLiteral("%1: %2 needs a value").arg(command, argument));
            parsed.values.set(argument, arguments[++i]);
        } else if (argument.startsWith(QLatin1String("--")) || !parsed.file.isEmpty()) {
            throw UsageError(QStringLiteral("%1: unexpected \"%2\"").arg(command, argument));
        } else {
            parsed.file = argument;
        }
    }
    if (parsed.file.isEmpty()) throw UsageError(QStringLiteral("%1: name the file").arg(command));
    return parsed;
}

// Gives an empty string when --encoding is absent. Otherwise the name must be one
// TextEncoding::fromName knows, and it is returned as given, not normalised.
QString encodingOption(const Options& o, const QString& command) {
    if (!o.has(QStringLiteral("--encoding"))) return QString();
    const QString given = o.value(QStringLiteral("--encoding"));
    if (!TextEncoding::fromName(given))
        throw UsageError(QStringLiteral("%1: --encoding: \"%2\" is none of utf-8, gbk, utf-16")
                             .arg(command, given));
    return given;
}

// QMap iterates in key order, so the parts come out sorted by reason, e.g. {"b":1,"a":2} gives "a
// ×2; b ×1".
QString reasons(const QMap<QString, int>& byReason) {
    QStringList parts;
    for (auto r = byReason.cbegin(); r != byReason.cend(); ++r)
        parts << QStringLiteral("%1 ×%2").arg(r.key()).arg(r.value());
    return parts.join(QStringLiteral("; "));
}

}  // namespace

QString importUsage() {
    return QStringLiteral(
        "  lanyi-media import FILE [--programmes FILE] [--mapping NAME] [--encoding E]\n"
        "                      [--sheet NAME] [--duplicates skip|add] [--add-types]\n"
        "                      [--programmes-key number|isbn] [--dry-run] [--source NAME]\n"
        "                      items from a CSV or XLSX file (header: the record panel's\n"
        "                      captions or the lib_bianma column names); rejected rows go to\n"
        "                      FILE's name + .rejects.csv; --dry-run writes nothing;\n"
        "                      exit 3 when rows were rejected\n");
}

QString exportUsage() {
    return QStringLiteral(
        "  lanyi-media export FILE [--format csv|xlsx] [--encoding utf-8|gbk]\n"
        "                      [--from D --to D --type CODE --where CONDITION] [--source NAME]\n"
        "                      items and programmes (CSV: a second file NAME.programmes.csv;\n"
        "                      XLSX: a second sheet)\n");
}

int runImport(const QStringList& arguments, QTextStream& out, QTextStream& err) {
    const QString command = QStringLiteral("import");
    const Parsed p = parse(
        command, arguments,
        {QStringLiteral("--programmes"), QStringLiteral("--mapping"), QStringLiteral("--encoding"),
         QStringLiteral("--duplicates"), QStringLiteral("--sheet"),
         QStringLiteral("--programmes-key"), QStringLiteral("--source")},
        {QStringLiteral("--dry-run"), QStringLiteral("--add-types")});
    const Options& o = p.values;
    ImportOptions options;
    options.itemsPath = p.file;
    options.itemsRead.encoding = encodingOption(o, command);
    // An absent option reads as an empty string, since Options::value gives an empty QString for
    // an unknown name.
    options.itemsRead.sheet = o.value(QStringLiteral("--sheet"));
    options.programmesPath = o.value(QStringLiteral("--programmes"));
    // The programmes file is read with the same encoding as the items file.
    options.programmesRead.encoding = options.itemsRead.encoding;
    const QString duplicates = o.value(QStringLiteral("--duplicates"));
    if (!duplicates.isEmpty() && duplicates != QLatin1String("skip") &&
        duplicates != QLatin1String("add"))
        throw UsageError(QStringLiteral("import: --duplicates takes skip or add"));
    // Without --duplicates, or with skip, duplicates are not added.
    options.addDuplicates = duplicates == QLatin1String("add");
    const QString key = o.value(QStringLiteral("--programmes-key"));
    if (!key.isEmpty() && key != QLatin1String("number") && key != QLatin1String("isbn"))
        throw UsageError(QStringLiteral("import: --programmes-key takes number or isbn"));
    // Without --programmes-key, or with number, the key stays non-isbn.
    options.programmeKeyIsBookid = key == QLatin1String("isbn");
    const bool dryRun = o.has(QStringLiteral("--dry-run"));

    const Connection connection(o.value(QStringLiteral("--source")));
    try {
        if (o.has(QStringLiteral("--mapping"))) {
            const QString saved = SavedMappings::value(o.value(QStringLiteral("--mapping")));
            if (saved.isEmpty())
                throw UsageError(QStringLiteral("import: no saved mapping \"%1\" (saved: %2)")
                                     .arg(o.value(QStringLiteral("--mapping")),
                                          SavedMappings::names().join(QStringLiteral(", "))));
            // Reads rows until one has non-blank text. That row's cells give the column names the
            // saved mapping is matched against.
            auto reader = openRowReader(options.itemsPath, options.itemsRead);
            QStringList header;
            while (reader->next(header) && header.join(QString()).trimmed().isEmpty()) {
            }
            options.itemMapping = ColumnMapping::fromSaved(saved, header, itemColumnNames());
        }
        auto job = std::make_unique<ImportJob>(options);
        ImportSummary s = job->preview();
        // The job is rebuilt with newTypes set to the unknown types from the first preview, then
        // previewed again so the summary reflects the added types.
        if (o.has(QStringLiteral("--add-types")) && !s.unknownTypes.isEmpty()) {
            options.newTypes = s.unknownTypes;
            job = std::make_unique<ImportJob>(options);
            s = job->preview();
        }
        // Another workstation holding the counter lets go within moments;
        // the command asks nothing, so it waits a little and tries again.
        for (int attempt = 1; !dryRun; ++attempt) {
            try {
                s = job->run(globals().login, Clock::today());
                break;
            } catch (const CounterLockedError&) {
                // On attempt 40 CounterLockedError leaves this function.
                if (attempt == kCounterAttempts) throw;
                QThread::msleep(250);
            }
        }
        // Any rejected row, in items or programmes, gives exit code 3, even in a dry run.
        const int rejected = s.items.rejected + s.programmes.rejected;
        if (dryRun)
            for (const SheetTotals* sheet : {&s.items, &s.programmes})
                if (sheet->rejected > 0) out << reasons(sheet->rejectedByReason) << Qt::endl;
        out << QStringLiteral(
                   "import: %1%2 items %3, %4 rejected, %5 duplicates %6; "
                   "%7 programmes %3, %8 rejected%9")
                   .arg(dryRun ? QStringLiteral("dry run, ") : QString())
                   .arg(s.items.toAdd)
                   .arg(dryRun ? QStringLiteral("to add") : QStringLiteral("added"))
                   .arg(s.items.rejected)
                   .arg(s.duplicatesInDatabase + s.duplicatesInFile)
                   .arg(options.addDuplicates ? QStringLiteral("added") : QStringLiteral("skipped"))
                   .arg(s.programmes.toAdd)
                   .arg(s.programmes.rejected)
                   .arg(s.items.rejectsPath.isEmpty() && s.programmes.rejectsPath.isEmpty()
                            ? QString()
                            : QStringLiteral("; rejected rows in ") +
                                  QStringList{s.items.rejectsPath, s.programmes.rejectsPath}
                                      .filter(QRegularExpression(QStringLiteral(".")))
                                      .join(QStringLiteral(", ")))
            << (s.items.withGbkLacking > 0
                    ? QStringLiteral("; %1 items hold characters GBK lacks (printed as \"?\")")
                          .arg(s.items.withGbkLacking)
                    : QString())
            << Qt::endl;
        return rejected > 0 ? 3 : 0;
    } catch (const ImportError& e) {
        err << "lanyi-media: import: " << e.text() << "; nothing was written" << Qt::endl;
        return 1;
    }
}

int runExport(const QStringList& arguments, QTextStream& out, QTextStream& err) {
    const QString command = QStringLiteral("export");
    const Parsed p =
        parse(command, arguments,
              {QStringLiteral("--format"), QStringLiteral("--encoding"), QStringLiteral("--from"),
               QStringLiteral("--to"), QStringLiteral("--type"), QStringLiteral("--where"),
               QStringLiteral("--source")},
              {});
    const Options& o = p.values;
    ExportOptions options;
    options.path = p.file;
    // Without --format the suffix decides, case-insensitively: "out.XLSX" gives xlsx, any other
    // suffix csv.
    QString format = o.value(QStringLiteral("--format"));
    if (format.isEmpty())
        format = QFileInfo(p.file).suffix().toLower() == QLatin1String("xlsx")
                     ? QStringLiteral("xlsx")
                     : QStringLiteral("csv");
    if (format != QLatin1String("csv") && format != QLatin1String("xlsx"))
        throw UsageError(QStringLiteral("export: --format takes csv or xlsx"));
    options.format =
        format == QLatin1String("xlsx") ? ExportOptions::Format::Xlsx : ExportOptions::Format::Csv;
    const QString encoding = encodingOption(o, command);
    // encodingOption accepts utf-16, but export refuses it.
    if (!encoding.isEmpty() && TextEncoding::fromName(encoding) == TextEncoding::kUtf16)
        throw UsageError(QStringLiteral("export: --encoding takes utf-8 or gbk"));
    // No --encoding, or utf-8, gives UTF-8; after the check above only gbk is left, which gives
    // GBK.
    options.encoding = encoding.isEmpty() || TextEncoding::fromName(encoding) == TextEncoding::kUtf8
                           ? TextEncoding::kUtf8
                           : TextEncoding::kGbk;
    // Any --encoding with XLSX is refused, even utf-8.
    if (options.format == ExportOptions::Format::Xlsx && !encoding.isEmpty())
        throw UsageError(QStringLiteral("export: --encoding is for CSV files"));
    const ReportRange range = o.range();
    const QString condition = itemCondition(o);
    // The date lines come first. The item condition follows in brackets, led by "where (" if there
    // are no date lines, otherwise "  and (".
    options.conditionLines = dateLines(range, QStringLiteral("where "));
    if (!condition.isEmpty())
        options.conditionLines << (options.conditionLines.isEmpty() ? QStringLiteral("where (")
                                                                    : QStringLiteral("  and (")) +
                                      condition + QLatin1Char(')');

    const Connection connection(o.value(QStringLiteral("--source")));
    try {
        const ExportResult r = exportCatalogue(options);
        out << QStringLiteral("export: %1 items, %2 programmes written to %3")
                   .arg(r.items)
                   .arg(r.programmes)
                   .arg(QFileInfo(r.itemsPath).absoluteFilePath())
            << (r.programmesPath != r.itemsPath
                    ? QStringLiteral(" and ") + QFileInfo(r.programmesPath).absoluteFilePath()
                    : QString())
            << (r.replaced > 0
                    ? QStringLiteral("; %1 characters GBK lacks written as \"?\"").arg(r.replaced)
                    : QString())
            << Qt::endl;
        return 0;
    } catch (const ImportError& e) {
        err << "lanyi-media: export: " << e.text() << Qt::endl;
        return 1;
    }
}

}  // namespace CommandLine
