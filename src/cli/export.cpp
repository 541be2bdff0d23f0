/*
 * Implements the export command. It checks the format, syntax, encoding and selection options,
 * then fills ExportOptions for exportCatalogue and reports counts and paths on one line. The
 * format comes from --format, or else the file's extension; MARC is chosen only by an explicit
 * --format. The selection's date range and item condition become the condition lines. An
 * ImportError from the writer is turned into FileError, exit 1.
 */
#include "cli/export.h"

#include <QFileInfo>

#include "cli/selection.h"
#include "exchange/exporter.h"
#include "exchange/importerror.h"
#include "exchange/textencoding.h"

namespace CommandLine {

namespace {

const QCommandLineOption kFormat(
    QStringLiteral("format"),
    QStringLiteral("csv, xlsx, or MARC records: marc21 or cnmarc (default: by the file's "
                   "extension)"),
    QStringLiteral("csv|xlsx|marc21|cnmarc"));
const QCommandLineOption kSyntax(
    QStringLiteral("syntax"), QStringLiteral("MARC records as iso2709 (default, UTF-8) or marcxml"),
    QStringLiteral("iso2709|marcxml"));
// Matched exactly and case-sensitively in checkArguments, so "CSV" is refused.
const QStringList kFormats{QStringLiteral("csv"), QStringLiteral("xlsx"), QStringLiteral("marc21"),
                           QStringLiteral("cnmarc")};
const QCommandLineOption kEncoding(
    QStringLiteral("encoding"),
    QStringLiteral("CSV: utf-8 (default, with a byte order mark) or gbk"),
    QStringLiteral("utf-8|gbk"));
// The only selection options export accepts from Options; any other option Options reports is
// refused in checkArguments.
const QStringList kSelection{QStringLiteral("--from"), QStringLiteral("--to"),
                             QStringLiteral("--type"), QStringLiteral("--where")};

// value() is empty when --format is unset, so without it this is false, even for a file named
// "x.mrc".
bool isMarc(const QCommandLineParser& parser) {
    return parser.value(kFormat) == QLatin1String("marc21") ||
           parser.value(kFormat) == QLatin1String("cnmarc");
}

// Without --format the extension decides, ignoring case: "目录.XLSX" is XLSX, while "list.csv" or a
// name with no extension gives CSV. Requires a positional argument; checkArguments guarantees
// exactly one.
bool isXlsx(const QCommandLineParser& parser) {
    if (parser.isSet(kFormat)) return parser.value(kFormat) == QLatin1String("xlsx");
    return QFileInfo(parser.positionalArguments().constFirst())
               .suffix()
               .compare(QLatin1String("xlsx"), Qt::CaseInsensitive) == 0;
}

}  // namespace

QString Export::summary() const {
    return QStringLiteral("write items and programmes to a CSV or XLSX file");
}

QString Export::usage() const {
    return QStringLiteral(
        "FILE [--format csv|xlsx|marc21|cnmarc] [--syntax iso2709|marcxml] "
        "[--encoding utf-8|gbk] [--from D --to D --type CODE "
        "--where CONDITION] --user CODE");
}

QString Export::description() const {
    return QStringLiteral(
               "Writes the selected items (all without a selection), in code order, under the\n"
               "record panel's captions with 编号, 录入时间 and 编目人, and their programmes:\n"
               "CSV beside it as NAME.programmes.csv, XLSX as a second sheet. What import\n"
               "reads back. A text a spreadsheet would run as a formula gets a leading '.\n"
               "--format marc21 or cnmarc writes one bibliographic record per item, its\n"
               "programmes as contents notes (docs/marc-mapping.md), as ISO 2709 in UTF-8 or\n"
               "--syntax marcxml.\n"
               "The operator needs the right 1000 or 8000.\n\n") +
           selectionHelp() + QLatin1Char('\n') + QString::fromUtf8(kLoginHelp);
}

QString Export::example() const {
    return QStringLiteral(
               "  %1 export 目录.xlsx --from 2024-01-01 --to 2024-12-31 --user lib1\n"
               "      this year's items for the audit, as a workbook\n"
               "  %1 export 馆藏.mrc --format cnmarc --user lib1\n"
               "      every item as CNMARC records for the school's library system\n")
        .arg(kProgram);
}

QList<QCommandLineOption> Export::commandOptions() const {
    return QList<QCommandLineOption>{kFormat, kSyntax, kEncoding} + selectionOptions();
}

// Checks run in order: file count, format, syntax, encoding, selection. The first problem found is
// the one reported.
void Export::checkArguments(const QCommandLineParser& parser) const {
    const QStringList words = parser.positionalArguments();
    if (words.isEmpty()) throw UsageError(QStringLiteral("export: name the file"));
    if (words.size() > 1)
        throw UsageError(QStringLiteral("export: unexpected \"%1\"").arg(words[1]));
    if (parser.isSet(kFormat) && !kFormats.contains(parser.value(kFormat)))
        throw UsageError(QStringLiteral("export: --format takes csv, xlsx, marc21 or cnmarc"));
    // --syntax is accepted only alongside an explicit marc21 or cnmarc format, since isMarc
    // ignores the extension.
    if (parser.isSet(kSyntax)) {
        if (!isMarc(parser))
            throw UsageError(QStringLiteral("export: --syntax is for --format marc21 or cnmarc"));
        if (parser.value(kSyntax) != QLatin1String("iso2709") &&
            parser.value(kSyntax) != QLatin1String("marcxml"))
            throw UsageError(QStringLiteral("export: --syntax takes iso2709 or marcxml"));
    }
    // fromName can recognise UTF-16, but export writes only UTF-8 or GBK, so UTF-16 is refused
    // with the names that do work. A valid encoding is then refused for XLSX or MARC output.
    if (parser.isSet(kEncoding)) {
        const auto encoding = TextEncoding::fromName(parser.value(kEncoding));
        if (!encoding || *encoding == TextEncoding::kUtf16)
            throw UsageError(QStringLiteral("export: --encoding takes utf-8 or gbk"));
        if (isXlsx(parser) || isMarc(parser))
            throw UsageError(QStringLiteral("export: --encoding is for CSV files"));
    }
    // Checks the names first, then the values of the allowed options.
    const Options options = Options::from(parser);
    for (const QString& given : options.names())
        if (!kSelection.contains(given))
            throw UsageError(QStringLiteral("export: unknown option \"%1\" (it takes: %2)")
                                 .arg(given, kSelection.join(QLatin1Char(' '))));
    options.check();
}

ExitCode Export::work(const QCommandLineParser& parser, QTextStream& out) {
    const Options selection = Options::from(parser);
    ExportOptions options;
    options.path = parser.positionalArguments().constFirst();
    // MARC is tested before XLSX, so "--format cnmarc out.xlsx" writes MARC records despite the
    // extension.
    options.format = isMarc(parser)   ? ExportOptions::Format::Marc
                     : isXlsx(parser) ? ExportOptions::Format::Xlsx
                                      : ExportOptions::Format::Csv;
    // Flavour and syntax are set for every format; their defaults, Marc21 and Iso2709, only matter
    // when the format is MARC.
    options.marcFlavour = parser.value(kFormat) == QLatin1String("cnmarc") ? MarcFlavour::Cnmarc
                                                                           : MarcFlavour::Marc21;
    options.marcSyntax = parser.value(kSyntax) == QLatin1String("marcxml") ? MarcSyntax::MarcXml
                                                                           : MarcSyntax::Iso2709;
    // Only an --encoding that fromName maps to kGb18030 gives GBK output; an unset option or
    // "utf-8" gives UTF-8. checkArguments has already refused everything else.
    options.encoding = parser.isSet(kEncoding) && TextEncoding::fromName(parser.value(kEncoding)) ==
                                                      TextEncoding::kGb18030
                           ? TextEncoding::kGbk
                           : TextEncoding::kUtf8;
    // The date range gives the lines starting with "where ". The item condition is parenthesised
    // and joined as "  and (...)" after date lines, or opens with "where (...)" when there are
    // none.
    options.conditionLines = dateLines(selection.range(), QStringLiteral("where "));
    const QString condition = selection.itemCondition();
    if (!condition.isEmpty())
        options.conditionLines << (options.conditionLines.isEmpty() ? QStringLiteral("where (")
                                                                    : QStringLiteral("  and (")) +
                                      condition + QLatin1Char(')');
    try {
        const ExportResult r = exportCatalogue(options);
        // For example: "export: 12 items, 30 programmes written to /abs/目录.xlsx". A second path is
        // added only when the programmes went to a file of their own.
        out << QStringLiteral("export: %1 items, %2 programmes written to %3")
                   .arg(r.items)
                   .arg(r.programmes)
                   .arg(QFileInfo(r.itemsPath).absoluteFilePath());
        if (r.programmesPath != r.itemsPath)
            out << QStringLiteral(" and ") << QFileInfo(r.programmesPath).absoluteFilePath();
        // Reports how many characters could not be written in GBK and were written as "?".
        if (r.replaced > 0)
            out << QStringLiteral("; %1 characters GBK lacks written as \"?\"").arg(r.replaced);
        out << Qt::endl;
        return ExitCode::Done;
    } catch (const ImportError& e) {
        throw FileError(e.text());
    }
}

}  // namespace CommandLine
