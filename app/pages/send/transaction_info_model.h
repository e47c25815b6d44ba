#pragma once
// The review and confirmation step of a payment: asset, sender, recipient, a live fee quote that
// is renewed every 25 seconds, the total, and Confirm, which sends. It never closes or navigates:
// the outcome goes to its opener's callbacks.

#include "backend/schema/structs/account_struct.h"
#include "backend/schema/structs/chain_data_struct.h"
#include "backend/schema/structs/contact_struct.h"
#include "backend/schema/structs/send_result_struct.h"
#include "corvane/components/header_models.h"
#include "corvane/model/corvane_model.h"
#include "corvane/timer/corvane_timer.h"

#include <QCoro/QCoroQmlTask>
#include <QCoro/QCoroTask>
#include <QPointer>
#include <QVariant>

#include <functional>
#include <optional>

class CVPending;
class CVAppState;

// What the opener hands the sheet. The phrase stays in C++: it never reaches QML.
struct TransactionInfoRequest
{
    std::function<QCoro::Task<>()> onBack;
    AccountStructPtr account;     // the sending account
    QString address;              // the recipient
    std::optional<ContactStruct> contact; // none shows "Unknown user"; an empty alias "-"
    ChainDataStructPtr chain;     // the asset sent
    QString amount;               // token units, decimal text
    // Once the payment went out; `pending` when it was broadcast but not confirmed within the wait.
    std::function<QCoro::Task<>(QString hash, bool pending)> onSuccess;
    int horizontalPadding = 16;
    QString mnemonic;
    std::optional<QString> memo;
    std::function<QCoro::Task<>(QString error)> onError;
};

class TransactionInfoModel : public CorvaneModel
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Created by TransactionInfoWidget or its opener")
    Q_PROPERTY(bool hasRequest READ hasRequest NOTIFY changed)
    Q_PROPERTY(bool isSending READ isSending NOTIFY changed)
    Q_PROPERTY(bool hasFee READ hasFee NOTIFY changed)
    Q_PROPERTY(bool notEnoughBalance READ notEnoughBalance NOTIFY changed)
    Q_PROPERTY(bool confirmEnabled READ confirmEnabled NOTIFY changed)
    Q_PROPERTY(int horizontalPadding READ horizontalPadding NOTIFY changed)
    Q_PROPERTY(int timerMilliseconds READ timerMilliseconds CONSTANT)
    Q_PROPERTY(QVariant chain READ chainHandle NOTIFY changed)
    Q_PROPERTY(QString assetText READ assetText NOTIFY changed)
    Q_PROPERTY(QString fromText READ fromText NOTIFY changed)
    Q_PROPERTY(QString contactText READ contactText NOTIFY changed)
    Q_PROPERTY(QString addressText READ addressText NOTIFY changed)
    Q_PROPERTY(bool hasMemo READ hasMemo NOTIFY changed)
    Q_PROPERTY(QString memoText READ memoText NOTIFY changed)
    Q_PROPERTY(QString amountWarning READ amountWarning NOTIFY changed)
    Q_PROPERTY(QString feeFailureText READ feeFailureText NOTIFY changed)
    Q_PROPERTY(QString feeAmountText READ feeAmountText NOTIFY changed)
    Q_PROPERTY(QString feeFiatText READ feeFiatText NOTIFY changed)
    Q_PROPERTY(QString totalText READ totalText NOTIFY changed)
    Q_PROPERTY(QString totalFiatText READ totalFiatText NOTIFY changed)
    Q_PROPERTY(QString plusFeeText READ plusFeeText NOTIFY changed)
    Q_PROPERTY(TopBarModel *topBarModel READ topBarModel NOTIFY changed)
    Q_PROPERTY(CorvaneTimerController *timerController READ timerController CONSTANT)

