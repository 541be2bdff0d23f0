#pragma once

#include <QValidator>

#include "widgets/gbklimit.h"

// An edit box whose letters are kept in capitals as they are typed or pasted
// (call numbers, standard numbers); control characters do not get in.
class UpperCaseValidator : public QValidator {
    Q_OBJECT
public:
    using QValidator::QValidator;
    State validate(QString& input, int&) const override {
        input = withoutControlCharacters(input).toUpper();
        return Acceptable;
    }
};
