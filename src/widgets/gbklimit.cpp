#include "widgets/gbklimit.h"

#include <QLineEdit>
#include <QValidator>

#include "core/gbk.h"

namespace {

class GbkLengthValidator : public QValidator {
public:
    GbkLengthValidator(int maxBytes, QObject* parent) : QValidator(parent), maxBytes_(maxBytes) {}

    State validate(QString& input, int&) const override {
        return Gbk::length(input) <= maxBytes_ ? Acceptable : Invalid;
    }

private:
    int maxBytes_;
};

constexpr int kUnlimited = 32767;  // QLineEdit's own default maximum

}  // namespace

void limitToGbkBytes(QLineEdit* edit, int maxBytes) {
    edit->setMaxLength(maxBytes);
    edit->setValidator(new GbkLengthValidator(maxBytes, edit));
}

void applyGbkLimits(QWidget* screen) {
    for (QLineEdit* edit : screen->findChildren<QLineEdit*>())
        if (edit->maxLength() < kUnlimited && !edit->validator())
            limitToGbkBytes(edit, edit->maxLength());
}
