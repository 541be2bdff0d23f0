#pragma once

#include <QDate>
#include <QString>
#include <QVector>
#include <optional>

#include "web/expiringmemo.h"
#include "web/readerdatabase.h"

// What a reader may see of the catalogue: items, their programmes and the
// media types. The cataloguer, accounts, rights and the notebook are never
// read here.

enum class ReaderOrder { Title, Newest };

struct ReaderSearch {
    QString text;             // trimmed; empty: every item
    std::optional<int> type;  // media type code
    ReaderOrder order = ReaderOrder::Title;
    std::optional<QDate> since;  // catalogued on or after that day
    // Keyset paging: the page after or before the item with that code.
    std::optional<int> after;
    std::optional<int> before;
};

struct ItemSummary {
    int code = 0;
    QString title, author, publisher, publicationDate, callNumber, standardNumber;
    std::optional<int> typeCode;
    QString typeName;
    QDate catalogued;
};

struct SearchPage {
    QVector<ItemSummary> items;
    // The items the previous and next pages go on from, when there are such pages.
    std::optional<int> previousBefore;
    std::optional<int> nextAfter;
};

struct Programme {
    int order = 0;
    QString title;
    int minutes = 0;
    QString link, summary;
};

struct ItemRecord {
    ItemSummary summary;
    QString subject, link, description;
    int pieces = 0;
    int minutes = 0;
    QVector<Programme> programmes;
};

struct MediaType {
    int code = 0;
    QString name;
    int items = 0;
};

inline constexpr int kItemsPerPage = 20;
// Longer than any column a search looks in.
inline constexpr int kMaxSearchLength = 80;

// What the term list said of short fragments' frequency, kept a while and
// shared by the workers. The answer picks only the way to the rows, never
// which rows, so a catalogue changed meanwhile costs at most a slower search.
using FragmentRarityMemo = ExpiringMemo<bool>;

class ReaderCatalogue {
public:
    // memo: where the frequency answers are kept between requests, or none.
    explicit ReaderCatalogue(const ReaderDatabase& db, FragmentRarityMemo* memo = nullptr)
        : db_(db), memo_(memo) {}

    // Up to kItemsPerPage items containing the text in the title, author,
    // subject, standard number or call number, as the catalogue's fast
    // search finds a part of a title (letter case does not count). Throws DbError.
    SearchPage search(const ReaderSearch& search) const;
    std::optional<ItemRecord> item(int code) const;
    // In code order; counting the items of each reads the whole catalogue,
    // so only the page that shows the counts asks for them.
    QVector<MediaType> mediaTypes(bool countItems = false) const;

private:
    // Whether a one- or two-character text (as the index folds it) is rare
    // enough to be looked up in the term list. Throws DbError.
    bool isRareFragment(const QString& fragment) const;
    // The same question asked of the database, without the memo.
    bool countsAsRare(const QString& fragment) const;

    const ReaderDatabase& db_;
    FragmentRarityMemo* memo_;
};
