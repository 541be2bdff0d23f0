// Fills an embedded database with a school library's audio-visual catalogue:
// Chinese titles, Chinese Library Classification call numbers, the common
// media types and 0 to 20 programmes per item. The same arguments always
// give the same data.

#include <QCoreApplication>
#include <QDate>
#include <QFile>
#include <QRandomGenerator>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTextStream>

#include "data/catalogueindexes.h"
#include "data/dialect.h"
#include "data/pinyincollation.h"
#include "data/schema.h"

namespace {

// A plain title joins one lead, one topic and one tail. kTail holds an empty entry, so some titles
// have only two parts.
const QStringList kLead{"中国",   "世界", "儿童", "经典", "现代", "古代", "少年", "科学",
                        "自然",   "音乐", "中华", "趣味", "美丽", "神奇", "走进", "探索",
                        "青少年", "大学", "小学", "中学", "实用", "新编", "百家", "民族"};
const QStringList kTopic{"历史", "故事", "地理", "动物", "诗词", "英语", "数学", "物理",
                         "化学", "电影", "书法", "绘画", "舞蹈", "京剧", "武术", "天文",
                         "海洋", "植物", "唐诗", "宋词", "成语", "童话", "寓言", "文明",
                         "长江", "黄河", "名人", "建筑", "医学", "环保", "航天", "计算机"};
const QStringList kTail{"讲座",   "精选",   "入门",   "大全", "第一辑", "第二辑", "专题片",
                        "纪录片", "教程",   "欣赏",   "漫谈", "百问",   "系列",   "选粹",
                        "",       "（上）", "（下）", "知识", "之旅",   "启蒙"};
// Taken in place of a built title about once in 20 draws.
const QStringList kClassics{"西游记",   "红楼梦", "三国演义", "水浒传", "论语", "史记",
                            "天龙八部", "梁祝",   "茶馆",     "雷雨",   "家",   "骆驼祥子"};
const QStringList kClasses{"A", "B", "C", "D", "E", "F",  "G",  "H",  "I", "J", "K", "N",
                           "O", "P", "Q", "R", "S", "TP", "TN", "TU", "U", "V", "X", "Z"};
const QStringList kPublishers{"中央电视台",     "人民教育音像出版社", "中国唱片总公司",
                              "上海音像出版社", "北京电视艺术中心",   "高等教育出版社",
                              "广东音像出版社", "中国国际电视总公司"};
const QStringList kAuthors{"张艺", "李明", "王芳", "刘洋", "陈静", "杨帆",
                           "赵磊", "黄河", "周敏", "吴强", "徐丽", "孙伟"};

// The one generator behind every draw, with a fixed seed. Changing the order or the number of
// draws anywhere changes all the data after that point.
QRandomGenerator rng(20261212);

// bounded(n) yields 0..n-1, so each entry is equally likely; the list must not be empty.
const QString& pick(const QStringList& list) {
    return list.at(int(rng.bounded(list.size())));
}

QString title() {
    if (rng.bounded(20) == 0) return pick(kClassics);
    return pick(kLead) + pick(kTopic) + pick(kTail);
}

// Upper bounds are exclusive: the number is 1..999, the optional decimal 1..9 (half the time) and
// the last part 1..99. For example "TP312.5/27".
QString callNumber() {
    QString number = pick(kClasses) + QString::number(rng.bounded(1, 1000));
    if (rng.bounded(2)) number += QLatin1Char('.') + QString::number(rng.bounded(1, 10));
    return number + QLatin1Char('/') + QString::number(rng.bounded(1, 100));
}

// Any prepare or exec error ends the program, so callers never check results.
void prepare(QSqlQuery& q, const QString& sql) {
    if (!q.prepare(sql)) qFatal("%s", qPrintable(q.lastError().text()));
}

void run(QSqlQuery& q) {
    if (!q.exec()) qFatal("%s", qPrintable(q.lastError().text()));
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    bool itemsOk = true;
    // toInt clears itemsOk for text that is not a number, which the usage check then rejects.
    const int items = args.size() > 2 ? args.at(2).toInt(&itemsOk) : 100000;
    // The file is replaced, so an option typed in its place must not become one.
    if (args.size() < 2 || args.size() > 3 || args.at(1).startsWith(QLatin1Char('-')) || !itemsOk ||
        items < 0) {
        QTextStream(stderr) << "usage: gen_catalogue FILE [ITEMS]\n"
                               "FILE is replaced by a new catalogue of ITEMS items (100000).\n";
        return 2;
    }
    const QString file = args.at(1);
    QFile::remove(file);
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"));
    db.setDatabaseName(file);
    if (!db.open()) qFatal("%s", qPrintable(db.lastError().text()));
    QSqlQuery(db).exec(QStringLiteral("PRAGMA journal_mode=WAL"));
    // The one transaction changes index pages all over the file: kept in
    // memory, they are written once at the end instead of again and again.
    QSqlQuery(db).exec(QStringLiteral("PRAGMA cache_size=-1000000"));
    registerPinyinCollation(db);
    ensureSchema(db, Dialect::Kind::Sqlite);
    prepareCatalogueIndexes(db, {});

    // Every insert and the counter update share this transaction, which is committed only at the
    // end.
    db.transaction();
    QSqlQuery types(db);
    // Ids 1..8 follow typeNames; "or ignore" keeps any row already there.
    prepare(types,
            QStringLiteral("insert or ignore into lib_jiezhilx (jz_id, jz_type) values (?, ?)"));
    const QStringList typeNames{"录像带",  "录音带",     "CD激光唱盘", "VCD视频光盘",
                                "DVD光盘", "多媒体光盘", "幻灯片",     "电子图书"};
    for (int i = 0; i < typeNames.size(); ++i) {
        types.bindValue(0, i + 1);
        types.bindValue(1, typeNames.at(i));
        run(types);
    }
    QSqlQuery item(db);
    prepare(
        item,
        QStringLiteral(
            "insert into lib_bianma (bm_code, bm_jiezhi, bm_bookno, bm_bookid, bm_name, bm_author, "
            "bm_publish, bm_pdate, bm_number, bm_price, bm_long, bm_subject, bm_link, bm_summaary, "
            "bm_date, bm_user, bm_namekey) values (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, "
            "?)"));
    QSqlQuery programme(db);
    prepare(programme,
            QStringLiteral("insert into lib_jiemu (jm_code, jm_order, jm_title, jm_long) "
                           "values (?, ?, ?, ?)"));
    const QDate first(2015, 1, 1);
    for (int code = 1; code <= items; ++code) {
        const QString name = title();
        item.bindValue(0, code);
        // bounded(1, 9) gives 1..8, matching the type ids inserted above.
        item.bindValue(1, int(rng.bounded(1, typeNames.size() + 1)));
        item.bindValue(2, callNumber());
        // Two items in three get an identifier; the code is zero-padded to six digits, so code 42
        // becomes 000042. The inner draw happens only in that branch, so the number of draws
        // varies per item.
        item.bindValue(3, rng.bounded(3) ? QStringLiteral("ISRC CN-A%1-%2")
                                               .arg(rng.bounded(10, 99))
                                               .arg(code, 6, 10, QLatin1Char('0'))
                                         : QString());
        item.bindValue(4, name);
        item.bindValue(5, pick(kAuthors));
        item.bindValue(6, pick(kPublishers));
        // Years 1985..2025.
        item.bindValue(7, QString::number(rng.bounded(1985, 2026)) + QStringLiteral("年"));
        item.bindValue(8, int(rng.bounded(1, 4)));
        // Prices 5.00 to 199.99.
        item.bindValue(9, double(rng.bounded(500, 20000)) / 100.0);
        item.bindValue(10, int(rng.bounded(20, 600)));
        item.bindValue(11, pick(kTopic));
        item.bindValue(12, QString());
        item.bindValue(13, name + QStringLiteral("，适合中小学课堂使用。"));
        // Dates from 2015-01-01 up to 3999 days later.
        item.bindValue(14, first.addDays(rng.bounded(4000)).toString(QStringLiteral("yyyy-MM-dd")));
        item.bindValue(15, QStringLiteral("lib01 张老师"));
        item.bindValue(16, pinyinSortKey(name));
        run(item);
        // 0..20 programmes, numbered from 1.
        const int programmes = int(rng.bounded(21));
        for (int order = 1; order <= programmes; ++order) {
            programme.bindValue(0, code);
            programme.bindValue(1, order);
            programme.bindValue(2,
                                QStringLiteral("第%1集 ").arg(order) + pick(kLead) + pick(kTopic));
            programme.bindValue(3, int(rng.bounded(5, 60)));
            run(programme);
        }
    }
    // The counter is set just past the last code, inside the transaction, so the next code
    // allocated follows the generated items.
    QSqlQuery counter(db);
    counter.exec(QStringLiteral("update lib_bianmaid set id_id = %1").arg(items + 1));
    if (!db.commit()) qFatal("%s", qPrintable(db.lastError().text()));
    QTextStream(stdout) << "wrote " << items << " items to " << file << "\n";
    return 0;
}
