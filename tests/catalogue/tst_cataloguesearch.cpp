#include <QProcess>
#include <QRandomGenerator>
#include <QSqlError>
#include <QSqlQuery>
#include <QTest>
#include <algorithm>

#include "catalogue/itempages.h"
#include "catalogue/mediafind.h"
#include "data/libdm.h"
#include "data/searchcondition.h"
#include "support/testsupport.h"

// The title order through its sort key and the "contains" searches through
// the trigram indexes give exactly what the collation and the plain like
// give, whoever wrote the rows.
class TestCatalogueSearch : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void keyOrderIsTheCollationOrder();
    void listOrderMatchesTheCollation_data() { addBackendRows(); }
    void listOrderMatchesTheCollation();
    void rowsWrittenElsewhereTakeTheirPlace_data() { addBackendRows(); }
    void rowsWrittenElsewhereTakeTheirPlace();
    void containsSearchEqualsLike_data();
    void containsSearchEqualsLike();
    void olderDatabaseGetsItsIndexesOnce_data();
    void olderDatabaseGetsItsIndexesOnce();
    void olderServerDatabaseGetsItsIndexesOnce();
    void serverWalksOrGathersByWhereMatchesSort_data();
    void serverWalksOrGathersByWhereMatchesSort();
};

namespace {

QList<int> codes(const QString& sql) {
    QSqlQuery q(TLibDM::LibDB());
    if (!q.exec(sql)) qFatal("%s: %s", qPrintable(sql), qPrintable(q.lastError().text()));
    QList<int> result;
    while (q.next()) result << q.value(0).toInt();
    return result;
}

// The list in the collation's order, as the program sorted it before it had
// a key: titled items by title, equal ones by code, untitled where the
// server sorts a null.
QList<int> collationOrder() {
    const Dialect& dialect = TLibDM::dialect();
    return codes(QStringLiteral("select bm_code from lib_bianma order by %1, bm_code")
                     .arg(dialect.orderedColumn(QStringLiteral("bm_name"))));
}

// The whole list as the catalogue screen reads it, a page at a time.
QList<int> listed() {
    QList<int> result;
    std::optional<ListRow> from;
    while (true) {
        const QVector<ListRow> page = readListPage(QString(), ListDirection::Forward, from, 7);
        for (const ListRow& row : page) result << row.code;
        if (page.size() < 7) return result;
        from = page.last();
    }
}

// Titles that stress the order: equal ones, letter case and width, empty,
// spaces, punctuation, digits, accents, characters outside the ranked blocks
// and outside the basic plane, prefixes of each other.
const QStringList kTitles{
    "红楼梦",   "红楼梦",   "红楼",   "红楼梦（上）", "hong lou", "Hong Lou", "ABC",
    "abc",      "ＡＢＣ",   "abc ",   " abc",         "",         "1984",     "２０",
    "Éclair",   "eclair",   "Ωmega",  "ωmega",        "😀表情",    "𠀀字",     "重庆",
    "长江",     "银行",     "行走",   "a_b%c",        "!注意",    "x",        "xy",
    "西游记",   "三国演义", "水浒传", "Ｘ光",         "〈诗〉",   "诗",       "中国",
    "中国历史", "中國",     "ㄅㄆㄇ", "한국",         "日本語",   "ﾃｽﾄ",      "tab\tx",
};

void insertTitles(const QStringList& titles, int firstCode) {
    QSqlQuery q(TLibDM::LibDB());
    q.prepare(QStringLiteral("insert into lib_bianma (bm_code, bm_name) values (?, ?)"));
    for (int i = 0; i < titles.size(); ++i) {
        q.bindValue(0, firstCode + i);
        q.bindValue(1, titles.at(i));
        if (!q.exec()) qFatal("%s", qPrintable(q.lastError().text()));
    }
}

}  // namespace