public:
    Q_INVOKABLE explicit TransactionInfoModel(QObject *parent = nullptr);

    static constexpr int kTimerMilliseconds = 25000;
    static inline const QString kShortTitle = QStringLiteral("Not enough balance");
    static inline const QString kShortText = QStringLiteral("Your account doesn't have enough balance for the amount plus fee");

    // Opens the sheet (not closed by a tap outside it, not draggable); the pending result ends
    // when the opener closes it.
    static CVPending *showSheet(TransactionInfoRequest request);

    // An opener that owns the model (the desktop send dialog) hands its request here before the
    // view's first frame; the sheet's view takes it by number instead.
    void setRequest(TransactionInfoRequest request);
    Q_INVOKABLE void takeRequest(int requestId);
    // The opening quote, once, after the view's first frame; then the count-down runs.
    Q_INVOKABLE void start();
    Q_INVOKABLE QCoro::QmlTask back();
    Q_INVOKABLE QCoro::QmlTask confirm();

    bool hasRequest() const { return m_hasRequest; }
    bool isSending() const { return m_isSending; }
    bool hasFee() const { return m_fee && !m_fee->isEmpty(); }
    bool notEnoughBalance() const { return m_notEnoughBalance; }
    bool confirmEnabled() const;
    int horizontalPadding() const { return m_request.horizontalPadding; }
    int timerMilliseconds() const { return kTimerMilliseconds; }
    QVariant chainHandle() const;
    QString assetText() const;
    QString fromText() const;
    QString contactText() const;
    QString addressText() const;
    // The memo as it is signed, whole.
    bool hasMemo() const { return m_request.memo && !m_request.memo->isEmpty(); }
    QString memoText() const { return m_request.memo.value_or(QString()); }
    // Why the amount moves nothing (0, or below one base unit of the asset); "" when it is sendable.
    QString amountWarning() const;
    // Why Confirm stays disabled when the opening quote found no fee: "Not enough ETH to pay the
    // network fee" (the fee token's abbreviation) when nothing of the fee token is left once the
    // amount is paid, else the quote's own failure; "" while a fee is shown or still asked.
    QString feeFailureText() const;
    // The fee (8 decimals, written with 10), a blank and the fee token's abbreviation.
    QString feeAmountText() const;
    QString feeFiatText() const;
    // The amount as it is signed, in all its digits (never rounded), and the abbreviation.
    QString totalText() const;
    QString totalFiatText() const;
    QString plusFeeText() const;
    TopBarModel *topBarModel() const { return m_topBar; }
    CorvaneTimerController *timerController() const { return m_timer; }

    // The fee as shown: rounded to 8 decimals, written with 10 ("0.0000210000"), or "< 0.00000001"
    // for a fee above 0 that rounds to 0; empty for a text that is no finite number.
    static QString feeText(const QString &fee);
    // The asset in which the fee is paid: the chain's fee token when it names one, else itself.
    static ChainDataStructPtr feeToken(const ChainDataStruct &chain, const QList<ChainDataStructPtr> &chains);
    // Whether the wallet is short for amount and fee, each against the balance of its own token.
    static bool isShort(const CVAppState &state, const AccountStruct &account, const ChainDataStruct &chain,
                        const QString &amount, const QString &fee);

    // The last fee quoted (fee-token units), the opening one and the latest re-quote.
    std::optional<QString> fee() const { return m_fee; }
    std::optional<QString> initialFee() const { return m_initialFee; }
    std::optional<QString> refreshedFee() const { return m_refreshedFee; }
    std::optional<SendResultStruct> sendResult() const { return m_sendResult; }

    void initState(QObject *context) override;
    void dispose() override;

private:
    // One quote of the payment's fee; none when it failed or is no number, with the failure's
    // text in `failure`.
    static QCoro::Task<std::optional<QString>> quote(QPointer<TransactionInfoModel> self, QString *failure);
    static QCoro::Task<> openingQuote(QPointer<TransactionInfoModel> self);
    static QCoro::Task<> requote(QPointer<TransactionInfoModel> self);
    static QCoro::Task<> send(QPointer<TransactionInfoModel> self);
    // Applies a quote: the balance check, then the warning when short.
    void takeQuote(const QString &fee);
    // Whether the fee token's balance is used up once the amount is paid (nothing left for a fee).
    bool nothingLeftForFee() const;
    QString amountText() const;
    QString fiatCode() const;
    QString fiatSymbol() const;
    CVAppState *state() const;

    TransactionInfoRequest m_request;
    bool m_hasRequest = false;
    bool m_started = false;
    bool m_confirmed = false; // Confirm was pressed: the count-down and re-quotes are over
    bool m_sent = false;      // the payment went out: Confirm never sends it again
    std::optional<QString> m_fee;
    std::optional<QString> m_openingFailure; // the opening quote's failure text
    bool m_isSending = false;
    bool m_notEnoughBalance = false;
    std::optional<QString> m_initialFee;
    TopBarModel *m_topBar = nullptr;
    CorvaneTimerController *m_timer;
    std::optional<QString> m_refreshedFee;
    std::optional<SendResultStruct> m_sendResult;
};
