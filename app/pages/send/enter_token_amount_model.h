#pragma once
// The phone send flow's first page: the amount of the selected asset, handed on to the
// recipient page with whatever address, contact and memo the opener gave.

#include "backend/schema/structs/account_struct.h"
#include "backend/schema/structs/chain_data_struct.h"
#include "backend/schema/structs/contact_struct.h"
#include "corvane/model/corvane_model.h"
#include "corvane/nav/router.h"
#include "pages/send/entry/enter_amount_model.h"

#include <QCoro/QCoroTask>
#include <QVariant>

class EnterTokenAmountModel : public CorvaneModel
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Created by EnterTokenAmountWidget")
    Q_PROPERTY(EnterAmountModel *enterAmountModel READ enterAmountModel NOTIFY changed)
    // What the amount entry's view hands its model (it pushes its own properties).
    Q_PROPERTY(QVariant chain READ chainHandle NOTIFY changed)
    Q_PROPERTY(QVariant account READ accountHandle NOTIFY changed)
    Q_PROPERTY(bool checkBalance READ checkBalance NOTIFY changed)

public:
    Q_INVOKABLE explicit EnterTokenAmountModel(QObject *parent = nullptr) : CorvaneModel(parent) {}

    // The route's initialAddress, initialContact and initialMemo (decoded values).
    Q_INVOKABLE void setRouteParams(const QVariantMap &params);

    // What "Continue" pushes for `amount` (coin units, decimal text): the route
    // "SelectDestination" with these parameters.
    RouteParams destinationParams(const QString &amount) const;
    // Pushes the recipient page; this page stays below it.
    QCoro::Task<> continueWith(QString amount);

    // The sending account while the wallet is unlocked, none while it is locked.
    AccountStructPtr shownAccount() const;
    EnterAmountModel *enterAmountModel() const { return m_enterAmount; }
    QVariant chainHandle() const;
    QVariant accountHandle() const;
    bool checkBalance() const;

    void initState(QObject *context) override;
    void dispose() override;

private:
    // Hands the amount entry the selected chain, the account and the balance check as they are now.
    void pushToEntry();

    EnterAmountModel *m_enterAmount = nullptr;
    AccountStructPtr m_pushedAccount;
    QString m_initialAddress;
    ContactStructPtr m_initialContact;
    QString m_initialMemo;
};