// Every pair of titles: the keys compare as the collation compares the
// titles, ties included; also on random texts from every block it ranks.
void TestCatalogueSearch::keyOrderIsTheCollationOrder() {
    TestWorld world;
    world.openDatabase(Backend::Sqlite);
    QStringList titles = kTitles;
    QRandomGenerator random(24);
    const char32_t blocks[][2] = {{0x20, 0x7E},     {0x3000, 0x303F}, {0x4E00, 0x9FFF},
                                  {0xFF01, 0xFF5E}, {0x0400, 0x04FF}, {0x1F600, 0x1F64F}};
    for (int i = 0; i < 300; ++i) {
        QList<char32_t> chars;
        for (int n = int(random.bounded(1, 5)); n > 0; --n) {
            const auto& block = blocks[random.bounded(int(std::size(blocks)))];
            chars << char32_t(random.bounded(block[0], block[1] + 1));
        }
        titles << QString::fromUcs4(chars.constData(), chars.size());
    }
    insertTitles(titles, 1);
    QCOMPARE(scalar(QStringLiteral(
                        "select count(*) from lib_bianma a, lib_bianma b where "
                        "(a.bm_namekey < b.bm_namekey) <> (a.bm_name < b.bm_name COLLATE zh) or "
                        "(a.bm_namekey = b.bm_namekey) <> (a.bm_name = b.bm_name COLLATE zh)"))
                 .toInt(),
             0);
}

// The catalogue list, read a page at a time through the key, is the
// collation's order with its ties, on both servers.
void TestCatalogueSearch::listOrderMatchesTheCollation() {
    const Backend backend = LANYI_BACKEND();
    LANYI_REQUIRE_SERVER(backend);
    TestWorld world;
    world.openDatabase(backend);
    insertTitles(kTitles, 1);
    execDirect(QStringLiteral("insert into lib_bianma (bm_code, bm_name) values (100, NULL)"));
    // A title changed by the program takes its new place at once.
    execDirect(QStringLiteral("update lib_bianma set bm_name = '阿' where bm_code = 30"));
    QCOMPARE(listed(), collationOrder());
}

// A row another tool writes (the sqlite3 tool knows nothing of the key) is
// listed at once, with the untitled items, and takes its place when the
// program next reads the list; so does a title that tool changes.
void TestCatalogueSearch::rowsWrittenElsewhereTakeTheirPlace() {
    const Backend backend = LANYI_BACKEND();
    LANYI_REQUIRE_SERVER(backend);
    TestWorld world;
    world.openDatabase(backend);
    insertTitles({"西游记", "红楼梦", "三国演义", "水浒传"}, 1);
    const QString statements = QStringLiteral(
        "insert into lib_bianma (bm_code, bm_name) values (10, '阿Q正传'), (11, '围城'); "
        "update lib_bianma set bm_name = '子夜' where bm_code = 1;");
    if (backend == Backend::Sqlite) {
        const QString file = world.dataSourceFor(backend).mid(int(qstrlen("sqlite:")));
        QProcess tool;
        tool.start(QStringLiteral("sqlite3"), {file, statements});
        QVERIFY(tool.waitForFinished());
        QCOMPARE(tool.readAllStandardError(), QByteArray());
        QCOMPARE(tool.exitCode(), 0);
        // Before the program places them they stand first, as untitled ones.
        QCOMPARE(codes(QStringLiteral("select bm_code from lib_bianma "
                                      "order by bm_namekey, bm_code limit 3")),
                 (QList<int>{1, 10, 11}));
    } else {
        QSqlDatabase other = addPostgresConnection(QStringLiteral("elsewhere"),
                                                   world.dataSourceFor(backend), {}, {});
        QVERIFY(other.open());
        for (const QString& statement : statements.split(QLatin1Char(';'), Qt::SkipEmptyParts))
            QVERIFY(QSqlQuery(other).exec(statement));
        other.close();
        other = QSqlDatabase();
        QSqlDatabase::removeDatabase(QStringLiteral("elsewhere"));
    }
    QCOMPARE(listed(), collationOrder());
    QCOMPARE(listed().first(), 10);  // 阿Q正传
}

void TestCatalogueSearch::containsSearchEqualsLike_data() {
    QTest::addColumn<QString>("backend");
    QTest::addColumn<QString>("text");
    const char* const fragments[] = {
        "%",    "_",     "!",   "50%",        "a_b",     "!注",    "%c",  "中",    "历史", "历史讲",
        "ABC",  "abc",   "Abc", "ＡＢＣ",     "éclair",  "ÉCLAIR", "'",   "\"",    "a\"b", "It's",
        "讲座", "第1集", "1_2", "  国历史  ", "xyz不在", "   ",    "Ω",   "ωmega", "😀表",  "案",
        "c",    "C",     "é",   "😀",          "情",      "_3",     " 入",
    };
    for (const char* backend : {"sqlite", "postgres"})
        for (const char* fragment : fragments)
            QTest::newRow(qPrintable(
                QStringLiteral("%1 %2").arg(QLatin1String(backend), QString::fromUtf8(fragment))))
                << QString::fromLatin1(backend) << QString::fromUtf8(fragment);
}

