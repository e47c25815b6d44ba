#pragma once
// What the phone swap page shows of its SwapModel: the texts, visibility and enablement of its
// cards, tabs, fees panel and button, and the sheets it opens (coin pickers, receiving address,
// details). The page creates one beside its model; every decision stays in the model.

#include "backend/schema/enums/enums.h"
#include "backend/schema/structs/account_struct.h"
#include "pages/swap/swap_model.h"

#include <QCoro/QCoroQmlTask>
#include <QCoro/QCoroTask>
#include <QObject>
#include <QPointer>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

namespace swapphone {
// The route's values as the page receives them (enum members by name).
SwapRouteParams routeParams(const QVariantMap &values);
// "Balance: 1234.5678 RUNE": what the input's account can spend (spendableAmount: cut toward zero at
// 5 decimals, as the 100 % share writes it), ungrouped. The desktop output's balance reads the same.
QString inputBalanceText(const AccountStruct *account, const ChainDataStruct &chain, const QString &abbreviation);
// "Balance: 1,234.567 RUNE": the output's balance grouped, cut toward zero at 3 decimals (never above
// what is held); "0" without account.
QString outputBalanceText(const AccountStruct *account, const ChainDataStruct &chain, const QString &abbreviation);
// "+ 2.0 %".
QString badgeText(double percent);
} // namespace swapphone

class SwapScreen : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(SwapModel *model READ model WRITE setModel NOTIFY modelChanged)
    Q_PROPERTY(int revision READ revision NOTIFY changed)
    Q_PROPERTY(bool ready READ ready NOTIFY changed)
    Q_PROPERTY(bool unlocked READ unlocked NOTIFY changed)
    Q_PROPERTY(bool hasWallet READ hasWallet NOTIFY changed)
    Q_PROPERTY(QVariant fromHandle READ fromHandle NOTIFY changed)
    Q_PROPERTY(QVariant toHandle READ toHandle NOTIFY changed)
    Q_PROPERTY(QString fromTitle READ fromTitle NOTIFY changed)
    Q_PROPERTY(QString toTitle READ toTitle NOTIFY changed)
    Q_PROPERTY(QString fromAbbreviation READ fromAbbreviation NOTIFY changed)
    Q_PROPERTY(QString toAbbreviation READ toAbbreviation NOTIFY changed)
    Q_PROPERTY(QString fromBalance READ fromBalance NOTIFY changed)
    Q_PROPERTY(QString toBalance READ toBalance NOTIFY changed)
    Q_PROPERTY(QString inputFiat READ inputFiat NOTIFY changed)
    Q_PROPERTY(QString outputAmount READ outputAmount NOTIFY changed)
    Q_PROPERTY(QString outputFiat READ outputFiat NOTIFY changed)
    // Why the last request gave no quote, under the output until the next request.
    Q_PROPERTY(QString quoteProblem READ quoteProblem NOTIFY changed)
    Q_PROPERTY(QString amountMinimum READ amountMinimum NOTIFY changed)
    Q_PROPERTY(QString rateText READ rateText NOTIFY changed)
    Q_PROPERTY(bool mayaTab READ mayaTab NOTIFY changed)
    Q_PROPERTY(bool thorTab READ thorTab NOTIFY changed)
    // 0 Maya, 1 THORChain raised; -1 neither (no quote, or a Uniswap one).
    Q_PROPERTY(int raisedTab READ raisedTab NOTIFY changed)
    // The tab the badge sits over (0 Maya, 1 THORChain), -1 for none.
    Q_PROPERTY(int badgeTab READ badgeTab NOTIFY changed)
    Q_PROPERTY(QString badgeText READ badgeText NOTIFY changed)
    Q_PROPERTY(bool showAddressRow READ showAddressRow NOTIFY changed)
    Q_PROPERTY(QString shortOtherAddress READ shortOtherAddress NOTIFY changed)
    Q_PROPERTY(bool showFees READ showFees NOTIFY changed)
    Q_PROPERTY(bool feesOpen READ feesOpen NOTIFY changed)
    Q_PROPERTY(bool showFeeLines READ showFeeLines NOTIFY changed)
    Q_PROPERTY(QString totalFees READ totalFees NOTIFY changed)
    Q_PROPERTY(QString slippageFees READ slippageFees NOTIFY changed)
    Q_PROPERTY(QString outboundFees READ outboundFees NOTIFY changed)
    Q_PROPERTY(QString affiliateFees READ affiliateFees NOTIFY changed)
    // The network fee a pool sale's quote priced; empty when it names none.
    Q_PROPERTY(QString networkFees READ networkFees NOTIFY changed)
    Q_PROPERTY(bool showDetails READ showDetails NOTIFY changed)
    Q_PROPERTY(QString warningText READ warningText NOTIFY changed)
    Q_PROPERTY(QString buttonText READ buttonText NOTIFY changed)
    Q_PROPERTY(bool buttonEnabled READ buttonEnabled NOTIFY changed)
    Q_PROPERTY(bool loadingQuote READ loadingQuote NOTIFY changed)
    Q_PROPERTY(bool swapping READ swapping NOTIFY changed)

