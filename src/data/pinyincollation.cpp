#include "data/pinyincollation.h"

#include <sqlite3.h>
#include <unicode/ucol.h>

#include <QSqlDriver>
#include <QVariant>
#include <algorithm>
#include <vector>

namespace {

// Pinyin order for the SQLite handle. Sorting 100 000 titles makes millions
// of comparisons, too many for ICU's collator one by one; instead ICU ranks
// each character once (the Chinese collation puts Han characters in pinyin
// order), and texts compare by the primary ranks of their characters first
// (letter case and width do not count), then by the full ranks.
class PinyinOrder {
public:
    PinyinOrder() {
        UErrorCode status = U_ZERO_ERROR;
        UCollator* collator = ucol_open("zh", &status);
        std::vector<char32_t> chars;
        for (const auto& [first, last] : kRankedBlocks)
            for (char32_t c = first; c <= last; ++c) chars.push_back(c);
        primary_.assign(0x10000, 0);
        full_.assign(0x10000, 0);
        rank(collator, chars, UCOL_TERTIARY, full_);
        rank(collator, chars, UCOL_PRIMARY, primary_);
        ucol_close(collator);
    }

    int compare(const char* a, int lengthA, const char* b, int lengthB) const {
        if (const int byPrimary = compareBy(primary_, a, lengthA, b, lengthB)) return byPrimary;
        return compareBy(full_, a, lengthA, b, lengthB);
    }

    // Bytes that compare (as memcmp, shorter first) exactly as compare()
    // compares the texts: the primary ranks, a separator lower than any
    // rank, then the full ranks. The empty text has the empty key.
    QByteArray key(const char* text, int length) const {
        QByteArray bytes;
        if (length == 0) return bytes;
        bytes.reserve(length * 3 + 2);
        appendRanks(primary_, text, length, bytes);
        bytes.append(2, '\0');
        appendRanks(full_, text, length, bytes);
        return bytes;
    }

private:
    // ASCII, CJK symbols and punctuation, the unified Han block, full-width forms.
    static constexpr std::pair<char32_t, char32_t> kRankedBlocks[] = {
        {0x20, 0x7E}, {0x3000, 0x303F}, {0x4E00, 0x9FFF}, {0xFF01, 0xFF5E}};
    static constexpr quint32 kUnranked = 0x100000;  // other characters follow in code order

    static void rank(UCollator* collator, const std::vector<char32_t>& chars,
                     UColAttributeValue strength, std::vector<quint32>& ranks) {
        UErrorCode status = U_ZERO_ERROR;
        ucol_setAttribute(collator, UCOL_STRENGTH, strength, &status);
        std::vector<std::pair<QByteArray, char32_t>> keyed;
        keyed.reserve(chars.size());
        for (const char32_t c : chars) {
            const auto unit = static_cast<UChar>(c);
            uint8_t key[64];
            const int length = ucol_getSortKey(collator, &unit, 1, key, sizeof key);
            keyed.emplace_back(QByteArray(reinterpret_cast<const char*>(key), qMin(length, 64)), c);
        }
        std::sort(keyed.begin(), keyed.end());
        quint32 current = 0;
        for (std::size_t i = 0; i < keyed.size(); ++i) {
            if (i > 0 && keyed[i].first != keyed[i - 1].first) ++current;
            ranks[keyed[i].second] = current + 1;
        }
    }

    static char32_t nextChar(const unsigned char*& p, const unsigned char* end) {
        const unsigned char lead = *p++;
        if (lead < 0x80) return lead;
        const int extra = lead >= 0xF0 ? 3 : lead >= 0xE0 ? 2 : 1;
        char32_t c = lead & (0x3F >> extra);
        for (int i = 0; i < extra && p < end; ++i) c = (c << 6) | (*p++ & 0x3F);
        return c;
    }

    quint32 rankOf(const std::vector<quint32>& ranks, char32_t c) const {
        const quint32 ranked = c < 0x10000 ? ranks[c] : 0;
        return ranked ? ranked : kUnranked + c;
    }

    int compareBy(const std::vector<quint32>& ranks, const char* a, int lengthA, const char* b,
                  int lengthB) const {
        auto* pa = reinterpret_cast<const unsigned char*>(a);
        auto* pb = reinterpret_cast<const unsigned char*>(b);
        const auto* endA = pa + lengthA;
        const auto* endB = pb + lengthB;
        while (pa < endA && pb < endB) {
            const quint32 ra = rankOf(ranks, nextChar(pa, endA));
            const quint32 rb = rankOf(ranks, nextChar(pb, endB));
            if (ra != rb) return ra < rb ? -1 : 1;
        }
        return (pa < endA) - (pb < endB);
    }

    // Ranks of ranked characters fit two bytes below 0xF000; the others
    // (from kUnranked) take 0xF0 and three bytes, so that byte order is rank
    // order and every rank is above the separator 0x0000.
    void appendRanks(const std::vector<quint32>& ranks, const char* text, int length,
                     QByteArray& bytes) const {
        auto* p = reinterpret_cast<const unsigned char*>(text);
        const auto* end = p + length;
        while (p < end) {
            const quint32 rank = rankOf(ranks, nextChar(p, end));
            if (rank < 0xF000) {
                bytes.append(char(rank >> 8)).append(char(rank));
            } else {
                bytes.append(char(0xF0)).append(char(rank >> 16)).append(char(rank >> 8));
                bytes.append(char(rank));
            }
        }
    }

    std::vector<quint32> primary_;
    std::vector<quint32> full_;
};

const PinyinOrder& pinyinOrder() {
    static const PinyinOrder order;
    return order;
}

int comparePinyin(void* order, int lengthA, const void* a, int lengthB, const void* b) {
    return static_cast<const PinyinOrder*>(order)->compare(static_cast<const char*>(a), lengthA,
                                                           static_cast<const char*>(b), lengthB);
}

// zh_key(text): the text's pinyin sort key; a null text has the empty key,
// as the empty text.
void pinyinKeyFunction(sqlite3_context* context, int, sqlite3_value** arguments) {
    const auto* text = reinterpret_cast<const char*>(sqlite3_value_text(arguments[0]));
    const QByteArray key =
        text ? pinyinOrder().key(text, sqlite3_value_bytes(arguments[0])) : QByteArray();
    sqlite3_result_blob(context, key.constData(), int(key.size()), SQLITE_TRANSIENT);
}

}  // namespace

QByteArray pinyinSortKey(const QString& text) {
    const QByteArray utf8 = text.toUtf8();
    return pinyinOrder().key(utf8.constData(), int(utf8.size()));
}

void registerPinyinCollation(const QSqlDatabase& db) {
    const QVariant handle = db.driver()->handle();
    if (!handle.isValid() || qstrcmp(handle.typeName(), "sqlite3*") != 0) return;
    sqlite3* sqlite = *static_cast<sqlite3* const*>(handle.constData());
    auto* order = const_cast<PinyinOrder*>(&pinyinOrder());
    sqlite3_create_collation_v2(sqlite, "zh", SQLITE_UTF8, order, &comparePinyin, nullptr);
    sqlite3_create_function_v2(sqlite, "zh_key", 1,
                               SQLITE_UTF8 | SQLITE_DETERMINISTIC | SQLITE_INNOCUOUS, nullptr,
                               &pinyinKeyFunction, nullptr, nullptr, nullptr);
}
