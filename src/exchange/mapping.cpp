/*
 * Describes the columns an import can fill and matches a file's header to them. The two name lists
 * give each field its caption, its catalogue column and the other captions it is known by.
 * recognise() gives each header cell the first field that matches and is still free. A chosen
 * mapping is saved as lines of normalised header cell and target column. fromSaved() lays those
 * lines over a fresh recognise() of the new header, so a file with moved or extra columns still
 * maps. SavedMappings keeps such texts under names in the settings.
 */
#include "exchange/mapping.h"

#include "core/settingsstore.h"

namespace {

// Makes header cells comparable: trimmed, lower-cased, spaces removed, and full-width parentheses
// turned into ASCII ones. For example, " 总片长（分钟） " becomes "总片长(分钟)".
QString normalised(const QString& text) {
    QString n = text.trimmed().toLower();
    n.remove(QLatin1Char(' '));
    n.replace(QStringLiteral("（"), QStringLiteral("("));
    n.replace(QStringLiteral("）"), QStringLiteral(")"));
    return n;
}

const QString kMappingNames = QStringLiteral("IMPORTMAPPINGS");
QString mappingKey(const QString& name) {
    // The hex of the name's UTF-8 bytes turns any name, including one with spaces or non-Latin
    // characters, into a key of ASCII letters and digits. For example, "a" gives IMPORTMAPPING_61.
    return QStringLiteral("IMPORTMAPPING_") + QString::fromLatin1(name.toUtf8().toHex());
}

}  // namespace

const QList<FieldName>& itemColumnNames() {
    using F = ItemColumn;
    // Built once, on the first call. The order matters to recognise(): for each header cell, the
    // first entry that matches and is still free wins.
    static const QList<FieldName> names = {
        {int(F::FileKey),
         QStringLiteral("编号"),
         QStringLiteral("bm_code"),
         {QStringLiteral("序号")}},
        {int(F::Bookid),
         QStringLiteral("标准编号"),
         QStringLiteral("bm_bookid"),
         {QStringLiteral("ISBN"), QStringLiteral("ISRC")}},
        {int(F::Name),
         QStringLiteral("媒体名称"),
         QStringLiteral("bm_name"),
         {QStringLiteral("题名"), QStringLiteral("名称")}},
        {int(F::Bookno), QStringLiteral("索取号"), QStringLiteral("bm_bookno"), {}},
        {int(F::Jiezhi),
         QStringLiteral("媒体类型"),
         QStringLiteral("bm_jiezhi"),
         {QStringLiteral("介质类型")}},
        {int(F::Author), QStringLiteral("责任者"), QStringLiteral("bm_author"), {}},
        {int(F::Publish), QStringLiteral("出版者"), QStringLiteral("bm_publish"), {}},
        {int(F::Pdate), QStringLiteral("出版日期"), QStringLiteral("bm_pdate"), {}},
        {int(F::Number), QStringLiteral("数量"), QStringLiteral("bm_number"), {}},
        {int(F::Price), QStringLiteral("价格"), QStringLiteral("bm_price"), {}},
        {int(F::RunningTime),
         QStringLiteral("总片长(分钟)"),
         QStringLiteral("bm_long"),
         {QStringLiteral("总片长")}},
        {int(F::Subject), QStringLiteral("主题词"), QStringLiteral("bm_subject"), {}},
        {int(F::Link),
         QStringLiteral("相关连接"),
         QStringLiteral("bm_link"),
         {QStringLiteral("相关链接")}},
        {int(F::Summary),
         QStringLiteral("提要"),
         QStringLiteral("bm_summaary"),
         {QStringLiteral("bm_summary")}},
        {int(F::Catalogued),
         QStringLiteral("录入时间"),
         QStringLiteral("bm_date"),
         {QStringLiteral("编目日期")}},
        {int(F::Cataloguer), QStringLiteral("编目人"), QStringLiteral("bm_user"), {}},
        {int(F::Unmapped), QStringLiteral("未对应的字段"), QString(), {}},
    };
    return names;
}

const QList<FieldName>& programmeColumnNames() {
    using F = ProgrammeColumn;
    // The key's other captions include the items' own number and standard-number captions and
    // columns. So a programme sheet headed the way the items' sheet is headed is still recognised.
    static const QList<FieldName> names = {
        {int(F::ItemKey),
         QStringLiteral("编号"),
         QStringLiteral("jm_code"),
         {QStringLiteral("序号"), QStringLiteral("标准编号"), QStringLiteral("bm_code"),
          QStringLiteral("bm_bookid")}},
        {int(F::Order),
         QStringLiteral("显示顺序"),
         QStringLiteral("jm_order"),
         {QStringLiteral("排列次序")}},
        {int(F::Title),
         QStringLiteral("节目标题"),
         QStringLiteral("jm_title"),
         {QStringLiteral("标题")}},
        {int(F::RunningTime),
         QStringLiteral("片长(分钟)"),
         QStringLiteral("jm_long"),
         {QStringLiteral("片长")}},
        {int(F::Link),
         QStringLiteral("节目链接网址"),
         QStringLiteral("jm_link"),
         {QStringLiteral("链接网址")}},
        {int(F::Summary),
         QStringLiteral("提要"),
         QStringLiteral("jm_summaary"),
         {QStringLiteral("jm_summary")}},
    };
    return names;
}

