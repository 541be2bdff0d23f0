/*
 * Maps the media types in lib_jiezhilx to the record kinds MARC 21 and CNMARC write in leader/06,
 * and fills the jz_marc column. A fixed table of five kinds links each stored letter to its CNMARC
 * letter and label. Lookups go by stored letter or by leader byte, or, when nothing usable is
 * stored, by keywords in the type's name, with multimedia as the fallback. ensureColumn adds the
 * column where it is absent, then writes a name-derived letter into each row without one.
 */
#include "data/mediarecordtype.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>

#include "core/dberror.h"

namespace MediaRecordType {

namespace {

// Fallback kind for names that match no keyword and for unknown letters; its CNMARC letter is m.
constexpr char kMultimedia = 'o';

// Checks through the driver's table record, so it works the same for every dialect.
bool hasColumn(QSqlDatabase& db) {
    return db.record(QStringLiteral("lib_jiezhilx")).contains(QStringLiteral("jz_marc"));
}

void exec(QSqlQuery& q, const QString& sql) {
    if (!q.exec(sql)) throw DbError::from(q.lastError());
}

}  // namespace

const QList<Kind>& kinds() {
    static const QList<Kind> all = {
        {'g', 'g', QStringLiteral("投影媒体（录像、影片）")},
        {'i', 'i', QStringLiteral("非音乐录音")},
        {'j', 'j', QStringLiteral("音乐录音")},
        {'m', 'l', QStringLiteral("电子资源")},
        {'o', 'm', QStringLiteral("多媒体")},
    };
    return all;
}

const Kind* find(const QString& stored) {
    const QString letter = stored.trimmed();
    // Only a single letter can match, e.g. " j " finds musical sound, while "jj" or an empty value
    // gives nullptr.
    if (letter.size() != 1) return nullptr;
    for (const Kind& kind : kinds())
        if (letter.at(0) == QLatin1Char(kind.marc21)) return &kind;
    return nullptr;
}

char byName(const QString& typeName) {
    // Upper-casing lets the Latin keywords match in any case, e.g. "dvd-rom" becomes DVD-ROM and
    // hits ROM first, giving m.
    const QString name = typeName.toUpper();
    const auto any = [&name](std::initializer_list<const char*> words) {
        return std::any_of(words.begin(), words.end(),
                           [&name](const char* w) { return name.contains(QString::fromUtf8(w)); });
    };
    // Order matters: a DVD-ROM is a computer disc, not a video.
    if (any({"ROM", "软件", "电子", "数据", "程序"})) return 'm';
    // Checked before the sound-recording words, so 音乐录音 counts as music, not as non-musical sound.
    if (any({"唱", "音乐", "歌"})) return 'j';
    if (any({"录音", "音频", "有声", "广播", "磁带"})) return 'i';
    if (any({"录像", "视频", "VCD", "DVD", "蓝光", "影片", "电影", "幻灯", "胶片", "投影"}))
        return 'g';
    return kMultimedia;
}

char of(const QVariant& stored, const QString& typeName) {
    // A valid stored letter wins even when the name suggests another kind.
    if (const Kind* kind = find(stored.toString())) return kind->marc21;
    return byName(typeName);
}

char unimarcOf(char marc21) {
    for (const Kind& kind : kinds())
        if (kind.marc21 == marc21) return kind.unimarc;
    // Unknown letters get multimedia's CNMARC letter; the recursion ends because kMultimedia is in
    // the table.
    return unimarcOf(kMultimedia);
}

char fromLeader(char leader06, bool unimarc) {
    for (const Kind& kind : kinds())
        if ((unimarc ? kind.unimarc : kind.marc21) == leader06) return kind.marc21;
    return 0;
}

void ensureColumn(QSqlDatabase& db, Dialect::Kind kind) {
    QSqlQuery q(db);
    if (!hasColumn(db)) {
        // Two workstations upgrading at once: the second finds the column
        // there and carries on.
        const QString add =
            kind == Dialect::Kind::Postgres
                ? QStringLiteral(
                      "ALTER TABLE lib_jiezhilx ADD COLUMN IF NOT EXISTS jz_marc varchar(1)")
                : QStringLiteral("ALTER TABLE lib_jiezhilx ADD COLUMN jz_marc varchar(1)");
        // A failed ALTER counts only if the column is still absent afterwards.
        if (!q.exec(add) && !hasColumn(db)) throw DbError::from(q.lastError());
    }
    exec(q, QStringLiteral("select jz_id,jz_type from lib_jiezhilx where jz_marc is null or "
                           "jz_marc=''"));
    // All rows are read first, so the updates do not run while the select is still being iterated.
    QList<std::pair<QVariant, char>> missing;
    while (q.next()) missing << std::pair{q.value(0), byName(q.value(1).toString().trimmed())};
    if (missing.isEmpty()) return;
    QSqlQuery update(db);
    update.prepare(QStringLiteral("update lib_jiezhilx set jz_marc=? where jz_id=?"));
    // Rows are updated one by one; a failure throws, leaving the rows already written in place.
    for (const auto& [code, letter] : missing) {
        update.bindValue(0, QString(QLatin1Char(letter)));
        update.bindValue(1, code);
        if (!update.exec()) throw DbError::from(update.lastError());
    }
}

}  // namespace MediaRecordType
