#pragma once

// Helpers of the web catalogue's tests: the real program serving on a free
// loopback port in a process of its own, and a plain HTTP client that sends
// exactly the bytes a test chose.

#include <signal.h>

#include <QByteArray>
#include <QElapsedTimer>
#include <QHash>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QTcpSocket>
#include <QTest>

#include "data/query.h"
#include "support/testsupport.h"

struct HttpReply {
    int status = 0;
    QHash<QByteArray, QByteArray> headers;  // names in lower case
    QByteArray body;

    QString text() const { return QString::fromUtf8(body); }
    QJsonObject json() const { return QJsonDocument::fromJson(body).object(); }
};

// One request on a connection of its own; target is sent as it is.
inline HttpReply httpRequest(quint16 port, const QByteArray& target,
                             const QByteArray& method = "GET") {
    HttpReply reply;
    QTcpSocket socket;
    socket.connectToHost(QStringLiteral("127.0.0.1"), port);
    if (!socket.waitForConnected(5000)) return reply;
    socket.write(method + ' ' + target +
                 " HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n");
    QByteArray received;
    qsizetype headerEnd = -1;
    qsizetype length = -1;
    QElapsedTimer waited;
    waited.start();
    while (waited.elapsed() < 30000) {
        if (headerEnd >= 0 && length >= 0 && received.size() >= headerEnd + 4 + length) break;
        if (!socket.waitForReadyRead(1000)) {
            if (socket.state() != QAbstractSocket::ConnectedState) break;
            continue;
        }
        received += socket.readAll();
        if (headerEnd < 0 && (headerEnd = received.indexOf("\r\n\r\n")) >= 0) {
            const QList<QByteArray> lines = received.left(headerEnd).split('\n');
            reply.status = lines.value(0).split(' ').value(1).toInt();
            for (qsizetype i = 1; i < lines.size(); ++i) {
                const qsizetype colon = lines[i].indexOf(':');
                if (colon > 0)
                    reply.headers.insert(lines[i].left(colon).trimmed().toLower(),
                                         lines[i].mid(colon + 1).trimmed());
            }
            length = reply.headers.value("content-length", "-1").toLongLong();
        }
    }
    if (headerEnd >= 0) reply.body = received.mid(headerEnd + 4, length >= 0 ? length : -1);
    return reply;
}

// "&amp;" in an href back to "&".
inline QByteArray unescapedHref(const QString& href) {
    QString target = href;
    target.replace(QStringLiteral("&amp;"), QStringLiteral("&"));
    return target.toUtf8();
}

// The href of the link with that rel in a page, empty when there is none.
inline QByteArray linkWithRel(const QString& html, const QString& rel) {
    const QRegularExpression link(QStringLiteral("<a rel=\"%1\" href=\"([^\"]*)\"").arg(rel));
    const auto match = link.match(html);
    return match.hasMatch() ? unescapedHref(match.captured(1)) : QByteArray();
}

// "lanyi-media serve --port 0 ..." until stop() or the end of the scope.
class ServeProcess {
public:
    ~ServeProcess() {
        if (process_.state() != QProcess::NotRunning) {
            process_.kill();
            process_.waitForFinished(5000);
        }
    }

    // Starts it and waits for the line saying where it listens; false when it
    // ended or said nothing within the time.
    bool start(const QStringList& arguments,
               const QProcessEnvironment& environment = QProcessEnvironment::systemEnvironment()) {
        process_.setProcessEnvironment(environment);
        process_.start(
            qEnvironmentVariable("LANYI_PROGRAM"),
            QStringList{QStringLiteral("serve"), QStringLiteral("--port"), QStringLiteral("0")} +
                arguments);
        if (!process_.waitForStarted(10000)) return false;
        const QRegularExpression listening(QStringLiteral("http://[^:]+:(\\d+)/"));
        QElapsedTimer waited;
        waited.start();
        while (waited.elapsed() < 30000 && process_.state() == QProcess::Running) {
            process_.waitForReadyRead(200);
            output_ += QString::fromUtf8(process_.readAllStandardOutput());
            errors_ += QString::fromUtf8(process_.readAllStandardError());
            const auto match = listening.match(output_);
            if (match.hasMatch()) {
                port_ = quint16(match.captured(1).toUInt());
                return true;
            }
        }
        errors_ += QString::fromUtf8(process_.readAllStandardError());
        return false;
    }