// The fast search (title, programme title) finds exactly the items the
// plain like finds, for texts with like's own characters, one or two
// characters, Chinese, quotes and any letter case.
void TestCatalogueSearch::containsSearchEqualsLike() {
    const Backend backend = LANYI_BACKEND();
    LANYI_REQUIRE_SERVER(backend);
    QFETCH(QString, text);
    TestWorld world;
    world.openDatabase(backend);
    const QStringList titles{
        "中国历史讲座", "50%的答案", "a_b%c",  "ab_c",      "!注意",      "ABC 入门",
        "abc",          "ＡＢＣ",    "Éclair", "It's 历史", "say \"hi\"", "1_2_3",
        "1x2",          "Ωmega",     "😀表情",  "",          "国历史"};
    insertTitles(titles, 1);
    execDirect(QStringLiteral("insert into lib_bianma (bm_code, bm_name) values (99, NULL)"));
    QSqlQuery programme(TLibDM::LibDB());
    programme.prepare(
        QStringLiteral("insert into lib_jiemu (jm_code, jm_order, jm_title) "
                       "values (?, 1, ?)"));
    for (int i = 0; i < titles.size(); ++i) {
        programme.bindValue(0, titles.size() - i);
        programme.bindValue(1, QStringLiteral("第1集 ") + titles.at(i));
        QVERIFY(programme.exec());
    }
    const Dialect& dialect = TLibDM::dialect();
    const auto found = [&](const QString& condition) {
        return codes(QStringLiteral("select bm_code from lib_bianma where ") +
                     dialect.rewrite(condition) + QStringLiteral(" order by bm_code"));
    };
    const QString byTitle = fastCondition(FastField::Title, text);
    const QString byProgramme = fastCondition(FastField::ProgrammeTitle, text);
    // Three characters or more match the trigrams; a shorter text is looked
    // up in the term list or the index of characters and pairs, unless it
    // holds a letter with case outside ASCII.
    const qsizetype length = text.trimmed().toUcs4().size();
    const bool sqlite = backend == Backend::Sqlite;
    QCOMPARE(byTitle.contains(QStringLiteral(" match ")), sqlite && length >= 3);
    const bool foreignCase = std::any_of(text.begin(), text.end(), [](QChar c) {
        return c.unicode() >= 0x80 && c.toLower() != c.toUpper();
    });
    const bool shortIndexed = length > 0 && length < 3 && !foreignCase;
    QCOMPARE(byTitle.contains(QStringLiteral("lib_bianma_terms")), sqlite && shortIndexed);
    QCOMPARE(byTitle.contains(QStringLiteral("lanyi_short_grams")), !sqlite && shortIndexed);
    QCOMPARE(found(byTitle),
             found(SearchCondition::containsCondition(QStringLiteral("bm_name"), text)));
    QCOMPARE(found(byProgramme),
             found(QStringLiteral("bm_code in (select jm_code from lib_jiemu where ") +
                   SearchCondition::containsCondition(QStringLiteral("jm_title"), text) +
                   QLatin1Char(')')));
    // The list reads the search a page at a time in title order.
    QList<int> listedCodes;
    for (const ListRow& row : readListPage(byTitle, ListDirection::Forward, std::nullopt, 100))
        listedCodes << row.code;
    std::sort(listedCodes.begin(), listedCodes.end());
    QCOMPARE(listedCodes, found(byTitle));
}

void TestCatalogueSearch::olderDatabaseGetsItsIndexesOnce_data() {
    QTest::addColumn<bool>("withTitleKey");
    QTest::newRow("made before the title key and the text indexes") << false;
    QTest::newRow("text indexes without end marks") << true;
}

