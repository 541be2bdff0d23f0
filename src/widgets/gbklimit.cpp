#include "widgets/gbklimit.h"

#include <QApplication>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QScopedValueRollback>
#include <QTextBlock>
#include <QTextCursor>
#include <QToolTip>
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
// and cut as Gbk::fit cuts it; one that leaves nothing is refused. Once
// something was cut the box takes nothing more until the operator deletes
// something or leaves the box, so that later characters that happen to fit
// are not spliced onto the cut text. A value the program sets is refused
// whole if it does not fit, as before.
class GbkLengthValidator : public QValidator {
public:
    GbkLengthValidator(QLineEdit* edit, int maxBytes)
        : QValidator(edit), edit_(edit), maxBytes_(maxBytes), before_(edit->text()) {
        QObject::connect(edit, &QLineEdit::textChanged, this, [this](const QString& text) {
            before_ = text;
            if (!edit_->hasFocus()) full_ = false;
        });
        // Refused or cut by the box's maximum length (a box full of ASCII
        // letters never asks the validator) or refused whole by the validator.
        QObject::connect(edit, &QLineEdit::inputRejected, this, [this] { tellCut(); });
        edit->installEventFilter(this);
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
        if (before_.size() - front - back > 0) full_ = false;  // room made by the operator
        const QString head = input.left(front);
        const QString tail = input.right(back);
        const QString inserted = input.mid(front, input.size() - front - back);
        const QString clean = withoutControlCharacters(inserted);
        const int room = maxBytes_ - Gbk::length(head) - Gbk::length(tail);
        const Gbk::Fitted fitted =
            full_ ? Gbk::Fitted{QString(), !clean.isEmpty()} : Gbk::fit(clean, room);
        if (fitted.cut) full_ = true;
        if (!inserted.isEmpty() && fitted.kept.isEmpty()) {
            if (fitted.cut) return Invalid;  // the box tells through inputRejected
            input = head + tail;             // only control characters: nothing to take
            pos = int(head.size());
            return Acceptable;
        }
        if (fitted.kept != inserted) {
            input = head + fitted.kept + tail;
            pos = int(head.size() + fitted.kept.size());
        }
        if (fitted.cut) tellCut();
        return Gbk::length(input) <= maxBytes_ ? Acceptable : Invalid;
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == edit_ && event->type() == QEvent::FocusOut) full_ = false;
        return false;
    }

private:
    void tellCut() const {
        QApplication::beep();
        QToolTip::showText(edit_->mapToGlobal(QPoint(0, edit_->height())), gbkCutNotice(maxBytes_),
                           edit_);
    }

    QLineEdit* edit_;
    int maxBytes_;
    QString before_;
    mutable bool full_ = false;
};

constexpr int kUnlimited = 32767;  // QLineEdit's own default maximum

}  // namespace

QString gbkCutNotice(int maxBytes) {
    return QStringLiteral("此处最多可输入 %1 个字节（一个汉字占 2 个字节），超出的文字没有输入。")
        .arg(maxBytes);
}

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