    quint16 port() const { return port_; }
    // What it wrote on stderr (the log) so far.
    QString errors() {
        errors_ += QString::fromUtf8(process_.readAllStandardError());
        return errors_;
    }
    QString output() {
        output_ += QString::fromUtf8(process_.readAllStandardOutput());
        return output_;
    }
    // SIGTERM, as a service manager stops it; returns its exit code, or -1
    // when it did not end by itself.
    int stop() {
        ::kill(pid_t(process_.processId()), SIGTERM);
        if (!process_.waitForFinished(15000)) return -1;
        errors();
        output();
        return process_.exitStatus() == QProcess::NormalExit ? process_.exitCode() : -1;
    }

private:
    QProcess process_;
    QString output_;
    QString errors_;
    quint16 port_ = 0;
};

inline const QDate kToday = QDate::currentDate();

struct FixtureItem {
    int code;
    int type;
    QString title, author, subject, bookid, bookno;
    QDate catalogued;
};

// A small catalogue: items to find by each searched field, decoys for the
// like wildcards, a title that is markup, three titles whose pinyin order
// differs from their code order, and 45 items of one type to page through.
inline QList<FixtureItem> fixtureItems() {
    const QDate old = kToday.addDays(-400);
    QList<FixtureItem> items{
        {1, 5, "星空探索", "张三", "天文", "ISBN978-7-5000-0001-2", "P1/23", kToday.addDays(-3)},
        {2, 3, "Hello World English", "Smith", "英语", "ISRC CN-A01-99-001", "H31/7", old},
        {3, 9, "<script>alert(1)</script> & \"quotes\"", "O'Brien", "", "", "", old},
        {4, 3, "100%纯音乐", "", "", "", "", old},
        {5, 8, "长城", "", "", "", "", old},
        {6, 8, "北京", "", "", "", "", old},
        {7, 8, "安徽", "", "", "", "", old},
        {8, 3, "1000首儿歌", "", "", "", "", old},
    };
    for (int i = 1; i <= 45; ++i)
        items << FixtureItem{100 + i,
                             7,
                             QStringLiteral("分页资料 %1").arg(i, 2, 10, QLatin1Char('0')),
                             "",
                             "",
                             "",
                             "",
                             kToday.addDays(-(i % 9) - 40)};
    return items;
}

inline void fillCatalogue(Backend backend) {
    Query item;
    item.prepare(QStringLiteral(
        "insert into lib_bianma (bm_code, bm_jiezhi, bm_name, bm_author, bm_subject, bm_bookid, "
        "bm_bookno, bm_date, bm_user, bm_number, bm_long, bm_link, bm_summaary, bm_publish) "
        "values (?, ?, ?, ?, ?, ?, ?, ?, 'lib01 王五', 1, 95, ?, ?, '科学出版社')"));
    for (const FixtureItem& f : fixtureItems()) {
        const QVariantList values{
            f.code,
            f.type,
            f.title,
            f.author,
            f.subject,
            f.bookid,
            f.bookno,
            f.catalogued.toString(Qt::ISODate),
            f.code == 1 ? QStringLiteral("http://example.org/stars") : QString(),
            f.code == 1 ? QStringLiteral("第一行\n第二行") : QString()};
        for (int i = 0; i < values.size(); ++i) item.bind(i, values.at(i));
        item.execPrepared();
    }
    // Entered out of order: the page lists them by their order.
    execDirect(QStringLiteral(
        "insert into lib_jiemu (jm_code, jm_order, jm_title, jm_long, jm_link, jm_summaary) values "
        "(1, 2, '第二集 行星', 25, '', ''), (1, 1, '第一集 恒星', 30, 'javascript:alert(1)', ''), "
        "(1, 3, '第三集 银河', 40, '', '')"));
    // What a reader must never see.
    execDirect(
        QStringLiteral("insert into lib_user (us_code, us_pass, us_name, us_sign) values "
                       "('lib07', '$argon2id$v=19$m=65536$secrethash', '馆员秘密', '1')"));
    execDirect(backend == Backend::Postgres
                   ? QStringLiteral("create table lib_notepad (np_no integer generated by default "
                                    "as identity primary key, np_date timestamp, np_text text, "
                                    "np_operator varchar(6), np_oprname varchar(20))")
                   : QStringLiteral("create table lib_notepad (np_no integer primary key "
                                    "autoincrement, np_date datetime, np_text text, "
                                    "np_operator varchar(6), np_oprname varchar(20))"));
    execDirect(
        QStringLiteral("insert into lib_notepad (np_text, np_operator, np_oprname) values "
                       "('笔记里的秘密', 'lib07', '馆员秘密')"));
}