// A database made before the key and the indexes, or with text indexes that
// cannot find short fragments, gets them on its first opening, with a
// notice, and only then; its rows, the ones the sqlite3 tool writes
// afterwards too, are in order and found.
void TestCatalogueSearch::olderDatabaseGetsItsIndexesOnce() {
    QFETCH(bool, withTitleKey);
    TestWorld world;
    world.openDatabase(Backend::Sqlite);
    insertTitles({"西游记", "红楼梦", "三国演义", "水浒传", "中国历史讲座"}, 1);
    execDirect(
        QStringLiteral("insert into lib_jiemu (jm_code, jm_order, jm_title) "
                       "values (5, 1, '长江之歌')"));
    // The file as an older program left it.
    QStringList older;
    const QStringList textTriggers{"TR_lib_bianma_text_insert", "TR_lib_bianma_text_delete",
                                   "TR_lib_bianma_text_update", "TR_lib_jiemu_text_insert",
                                   "TR_lib_jiemu_text_delete",  "TR_lib_jiemu_text_update"};
    if (withTitleKey) {
        QSqlQuery triggers(TLibDM::LibDB());
        QVERIFY(triggers.exec(
            QStringLiteral("select name, sql from sqlite_master where type = 'trigger'")));
        while (triggers.next()) {
            if (!textTriggers.contains(triggers.value(0).toString())) continue;
            older << QStringLiteral("drop trigger ") + triggers.value(0).toString()
                  << triggers.value(1).toString().remove(QStringLiteral(" || char(57344, 57344)"));
        }
        older << QStringLiteral("drop table lib_bianma_terms")
              << QStringLiteral("drop table lib_jiemu_terms")
              << QStringLiteral("insert into lib_bianma_text (lib_bianma_text) values ('rebuild')")
              << QStringLiteral("insert into lib_jiemu_text (lib_jiemu_text) values ('rebuild')");
    } else {
        for (const QString& trigger : textTriggers)
            older << QStringLiteral("drop trigger ") + trigger;
        older << QStringLiteral("drop trigger TR_lib_bianma_name_changed")
              << QStringLiteral("drop table lib_bianma_terms")
              << QStringLiteral("drop table lib_jiemu_terms")
              << QStringLiteral("drop table lib_bianma_text")
              << QStringLiteral("drop table lib_jiemu_text")
              << QStringLiteral("drop index IX_lib_bianma_namekey")
              << QStringLiteral("drop index IX_lib_bianma_unplaced")
              << QStringLiteral("alter table lib_bianma drop column bm_namekey");
    }
    older << QStringLiteral("insert into lib_bianma (bm_code, bm_name) values (6, '阿房宫')");
    const QString file = world.dataSourceFor(Backend::Sqlite).mid(int(qstrlen("sqlite:")));
    world.closeDatabase();
    QProcess tool;
    tool.start(QStringLiteral("sqlite3"), {file, older.join(QLatin1Char(';'))});
    QVERIFY(tool.waitForFinished());
    QCOMPARE(tool.readAllStandardError(), QByteArray());

    QStringList notices;
    const auto open = [&] {
        return std::make_unique<TLibDM>(std::function<void()>(), nullptr,
                                        [&](const QString& text) { notices << text; });
    };
    auto dm = open();
    QVERIFY(!notices.isEmpty());
    QCOMPARE(listed(), collationOrder());
    QCOMPARE(listed().first(), 6);
    const auto found = [](const QString& condition) {
        return codes(QStringLiteral("select bm_code from lib_bianma where ") + condition);
    };
    QCOMPARE(found(fastCondition(FastField::Title, QStringLiteral("国历史"))), QList<int>{5});
    QCOMPARE(found(fastCondition(FastField::ProgrammeTitle, QStringLiteral("长江之"))),
             QList<int>{5});
    // One and two characters, at the end of a title too, through the term list.
    const QString lastTwo = fastCondition(FastField::Title, QStringLiteral("房宫"));
    QVERIFY(lastTwo.contains(QStringLiteral("lib_bianma_terms")));
    QCOMPARE(found(lastTwo), QList<int>{6});
    QCOMPARE(found(fastCondition(FastField::Title, QStringLiteral("梦"))), QList<int>{2});
    QCOMPARE(found(fastCondition(FastField::ProgrammeTitle, QStringLiteral("歌"))), QList<int>{5});
    dm.reset();
    notices.clear();
    dm = open();
    QCOMPARE(notices, QStringList());
}

