#pragma once
// The phone send flow's second page: the recipient form, then the recovery phrase (the password
// dialog while unlocked, the unlock sheet while locked), the swap offer when a freshly unlocked
// wallet cannot fund the payment, the confirmation sheet and the result.

#include "backend/schema/structs/account_struct.h"
#include "backend/schema/structs/chain_data_struct.h"
#include "backend/schema/structs/contact_struct.h"
#include "corvane/model/corvane_model.h"
#include "pages/send/entry/enter_recipient_model.h"

#include <QCoro/QCoroQmlTask>
#include <QCoro/QCoroTask>
#include <QPointer>
#include <QVariant>

#include <optional>

class CVAppState;

class SelectDestinationModel : public CorvaneModel
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Created by SelectDestinationWidget")
    Q_PROPERTY(bool hasAccount READ hasAccount NOTIFY changed)
    Q_PROPERTY(QString buttonText READ buttonText NOTIFY changed)
    Q_PROPERTY(int pageTopMargin READ pageTopMargin NOTIFY changed)
    Q_PROPERTY(EnterRecipientModel *enterRecipientModel READ enterRecipientModel NOTIFY changed)

public:
    Q_INVOKABLE explicit SelectDestinationModel(QObject *parent = nullptr);

    static inline const QString kPasswordDescription = QStringLiteral("Enter your password to proceed with the transaction.");

    // The route's amount, address, initialContact and initialMemo (decoded values).
    Q_INVOKABLE void setRouteParams(const QVariantMap &params);

    // The send action, given what the recipient form hands on.
    QCoro::Task<> send(QString address, ContactStructPtr contact, std::optional<QString> memo);

    EnterRecipientModel *enterRecipientModel() const { return m_enterRecipient; }
    bool hasAccount() const { return bool(sendingAccount()); }
    QString buttonText() const;
    int pageTopMargin() const;
    // Coin units, decimal text.
    std::optional<QString> amount() const { return m_amount; }
    QString initialAddress() const { return m_address; }
    ContactStructPtr initialContact() const { return m_initialContact; }
    QString initialMemo() const { return m_initialMemo; }
    ChainDataStructPtr chain() const;
    AccountStructPtr sendingAccount() const;
    // Whether this page holds a phrase now (tests: it is gone once the page closes).
    bool holdsPhrase() const { return !m_mnemonic.isEmpty(); }

    void initState(QObject *context) override;
    void dispose() override;

private:
    static QCoro::Task<> sendRoad(QPointer<SelectDestinationModel> self, QString address, ContactStructPtr contact,
                                  std::optional<QString> memo);
    // The phrase through the password dialog; false when there is none to go on with.
    static QCoro::Task<bool> phraseByPassword(QPointer<SelectDestinationModel> self);
    // The phrase through the unlock sheet, then the fresh balances; false to stop here.
    static QCoro::Task<bool> phraseByUnlocking(QPointer<SelectDestinationModel> self, QString address);
    void wipePhrases();
    // Hands the recipient form the route's values and the button and balance check of the lock state.
    void pushToForm();
    CVAppState *state() const;

    std::optional<QString> m_amount;
    QString m_address;
    ContactStructPtr m_initialContact;
    QString m_initialMemo;
    ChainDataStructPtr m_chain; // the selected chain when the page opened
    EnterRecipientModel *m_enterRecipient = nullptr;
    QString m_mnemonic;
};
