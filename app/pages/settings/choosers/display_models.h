#pragma once
// The auto-lock delay chooser: seven delays, the current one ticked; a choice is stored and
// applied to the idle lock at once. An application-wide setting, not a wallet's.

#include "pages/settings/choosers/chooser_base.h"

#include <QVariantList>

class DisplayComponentModel : public SettingsChooserModel
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Created by its view")
    // One entry a delay: {seconds, label, selected}.
    Q_PROPERTY(QVariantList rows READ rows NOTIFY changed)

public:
    Q_INVOKABLE explicit DisplayComponentModel(QObject *parent = nullptr) : SettingsChooserModel(parent) {}

    static const QList<int> &lockDelays();
    QVariantList rows() const;
    // A row's tap: stores the delay, notifies, and restarts (or, for 0, stops) the idle timer.
    Q_INVOKABLE void choose(int seconds);

protected:
    bool hasSearch() const override { return false; }
};

class DisplayDialogModel : public CorvaneFrameModel
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Created by its view")
    Q_PROPERTY(DisplayComponentModel *displayComponentModel READ displayComponentModel NOTIFY embeddedChanged)

public:
    Q_INVOKABLE explicit DisplayDialogModel(QObject *parent = nullptr) : CorvaneFrameModel(parent) {}
    DisplayComponentModel *displayComponentModel() const { return inner<DisplayComponentModel>(); }

protected:
    CorvaneModel *createInner(QObject *context) override { return createModel<DisplayComponentModel>(context, this); }
};

class DisplayPageModel : public CorvaneFrameModel
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Created by its view")
    Q_PROPERTY(DisplayComponentModel *displayComponentModel READ displayComponentModel NOTIFY embeddedChanged)

public:
    Q_INVOKABLE explicit DisplayPageModel(QObject *parent = nullptr) : CorvaneFrameModel(parent) {}
    DisplayComponentModel *displayComponentModel() const { return inner<DisplayComponentModel>(); }

protected:
    CorvaneModel *createInner(QObject *context) override { return createModel<DisplayComponentModel>(context, this); }
};
