#pragma once

#include "corvane/model/corvane_model.h"

#include <QCoro/QCoroQmlTask>
#include <QCoro/QCoroTask>
#include <QJSValue>
#include <QPointF>
#include <QPointer>

#include <functional>
#include <optional>

class CVPending;
class QQuickItem;

struct WalletActionsRequest
{
    // Runs after the disconnect confirmation and then the menu have closed, whether or not a
    // wallet was removed.
    std::function<QCoro::Task<>()> afterDisconnect;
};

// The current wallet's menu: "Download Keystore" and "Disconnect wallet".
class WalletActionsModel : public CorvaneModel
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Created by WalletActionsWidget")
    Q_PROPERTY(int hoveredOption READ hoveredOption NOTIFY changed)

public:
    Q_INVOKABLE explicit WalletActionsModel(QObject *parent = nullptr) : CorvaneModel(parent) {}

    // Opens the menu as a pop-up whose top-right corner is at `anchor` (scene coordinates, for
    // example the centre of the row's more button); the pending result ends when it closes.
    // `dimmed` false leaves the screen behind the pop-up undimmed.
    static CVPending *show(WalletActionsRequest request, QPointF anchor, bool dimmed = true);

    // -1 while the pointer is over neither row.
    int hoveredOption() const { return m_hoveredOption.value_or(-1); }
    Q_INVOKABLE void setHovered(int option, bool inside);

    Q_INVOKABLE void takeRequest(int requestId);
    Q_INVOKABLE QCoro::QmlTask downloadKeystore();
    // `afterDisconnect`: a QML opener's function, used when no C++ callback was given.
    Q_INVOKABLE QCoro::QmlTask disconnectWallet(const QJSValue &afterDisconnect = QJSValue());

private:
    QQuickItem *view() const;
    WalletActionsRequest m_request;
    std::optional<int> m_hoveredOption;
    bool m_busy = false;
};

// The disconnect confirmation (the phone sheet; the desktop dialog embeds it). Its road removes
// the current wallet all or nothing: every store it changes is put back when a step fails.
class DisconnectWalletAlertModel : public CorvaneModel
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Created by DisconnectWalletAlertWidget")

public:
    Q_INVOKABLE explicit DisconnectWalletAlertModel(QObject *parent = nullptr) : CorvaneModel(parent) {}

    static inline const QString kFailureTitle = QStringLiteral("Something went wrong");
    static inline const QString kFailureText = QStringLiteral("Could not delete wallet info. Contact support.");

    std::optional<bool> biometricDeleted() const { return m_biometricDeleted; }
    std::optional<bool> passwordDeleted() const { return m_passwordDeleted; }

    Q_INVOKABLE QCoro::QmlTask saveKeystore(QQuickItem *context);
    // The disconnect road; a second start while one runs does nothing.
    Q_INVOKABLE QCoro::QmlTask disconnectWallet(QQuickItem *context);
    Q_INVOKABLE void cancel(QQuickItem *context);

private:
    static QCoro::Task<> road(QPointer<DisconnectWalletAlertModel> self, QPointer<QQuickItem> context);
    std::optional<bool> m_biometricDeleted;
    std::optional<bool> m_passwordDeleted;
    bool m_busy = false;
};

// The desktop panel around the disconnect confirmation: it owns the confirmation's model, handed
// down to it, so the road's state lives and ends with the panel.
class DisconnectWalletDialogModel : public CorvaneFrameModel
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Created by DisconnectWalletDialogWidget")
    Q_PROPERTY(DisconnectWalletAlertModel *disconnectWalletAlertModel READ disconnectWalletAlertModel NOTIFY embeddedChanged)

public:
    Q_INVOKABLE explicit DisconnectWalletDialogModel(QObject *parent = nullptr) : CorvaneFrameModel(parent) {}
    DisconnectWalletAlertModel *disconnectWalletAlertModel() const { return inner<DisconnectWalletAlertModel>(); }

protected:
    CorvaneModel *createInner(QObject *context) override { return createModel<DisconnectWalletAlertModel>(context, this); }
};