public:
    explicit SwapScreen(QObject *parent = nullptr);

    SwapModel *model() const { return m_model; }
    void setModel(SwapModel *model);
    int revision() const { return m_revision; }

    bool ready() const;
    bool unlocked() const;
    bool hasWallet() const;
    QVariant fromHandle() const;
    QVariant toHandle() const;
    QString fromTitle() const;
    QString toTitle() const;
    QString fromAbbreviation() const;
    QString toAbbreviation() const;
    QString fromBalance() const;
    QString toBalance() const;
    QString inputFiat() const;
    QString outputAmount() const;
    QString outputFiat() const;
    QString quoteProblem() const;
    QString amountMinimum() const;
    QString rateText() const;
    bool mayaTab() const;
    bool thorTab() const;
    int raisedTab() const;
    int badgeTab() const;
    QString badgeText() const;
    bool showAddressRow() const;
    QString shortOtherAddress() const;
    bool showFees() const;
    bool feesOpen() const { return m_feesOpen; }
    bool showFeeLines() const;
    QString totalFees() const;
    QString slippageFees() const;
    QString outboundFees() const;
    QString affiliateFees() const;
    QString networkFees() const;
    bool showDetails() const;
    QString warningText() const;
    QString buttonText() const;
    bool buttonEnabled() const;
    bool loadingQuote() const;
    bool swapping() const;

    // After the first frame: the model's start with the route's values.
    Q_INVOKABLE QCoro::QmlTask start(const QVariantMap &routeValues);
    // The user changed the amount field (digits and points only reach here).
    Q_INVOKABLE void amountTyped(const QString &text);
    Q_INVOKABLE void selectTab(int tab);
    Q_INVOKABLE void toggleFees();
    Q_INVOKABLE QCoro::QmlTask pickInput();
    Q_INVOKABLE QCoro::QmlTask pickOutput();
    Q_INVOKABLE QCoro::QmlTask share(double share);
    Q_INVOKABLE QCoro::QmlTask exchange();
    Q_INVOKABLE QCoro::QmlTask editAddress();
    Q_INVOKABLE QCoro::QmlTask openDetails();
    Q_INVOKABLE QCoro::QmlTask swap();

    QCoro::Task<> pickInputTask();
    QCoro::Task<> pickOutputTask();
    QCoro::Task<> editAddressTask();
    QCoro::Task<> openDetailsTask();

signals:
    void modelChanged();
    void changed();

private:
    CVAppState *state() const;
    bool amountValid() const;
    bool balanceCoversAmount() const;
    std::optional<double> amount() const;
    AccountStructPtr inputAccountForForm() const;
    bool quoteNamesAsset() const;
    void bump();
    // The model's figures, computed once per refresh.
    const SwapModel::Figures &figures() const;
    static QCoro::Task<ChainDataStructPtr> pickCoin(QList<ChainDataStructPtr> chains);

    QPointer<SwapModel> m_model;
    QMetaObject::Connection m_modelConnection;
    int m_revision = 0;
    mutable std::optional<SwapModel::Figures> m_figures;
    bool m_feesOpen = false;
};
