/*
 * Implements the import command. It checks its options, turns them into ImportOptions and runs an
 * ImportJob, which either previews or stores the file's rows. It then writes one summary line and
 * returns Done or DoneWithRejectedRows. A saved column mapping is matched against the file's first
 * non-blank row before the job is made. With --add-types, a preview collects the unknown media
 * types and the job is rebuilt to add them. A locked counter is retried, and an ImportError at any
 * step becomes FileError with "nothing was written" appended.
 */
#include "cli/import.h"

#include <QRegularExpression>
#include <QThread>
#include <memory>

#include "core/clock.h"
#include "core/dberror.h"
#include "core/globals.h"
#include "exchange/importerror.h"
#include "exchange/importjob.h"
#include "exchange/marcrowreader.h"
#include "exchange/textencoding.h"

namespace CommandLine {

namespace {

using O = QCommandLineOption;
const O kProgrammes(QStringLiteral("programmes"),
                    QStringLiteral("the programmes, one a row, in a second file (or the same "
                                   "workbook: its next sheet)"),
                    QStringLiteral("FILE"));
const O kMapping(QStringLiteral("mapping"),
                 QStringLiteral("a column mapping saved on the import screen"),
                 QStringLiteral("NAME"));
const O kEncoding(
    QStringLiteral("encoding"),
    QStringLiteral("the CSV file's encoding: utf-8, gbk or utf-16 (default: detected)"),
    QStringLiteral("E"));
const O kSheet(QStringLiteral("sheet"),
               QStringLiteral("the XLSX sheet of the items (default: the first)"),
               QStringLiteral("NAME"));
const O kDuplicates(QStringLiteral("duplicates"),
                    QStringLiteral("items already in the catalogue or earlier in the file: skip "
                                   "(default) or add"),
                    QStringLiteral("skip|add"));
const O kProgrammesKey(QStringLiteral("programmes-key"),
                       QStringLiteral("what links a programme to its item: number (编号, default) "
                                      "or isbn (标准编号)"),
                       QStringLiteral("number|isbn"));
const O kAddTypes(QStringLiteral("add-types"),
                  QStringLiteral("add the media type names the catalogue lacks as new types "
                                 "(default: such rows are rejected)"));
const O kDryRun(QStringLiteral("dry-run"), QStringLiteral("check and count only; write nothing"));

// Another workstation holding the counter lets go within moments; the
// command asks nothing, so it tries again a few times.
constexpr int kCounterAttempts = 10;

// Gives one "reason ×count" per reason, joined by "; " in the map's sorted key order. For example,
// {"A":2,"B":1} becomes "A ×2; B ×1".
QString reasons(const QMap<QString, int>& byReason) {
    QStringList parts;
    for (auto r = byReason.cbegin(); r != byReason.cend(); ++r)
        parts << QStringLiteral("%1 ×%2").arg(r.key()).arg(r.value());
    return parts.join(QStringLiteral("; "));
}

}  // namespace

QString Import::summary() const {
    return QStringLiteral("bring items and programmes in from a CSV or XLSX file or MARC records");
}

QString Import::usage() const {
    return QStringLiteral(
        "FILE [--programmes FILE] [--mapping NAME] [--encoding E] "
        "[--duplicates skip|add] [--dry-run] --user CODE");
}

QString Import::description() const {
    return QStringLiteral(
               "Reads a list of items (CSV in UTF-8, UTF-16 or GBK, comma, semicolon or tab;\n"
               "or an XLSX sheet) whose header holds the record panel's captions or the\n"
               "lib_bianma column names, or a file of MARC 21 or CNMARC records (ISO 2709 or\n"
               "MARCXML, recognised by content; programmes from the contents notes; --encoding\n"
               "names an ISO 2709 file's character set, e.g. marc8, when its records do not),\n"
               "checks every row by the catalogue's rules and stores\n"
               "the accepted rows in one transaction. Rejected rows go to FILE's name +\n"
               ".rejects.csv, with the reason, to be corrected and imported again.\n"
               "One closing line gives the counts. Exit 3: rows were rejected (the others\n"
               "are in; with --dry-run: would be rejected). A file that cannot be read as a\n"
               "whole writes nothing (exit 1).\n"
               "The operator needs the right 1000 (cataloguing).\n\n") +
           QString::fromUtf8(kLoginHelp);
}

QString Import::example() const {
    return QStringLiteral(
               "  %1 import 旧目录.csv --programmes 旧节目.csv --dry-run --user lib1\n"
               "      what the import of last year's list would add and reject\n")
        .arg(kProgram);
}

QList<QCommandLineOption> Import::commandOptions() const {
    return {kProgrammes, kMapping,       kEncoding, kSheet,
            kDuplicates, kProgrammesKey, kAddTypes, kDryRun};
}

// Runs before the login, so a wrong call costs no password prompt or connection.
void Import::checkArguments(const QCommandLineParser& parser) const {
    const QStringList words = parser.positionalArguments();
    if (words.isEmpty()) throw UsageError(QStringLiteral("import: name the file"));
    if (words.size() > 1)
        throw UsageError(QStringLiteral("import: unexpected \"%1\"").arg(words[1]));
    // A file of records names its character set as YAZ knows them (marc8...).
    if (parser.isSet(kEncoding) && !TextEncoding::fromName(parser.value(kEncoding)) &&
        !MarcRowReader::isMarcFile(words.constFirst()))
        throw UsageError(QStringLiteral("import: --encoding: \"%1\" is none of utf-8, gbk, utf-16")
                             .arg(parser.value(kEncoding)));
    // value() is empty when --duplicates is unset, so the isSet test lets the default through.
    const QString duplicates = parser.value(kDuplicates);
    if (parser.isSet(kDuplicates) && duplicates != QLatin1String("skip") &&
        duplicates != QLatin1String("add"))
        throw UsageError(QStringLiteral("import: --duplicates takes skip or add"));
    const QString key = parser.value(kProgrammesKey);
    if (parser.isSet(kProgrammesKey) && key != QLatin1String("number") &&
        key != QLatin1String("isbn"))
        throw UsageError(QStringLiteral("import: --programmes-key takes number or isbn"));
}

ExitCode Import::work(const QCommandLineParser& parser, QTextStream& out) {
    ImportOptions options;
    options.itemsPath = parser.positionalArguments().constFirst();
    // Left empty when --encoding is unset. The programmes file is read with the same encoding,
    // while the sheet name applies only to the items file.
    options.itemsRead.encoding = parser.value(kEncoding);
    options.itemsRead.sheet = parser.value(kSheet);
    options.programmesPath = parser.value(kProgrammes);
    options.programmesRead.encoding = options.itemsRead.encoding;
    // Anything but "add", including no option, skips duplicates; likewise only "isbn" keys the
    // programmes by the item's bookid.
    options.addDuplicates = parser.value(kDuplicates) == QLatin1String("add");
    options.programmeKeyIsBookid = parser.value(kProgrammesKey) == QLatin1String("isbn");
    const bool dryRun = parser.isSet(kDryRun);
    try {
        if (parser.isSet(kMapping)) {
            const QString saved = SavedMappings::value(parser.value(kMapping));
            // An empty saved text is taken as no such mapping. This UsageError is not an
            // ImportError, so it passes the catch below and gives exit 2.
            if (saved.isEmpty())
                throw UsageError(QStringLiteral("import: no saved mapping \"%1\" (saved: %2)")
                                     .arg(parser.value(kMapping),
                                          SavedMappings::names().join(QStringLiteral(", "))));
            // A separate reader is opened only to find the header row. The loop skips rows whose
            // cells are all blank and stops at the first row with any text.
            auto reader = openRowReader(options.itemsPath, options.itemsRead);
            QStringList header;
            while (reader->next(header) && header.join(QString()).trimmed().isEmpty()) {
            }
            options.itemMapping = ColumnMapping::fromSaved(saved, header, itemColumnNames());
        }
        auto job = std::make_unique<ImportJob>(options);
        // A preview first only where it decides something: the run reads
        // the file once.
        ImportSummary s;
        // A preview runs only when it decides something, for a dry run or to find unknown types,
        // so a plain run reads the file once.
        if (dryRun || parser.isSet(kAddTypes)) s = job->preview();
        // Only when there are unknown types is the job rebuilt with them as new types. It is
        // previewed again only for a dry run, so the counts include the types; a real run's
        // summary replaces s anyway.
        if (parser.isSet(kAddTypes) && !s.unknownTypes.isEmpty()) {
            options.newTypes = s.unknownTypes;
            job = std::make_unique<ImportJob>(options);
            if (dryRun) s = job->preview();
        }
        // Entered only for a real run. Each CounterLockedError waits 500 ms; the last attempt
        // rethrows it.
        for (int attempt = 1; !dryRun; ++attempt) {
            try {
                s = job->run(globals().login, Clock::today());
                break;
            } catch (const CounterLockedError&) {
                if (attempt == kCounterAttempts) throw;
                QThread::msleep(500);
            }
        }
        // In a dry run, each sheet with rejected rows gets a line of reasons before the summary
        // line.
        if (dryRun)
            for (const SheetTotals* sheet : {&s.items, &s.programmes})
                if (sheet->rejected > 0) out << reasons(sheet->rejectedByReason) << Qt::endl;
        // The pattern "." matches any path with at least one character, so the filter keeps only
        // the rejects files that are set.
        const QStringList rejectsFiles =
            QStringList{s.items.rejectsPath, s.programmes.rejectsPath}.filter(
                QRegularExpression(QStringLiteral(".")));
        // Each .arg fills every occurrence of the lowest placeholder, so %3 ("added" or "to add")
        // appears for items and programmes alike. Duplicates count both those already in the
        // database and those repeated in the file.
        out << QStringLiteral(
                   "import: %1%2 items %3, %4 rejected, %5 duplicates %6; "
                   "%7 programmes %3, %8 rejected")
                   .arg(dryRun ? QStringLiteral("dry run, ") : QString())
                   .arg(s.items.toAdd)
                   .arg(dryRun ? QStringLiteral("to add") : QStringLiteral("added"))
                   .arg(s.items.rejected)
                   .arg(s.duplicatesInDatabase + s.duplicatesInFile)
                   .arg(options.addDuplicates ? QStringLiteral("added") : QStringLiteral("skipped"))
                   .arg(s.programmes.toAdd)
                   .arg(s.programmes.rejected);
        if (s.typesAdded > 0) out << QStringLiteral("; %1 media types added").arg(s.typesAdded);
        if (s.items.withUnmapped > 0)
            out << QStringLiteral(
                       "; %1 records with fields not taken or texts cut (see the preview)")
                       .arg(s.items.withUnmapped);
        if (s.items.withGbkLacking > 0)
            out << QStringLiteral("; %1 items hold characters GBK lacks (printed as \"?\")")
                       .arg(s.items.withGbkLacking);
        if (!rejectsFiles.isEmpty())
            out << QStringLiteral("; rejected rows in ") << rejectsFiles.join(QStringLiteral(", "));
        out << Qt::endl;
        // Exit 3 when either sheet rejected a row, in a dry run as well.
        return s.items.rejected + s.programmes.rejected > 0 ? ExitCode::DoneWithRejectedRows
                                                            : ExitCode::Done;
    } catch (const ImportError& e) {
        throw FileError(e.text() + QStringLiteral("; nothing was written"));
    }
}

}  // namespace CommandLine
