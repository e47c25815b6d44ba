#pragma once
// The validator of every amount field: the shared rule of amounttext::acceptInput. An edit it
// refuses (a paste of "-1", "1e3" or "1.2.3", a typed letter) is undone whole by the field; a
// comma becomes the decimal point.

#include "corvane/custom_functions/amount_text.h"

#include <QValidator>
#include <QtQml/qqmlregistration.h>

class CVAmountValidator : public QValidator
{
    Q_OBJECT
    QML_ELEMENT

public:
    explicit CVAmountValidator(QObject *parent = nullptr) : QValidator(parent) {}

    State validate(QString &input, int &) const override
    {
        const auto accepted = amounttext::acceptInput(input);
        if (!accepted)
            return Invalid;
        input = *accepted;
        return Acceptable;
    }
};