// A server database made before the index of codes and titles and the index
// of characters and pairs gets them at its next opening, with a notice, and
// only then; the list then reads a title search from the index alone.
void TestCatalogueSearch::olderServerDatabaseGetsItsIndexesOnce() {
    LANYI_REQUIRE_SERVER(Backend::Postgres);
    TestWorld world;
    world.openDatabase(Backend::Postgres);
    insertTitles({"西游记", "红楼梦", "三国演义", "水浒传", "中国历史讲座"}, 1);
    execDirect(QStringLiteral("drop index ix_lib_bianma_name_code"));
    execDirect(QStringLiteral("drop index ix_lib_bianma_name_grams"));
    execDirect(QStringLiteral("create index IX_lib_bianma_name on lib_bianma (bm_name)"));
    const auto indexes = [] {
        return scalar(QStringLiteral("select string_agg(indexname, ' ' order by indexname) from "
                                     "pg_indexes where indexname like 'ix_lib_bianma_name%'"))
            .toString();
    };
    QStringList notices;
    const auto reopen = [&] {
        world.reopenDatabase([&](const QString& text) { notices << text; });
    };
    reopen();
    QCOMPARE(notices.size(), 1);
    QCOMPARE(indexes(), QStringLiteral("ix_lib_bianma_name_code ix_lib_bianma_name_grams "
                                       "ix_lib_bianma_name_trgm"));
    QVERIFY(fastCondition(FastField::Title, QStringLiteral("楼")).contains("lanyi_short_grams"));

    execDirect(QStringLiteral("set enable_seqscan = off"));
    execDirect(QStringLiteral("set enable_bitmapscan = off"));
    const PageQuery page{ListDirection::Forward, false, std::nullopt, 256};
    const SqlText walk = itemPageSql(
        SearchCondition::containsCondition(QStringLiteral("bm_name"), QStringLiteral("楼")), page,
        TLibDM::dialect());
    QSqlQuery plan(TLibDM::LibDB());
    QVERIFY(plan.exec(QStringLiteral("explain ") + TLibDM::dialect().rewrite(walk.text())));
    QStringList lines;
    while (plan.next()) lines << plan.value(0).toString();
    QVERIFY2(lines.join(' ').contains("Index Only Scan using ix_lib_bianma_name_code"),
             qPrintable(lines.join('\n')));
    QCOMPARE(listed(), collationOrder());

    notices.clear();
    reopen();
    QCOMPARE(notices, QStringList());
}

void TestCatalogueSearch::serverWalksOrGathersByWhereMatchesSort_data() {
    QTest::addColumn<QString>("lead");
    QTest::addColumn<bool>("gathered");
    // 阿 (a) sorts before the other titles' 中 (zhong), 左 (zuo) after them.
    QTest::newRow("matches at the head of the list: walked") << "阿" << false;
    QTest::newRow("matches at its end: gathered") << "左" << true;
}

// A fragment in one title of fifteen: walking the list fills a page soon
// when the matches sort early, but reads nearly all of it when they sort
// late, and gathering them is then the shorter way.
void TestCatalogueSearch::serverWalksOrGathersByWhereMatchesSort() {
    LANYI_REQUIRE_SERVER(Backend::Postgres);
    QFETCH(QString, lead);
    QFETCH(bool, gathered);
    TestWorld world;
    world.openDatabase(Backend::Postgres);
    execDirect(QStringLiteral("insert into lib_bianma (bm_code, bm_name) select g, case when g "
                              "<= 100 then '%1雨' || g else '中' || g end "
                              "from generate_series(1, 1500) g")
                   .arg(lead));
    const QString condition = fastCondition(FastField::Title, QStringLiteral("雨"));
    QCOMPARE(condition.contains(QStringLiteral("lanyi_short_grams")), gathered);
    QCOMPARE(codes(QStringLiteral("select bm_code from lib_bianma where ") + condition +
                   QStringLiteral(" order by bm_code")),
             codes(QStringLiteral("select g from generate_series(1, 100) g")));
}

QTEST_MAIN(TestCatalogueSearch)
#include "tst_cataloguesearch.moc"
