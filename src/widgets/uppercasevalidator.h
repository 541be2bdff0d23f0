#pragma once

#include <QValidator>

// An edit box whose letters are kept in capitals as they are typed or pasted
// (call numbers, standard numbers).
class UpperCaseValidator : public QValidator {
    Q_OBJECT
public:
    using QValidator::QValidator;
    State validate(QString& input, int&) const override {
        input = input.toUpper();
        return Acceptable;
    }
};
