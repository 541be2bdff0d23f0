#include "widgets/gbklimit.h"

#include <QLineEdit>
#include <QPlainTextEdit>
#include <QScopedValueRollback>
#include <QTextBlock>
#include <QTextCursor>
#include <QValidator>

#include "core/gbk.h"

namespace {

bool isControlCharacter(QChar c, bool keepTabsAndLineBreaks) {
    if (keepTabsAndLineBreaks &&
        (c == u'\t' || c == u'\n' || c == QChar::ParagraphSeparator || c == QChar::LineSeparator))
        return false;
    return c.category() == QChar::Other_Control;
}

// Measures the box in GBK bytes. The text before the change is remembered,
// so that what a change inserted can be told from what was there: an
// insertion while the operator works in the box (typing, pasting) is cleaned
// and cut to what still fits; one that leaves nothing is refused. A value the
// program sets is refused whole if it does not fit, as before.
class GbkLengthValidator : public QValidator {
public:
    GbkLengthValidator(QLineEdit* edit, int maxBytes)
        : QValidator(edit), edit_(edit), maxBytes_(maxBytes), before_(edit->text()) {
        QObject::connect(edit, &QLineEdit::textChanged, this,
                         [this](const QString& text) { before_ = text; });
    }

    State validate(QString& input, int& pos) const override {
        if (!edit_->hasFocus()) return Gbk::length(input) <= maxBytes_ ? Acceptable : Invalid;
        qsizetype front = 0;
        const qsizetype shorter = qMin(before_.size(), input.size());
        while (front < shorter && before_.at(front) == input.at(front)) ++front;
        qsizetype back = 0;
        while (back < shorter - front &&
               before_.at(before_.size() - 1 - back) == input.at(input.size() - 1 - back))
            ++back;
        const QString head = input.left(front);
        const QString tail = input.right(back);
        const QString inserted = input.mid(front, input.size() - front - back);
        const int room = maxBytes_ - Gbk::length(head) - Gbk::length(tail);
        const QString kept = Gbk::left(withoutControlCharacters(inserted), qMax(room, 0));
        if (!inserted.isEmpty() && kept.isEmpty()) return Invalid;
        if (kept != inserted) {
            input = head + kept + tail;
            pos = int(head.size() + kept.size());
        }
        return Gbk::length(input) <= maxBytes_ ? Acceptable : Invalid;
    }

private:
    QLineEdit* edit_;
    int maxBytes_;
    QString before_;
};

constexpr int kUnlimited = 32767;  // QLineEdit's own default maximum

}  // namespace

QString withoutControlCharacters(const QString& text, bool keepTabsAndLineBreaks) {
    QString kept;
    kept.reserve(text.size());
    for (const QChar c : text)
        if (!isControlCharacter(c, keepTabsAndLineBreaks)) kept += c;
    return kept;
}

void limitToGbkBytes(QLineEdit* edit, int maxBytes) {
    edit->setMaxLength(maxBytes);
    edit->setValidator(new GbkLengthValidator(edit, maxBytes));
}

void dropControlCharacters(QPlainTextEdit* memo) {
    auto busy = std::make_shared<bool>(false);
    QObject::connect(memo->document(), &QTextDocument::contentsChange, memo,
                     [memo, busy](int position, int, int added) {
                         if (*busy || added == 0) return;
                         QScopedValueRollback<bool> guard(*busy, true);
                         QTextDocument* document = memo->document();
                         for (int at = position + added - 1; at >= position; --at) {
                             const QChar c = document->characterAt(at);
                             if (!isControlCharacter(c, true)) continue;
                             QTextCursor cursor(document);
                             cursor.setPosition(at);
                             cursor.deleteChar();
                         }
                     });
}

void applyGbkLimits(QWidget* screen) {
    for (QLineEdit* edit : screen->findChildren<QLineEdit*>())
        if (edit->maxLength() < kUnlimited && !edit->validator())
            limitToGbkBytes(edit, edit->maxLength());
    for (QPlainTextEdit* memo : screen->findChildren<QPlainTextEdit*>())
        dropControlCharacters(memo);
}
