#pragma once
// The default input or output asset chooser: every offered asset (hidden ones too), searched by
// abbreviation and name, the wallet's choice ticked (Bitcoin when unset); a choice changes the
// current wallet's settings and runs the save rule.

#include "pages/settings/choosers/chooser_base.h"

#include "backend/schema/enums/enums.h"

#include <QVariantList>

#include <optional>

class CVAppState;

// The abbreviation of the wallet's default input or output asset (Bitcoin when unset) among the
// offered assets; empty when that asset is no longer offered.
QString defaultCryptoAbbreviation(const CVAppState *state, bool isInput);

class DefaultCryptoComponentModel : public SettingsChooserModel
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Created by its view")
    Q_PROPERTY(bool isInput READ isInput WRITE setIsInput NOTIFY changed)
    Q_PROPERTY(QString title READ title NOTIFY changed)
    // One entry an offered asset, in the offered order: {key, chain (handle), selected, shown}.
    Q_PROPERTY(QVariantList rows READ rows NOTIFY changed)

public:
    Q_INVOKABLE explicit DefaultCryptoComponentModel(QObject *parent = nullptr) : SettingsChooserModel(parent) {}

    bool isInput() const { return m_isInput; }
    void setIsInput(bool v);
    QString title() const;
    QVariantList rows() const;
    // A row's tap, by the asset's chain id name: it becomes the wallet's default, then the save rule
    // runs. An asset no longer offered is ignored.
    Q_INVOKABLE void choose(const QString &key);

private:
    std::optional<Chains> chosen() const;
    bool m_isInput = true;
};

class DefaultCryptoDialogModel : public CorvaneFrameModel
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Created by its view")
    Q_PROPERTY(DefaultCryptoComponentModel *defaultCryptoComponentModel READ defaultCryptoComponentModel NOTIFY embeddedChanged)

public:
    Q_INVOKABLE explicit DefaultCryptoDialogModel(QObject *parent = nullptr) : CorvaneFrameModel(parent) {}
    DefaultCryptoComponentModel *defaultCryptoComponentModel() const { return inner<DefaultCryptoComponentModel>(); }

protected:
    CorvaneModel *createInner(QObject *context) override { return createModel<DefaultCryptoComponentModel>(context, this); }
};

class DefaultCryptoPageModel : public CorvaneFrameModel
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Created by its view")
    Q_PROPERTY(DefaultCryptoComponentModel *defaultCryptoComponentModel READ defaultCryptoComponentModel NOTIFY embeddedChanged)

public:
    Q_INVOKABLE explicit DefaultCryptoPageModel(QObject *parent = nullptr) : CorvaneFrameModel(parent) {}
    DefaultCryptoComponentModel *defaultCryptoComponentModel() const { return inner<DefaultCryptoComponentModel>(); }

protected:
    CorvaneModel *createInner(QObject *context) override { return createModel<DefaultCryptoComponentModel>(context, this); }
};