const FieldName& itemColumnName(ItemColumn field) {
    for (const FieldName& name : itemColumnNames())
        if (name.field == int(field)) return name;
    // A field missing from the list gets one shared entry with field 0. Field 0 is what a mapping
    // holds for a column that is not imported.
    static const FieldName ignored{0, QStringLiteral("（不导入）"), QString(), {}};
    return ignored;
}

const FieldName& programmeColumnName(ProgrammeColumn field) {
    for (const FieldName& name : programmeColumnNames())
        if (name.field == int(field)) return name;
    return itemColumnName(ItemColumn::Ignore);
}

ColumnMapping ColumnMapping::recognise(const QStringList& header, const QList<FieldName>& names) {
    QList<int> fields;
    for (const QString& cell : header) {
        const QString n = normalised(cell);
        int field = 0;
        for (const FieldName& name : names) {
            // name.column is compared unnormalised; the columns are already lower-case with no
            // spaces.
            bool match = n == normalised(name.caption) || n == name.column;
            for (const QString& other : name.otherCaptions) match = match || n == normalised(other);
            // A field taken by an earlier cell is passed over. For example, the header "序号,编号"
            // gives 序号 FileKey, and 编号 finds no free field and gets 0.
            if (match && !fields.contains(name.field)) {
                field = name.field;
                break;
            }
        }
        // Every header cell gets an entry, 0 when nothing matched, so each position stays the
        // position of the file's column.
        fields << field;
    }
    return ColumnMapping(fields);
}

// Pads the list with zeros out to column, so a column past the current end can be set. Field 0
// clears only this column.
void ColumnMapping::setField(int column, int field) {
    while (fields_.size() <= column) fields_ << 0;
    // A field comes from one column: the column that had it is left out.
    if (field != 0)
        for (int& f : fields_)
            if (f == field) f = 0;
    fields_[column] = field;
}

bool ColumnMapping::isEmpty() const {
    // all_of is true on an empty list, so a mapping that was never set counts as empty.
    return std::all_of(fields_.cbegin(), fields_.cend(), [](int f) { return f == 0; });
}

QString ColumnMapping::saved(const QStringList& header, const QList<FieldName>& names) const {
    QStringList pairs;
    for (int column = 0; column < fields_.size(); ++column) {
        // A column whose field has no entry in names, field 0 included, is saved as "-".
        QString target = QStringLiteral("-");
        for (const FieldName& name : names)
            if (name.field == fields_[column]) target = name.column;
        pairs << normalised(header.value(column)) + QLatin1Char('\t') + target;
    }
    return pairs.join(QLatin1Char('\n'));
}

ColumnMapping ColumnMapping::fromSaved(const QString& saved, const QStringList& header,
                                       const QList<FieldName>& names) {
    QHash<QString, int> byHeader;
    for (const QString& line : saved.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        // section(tab, 1) takes everything after the first tab. A target that matches no column,
        // such as "-", leaves field 0, so a saved "not imported" is restored as well.
        const QString target = line.section(QLatin1Char('\t'), 1);
        int field = 0;
        for (const FieldName& name : names)
            if (name.column == target) field = name.field;
        byHeader.insert(line.section(QLatin1Char('\t'), 0, 0), field);
    }
    // Cells found among the saved lines take their saved field through setField(), which also
    // removes that field from any column recognise() gave it to. Cells the saved text never saw
    // keep what recognise() found.
    ColumnMapping mapping = recognise(header, names);
    for (int column = 0; column < header.size(); ++column) {
        const auto found = byHeader.constFind(normalised(header[column]));
        if (found != byHeader.cend()) mapping.setField(column, *found);
    }
    return mapping;
}

namespace SavedMappings {

QStringList names() {
    // All the names are kept in one setting, one name to a line.
    return SettingsStore().value(kMappingNames).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

QString value(const QString& name) {
    return SettingsStore().value(mappingKey(name));
}

bool save(const QString& name, const QString& value) {
    // The name list and the mapping go in one write. Saving again under a known name leaves the
    // list unchanged.
    QStringList all = names();
    if (!all.contains(name)) all << name;
    return SettingsStore().write(
        {{kMappingNames, all.join(QLatin1Char('\n'))}, {mappingKey(name), value}});
}

}  // namespace SavedMappings
