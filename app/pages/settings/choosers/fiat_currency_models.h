#pragma once
// The fiat currency chooser: the built-in currencies, searched word by word, the wallet's currency
// ticked (USD when unset); a choice changes the current wallet's settings and runs the save rule.
// Prices follow at the next price load. Also the read-only currency page no screen opens.

#include "pages/settings/choosers/chooser_base.h"

#include <QVariantList>

class SetCurrencyFiatComponentModel : public SettingsChooserModel
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Created by its view")
    // One entry a currency, in the built-in order: {index, abbreviation, name, flagCode, selected,
    // shown}.
    Q_PROPERTY(QVariantList rows READ rows NOTIFY changed)

public:
    Q_INVOKABLE explicit SetCurrencyFiatComponentModel(QObject *parent = nullptr) : SettingsChooserModel(parent) {}

    QVariantList rows() const;
    // A row's tap: the currency at `index` of the built-in list becomes the wallet's, then the save
    // rule runs.
    Q_INVOKABLE void choose(int index);
};

class SetCurrencyFiatDialogModel : public CorvaneFrameModel
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Created by its view")
    Q_PROPERTY(SetCurrencyFiatComponentModel *setCurrencyFiatComponentModel READ setCurrencyFiatComponentModel NOTIFY embeddedChanged)

public:
    Q_INVOKABLE explicit SetCurrencyFiatDialogModel(QObject *parent = nullptr) : CorvaneFrameModel(parent) {}
    SetCurrencyFiatComponentModel *setCurrencyFiatComponentModel() const { return inner<SetCurrencyFiatComponentModel>(); }

protected:
    CorvaneModel *createInner(QObject *context) override { return createModel<SetCurrencyFiatComponentModel>(context, this); }
};

class SetCurrencyFiatPageModel : public CorvaneFrameModel
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Created by its view")
    Q_PROPERTY(SetCurrencyFiatComponentModel *setCurrencyFiatComponentModel READ setCurrencyFiatComponentModel NOTIFY embeddedChanged)

public:
    Q_INVOKABLE explicit SetCurrencyFiatPageModel(QObject *parent = nullptr) : CorvaneFrameModel(parent) {}
    SetCurrencyFiatComponentModel *setCurrencyFiatComponentModel() const { return inner<SetCurrencyFiatComponentModel>(); }

protected:
    CorvaneModel *createInner(QObject *context) override { return createModel<SetCurrencyFiatComponentModel>(context, this); }
};

// The read-only list of the declared page: every currency, none ticked; its search filters nothing.
class SetCurrencyFiatOptionModel : public SettingsChooserModel
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Created by its view")
    Q_PROPERTY(QVariantList rows READ rows NOTIFY changed)

public:
    Q_INVOKABLE explicit SetCurrencyFiatOptionModel(QObject *parent = nullptr) : SettingsChooserModel(parent) {}
    QVariantList rows() const;
};

class SetCurrencyFiatMobileModel : public CorvaneFrameModel
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Created by its view")
    Q_PROPERTY(SetCurrencyFiatOptionModel *setCurrencyFiatOptionModel READ setCurrencyFiatOptionModel NOTIFY embeddedChanged)

public:
    Q_INVOKABLE explicit SetCurrencyFiatMobileModel(QObject *parent = nullptr) : CorvaneFrameModel(parent) {}
    SetCurrencyFiatOptionModel *setCurrencyFiatOptionModel() const { return inner<SetCurrencyFiatOptionModel>(); }

protected:
    CorvaneModel *createInner(QObject *context) override { return createModel<SetCurrencyFiatOptionModel>(context, this); }
};
