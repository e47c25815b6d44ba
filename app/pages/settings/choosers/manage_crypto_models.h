#pragma once
// The shown-assets chooser: every offered asset with a switch; an asset switched off leaves the
// homes' lists. With a wallet the whole list travels in its settings and is saved by the save rule;
// without one only the in-memory list changes.

#include "pages/settings/choosers/chooser_base.h"

#include "backend/schema/structs/chain_data_struct.h"

#include <QVariantList>

class ManageCryptoComponentModel : public SettingsChooserModel
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Created by its view")
    // One entry an offered asset, in the offered order: {key, index, chain (handle), shown}.
    Q_PROPERTY(QVariantList rows READ rows NOTIFY changed)

public:
    Q_INVOKABLE explicit ManageCryptoComponentModel(QObject *parent = nullptr) : SettingsChooserModel(parent) {}
    QVariantList rows() const;
};

// One asset's row. Its switch takes the asset's flag once, when the row is created, and keeps its
// own value afterwards.
class ManageCryptoRowModel : public CorvaneModel
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Created by its view")
    Q_PROPERTY(bool switchValue READ switchValue NOTIFY changed)

public:
    Q_INVOKABLE explicit ManageCryptoRowModel(QObject *parent = nullptr) : CorvaneModel(parent) {}

    bool switchValue() const { return m_switchValue; }
    // The row's asset; the first call also sets the switch (on unless the asset is hidden).
    Q_INVOKABLE void setChain(const QVariant &chain);
    Q_INVOKABLE QString abbreviationText() const;
    Q_INVOKABLE QString nameText() const;
    // The switch changed: the asset's flag in the offered list, found by its chain id now (the list
    // may have been reloaded since the row was made), then the wallet's settings and the save rule.
    Q_INVOKABLE void toggle(bool value);

private:
    ChainDataStructPtr m_chain;
    bool m_switchValue = true;
    bool m_hasChain = false;
};

// The page that holds the chooser (the desktop shows the chooser itself in a dialog).
class ManageCryptoModel : public CorvaneFrameModel
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Created by its view")
    Q_PROPERTY(ManageCryptoComponentModel *manageCryptoComponentModel READ manageCryptoComponentModel NOTIFY embeddedChanged)

public:
    Q_INVOKABLE explicit ManageCryptoModel(QObject *parent = nullptr) : CorvaneFrameModel(parent) {}
    ManageCryptoComponentModel *manageCryptoComponentModel() const { return inner<ManageCryptoComponentModel>(); }

protected:
    CorvaneModel *createInner(QObject *context) override { return createModel<ManageCryptoComponentModel>(context, this); }
};
