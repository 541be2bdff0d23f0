/*
 * Builds the catalogue card text and the print list behind it. writePrintList fills lib_sprtno
 * with the item codes in print order and reads the matching lib_bianma rows back as CardItems.
 * cardLines then turns each CardItem into the lines the card report prints. Each paragraph is cut
 * into 56-byte GBK lines by wrapCardParagraph.
 */
#include "print/cardtext.h"

#include "core/gbk.h"
#include "data/query.h"
#include "data/worktable.h"
#include "print/money.h"

namespace {
constexpr int kCardLineBytes = 56;
}  // namespace

QStringList wrapCardParagraph(const QString& paragraph) {
    return Gbk::wrap(paragraph, kCardLineBytes);
}

// Fields are trimmed and every separator is written even when a field is empty. A null number
// gives empty text and a null running time gives 0: 45 minutes and 2 pieces give "  45分钟；   2件".
QStringList cardLines(const CardItem& item) {
    const QString name = item.name.trimmed();
    const QString author = item.author.trimmed();
    const QString bookno = item.bookno.trimmed();
    QStringList lines;
    lines << wrapCardParagraph(QStringLiteral("  ") + name + QStringLiteral(" ／") + author +
                               QStringLiteral(" ：") + item.publish.trimmed() +
                               QStringLiteral(" ，") + item.pdate.trimmed());
    const QString number = item.number.isNull() ? QString() : item.number.toString().trimmed();
    lines << wrapCardParagraph(
        QStringLiteral("  %1分钟；   %2件").arg(item.longMinutes.toInt()).arg(number));
    // The blank lines between the parts hold one blank, not empty text.
    lines << QStringLiteral(" ");
    // This line is not passed through wrapCardParagraph, so it stays a single line whatever its
    // length.
    lines << QStringLiteral("  ISBN：") + item.bookid.trimmed() + QStringLiteral("：￥") +
                 Money::plain(Money::cents(item.price));
    lines << QStringLiteral(" ") << QStringLiteral(" ");
    QString tracings = QStringLiteral("  Ⅰ.") + name + QStringLiteral(" Ⅱ.") + author +
                       QStringLiteral(" Ⅲ. ") + QStringLiteral(" Ⅳ.");
    // An empty call number is written as one blank.
    tracings += bookno.isEmpty() ? QStringLiteral(" ") : bookno;
    lines << wrapCardParagraph(tracings);
    return lines;
}

QList<CardItem> writePrintList(const QList<int>& itemCodes) {
    QList<CardItem> cards;
    withWorkTableHeld(QStringLiteral("lib_sprtno"), [&] {
        // The table is emptied first, so that codes left by an earlier print list do not print
        // again.
        execSql({QStringLiteral("delete from lib_sprtno")});
        Query insert;
        insert.prepare(QStringLiteral("insert into lib_sprtno(pt_code,pt_order) values (?,?)"));
        // Every code gets its own row with the next order, so a code listed twice prints two
        // cards.
        int order = 1;
        for (const int code : itemCodes) {
            insert.bind(0, code);
            insert.bind(1, order++);
            insert.execPrepared();
        }
        Query qrMuLu;
        // The join drops a code that has no lib_bianma row, so there can be fewer cards than
        // codes. Ordering by pt_order keeps the order of itemCodes.
        qrMuLu.setSql(
            {QStringLiteral(
                 "select pt_code,pt_order,bm_name,bm_bookno,bm_publish,bm_author,bm_pdate, "),
             QStringLiteral("      bm_bookid,bm_price,bm_number,bm_long  "),
             QStringLiteral("from lib_sprtno,lib_bianma "),
             QStringLiteral("where pt_code=bm_code "), QStringLiteral("order by pt_order ")});
        for (qrMuLu.open(); !qrMuLu.eof(); qrMuLu.next()) {
            CardItem card;
            card.code = qrMuLu.integer(QStringLiteral("pt_code"));
            card.name = qrMuLu.text(QStringLiteral("bm_name"));
            card.bookno = qrMuLu.text(QStringLiteral("bm_bookno"));
            card.publish = qrMuLu.text(QStringLiteral("bm_publish"));
            card.author = qrMuLu.text(QStringLiteral("bm_author"));
            card.pdate = qrMuLu.text(QStringLiteral("bm_pdate"));
            card.bookid = qrMuLu.text(QStringLiteral("bm_bookid"));
            card.price = qrMuLu.value(QStringLiteral("bm_price"));
            card.number = qrMuLu.value(QStringLiteral("bm_number"));
            card.longMinutes = qrMuLu.value(QStringLiteral("bm_long"));
            cards << card;
        }
    });
    return cards;
}
