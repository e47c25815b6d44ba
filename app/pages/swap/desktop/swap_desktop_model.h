#pragma once
// The desktop swap page's model: the shared swap logic with the desktop's own waits (1500 ms of
// typing, 200 ms after an exchange), selectors in dialogs, the receiving address in a dialog, the
// connect element's callbacks around the count-down, and the wallets dialog or unlock sheet before
// a swap. Everything the page shows is read from here as ready texts.

#include "corvane/components/nav_models.h"
#include "pages/swap/swap_model.h"
#include "pages/wallets/entry/wallet_entry_models.h"

#include <QVariant>

// What the route "SwapDesktop" hands the page.
struct SwapDesktopRouteParams
{
    std::optional<Chains> asset;
    std::optional<Chains> toAsset;
    std::optional<QString> tokenAmount; // decimal text
    std::optional<QString> otherAddress;

    // From the page's decoded route parameters (enum values arrive as their names).
    static SwapDesktopRouteParams fromMap(const QVariantMap &params);
};

class SwapDesktopModel : public SwapModel
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Created by the desktop swap page")
    Q_PROPERTY(CVTextController *amountTextController READ tokenAmountTextController CONSTANT)
    Q_PROPERTY(SideMenuModel *sideMenuModel READ sideMenuModel NOTIFY embeddedChanged)
    Q_PROPERTY(ConnectOrWalletInfoModel *connectOrWalletInfoModel READ connectOrWalletInfoModel NOTIFY embeddedChanged)
    // Both assets set with their identities: the page shows more than its side menu.
    Q_PROPERTY(bool ready READ ready NOTIFY changed)
    Q_PROPERTY(bool isUnlocked READ isUnlocked NOTIFY changed)
    Q_PROPERTY(bool hasWallets READ hasWallets NOTIFY changed)
    Q_PROPERTY(QVariant fromChainHandle READ fromChainHandle NOTIFY changed)
    Q_PROPERTY(QVariant toChainHandle READ toChainHandle NOTIFY changed)
    Q_PROPERTY(QString fromLabel READ fromLabel NOTIFY changed)
    Q_PROPERTY(QString toLabel READ toLabel NOTIFY changed)
    Q_PROPERTY(QString fromSelectorText READ fromSelectorText NOTIFY changed)
    Q_PROPERTY(QString toSelectorText READ toSelectorText NOTIFY changed)
    Q_PROPERTY(QString fromBalanceText READ fromBalanceText NOTIFY changed)
    Q_PROPERTY(QString toBalanceText READ toBalanceText NOTIFY changed)
    Q_PROPERTY(QString inputFiatText READ inputFiatText NOTIFY changed)
    Q_PROPERTY(QString amountOutText READ amountOutText NOTIFY changed)
    Q_PROPERTY(QString outputFiatText READ outputFiatText NOTIFY changed)
    // Why the last request gave no quote, under the output until the next request.
    Q_PROPERTY(QString quoteProblemText READ quoteProblem NOTIFY changed)
    Q_PROPERTY(QString amountMinimumText READ amountMinimum NOTIFY changed)
    Q_PROPERTY(QString rateText READ rateText NOTIFY changed)
    Q_PROPERTY(bool showMayaTab READ showMayaTab NOTIFY changed)
    Q_PROPERTY(bool showThorTab READ showThorTab NOTIFY changed)
    // 0: neither tab raised; 1: MAYA; 2: THOR.
    Q_PROPERTY(int raisedTab READ raisedTab NOTIFY changed)
    // 0: no badge; 1: over MAYA; 2: over THOR.
    Q_PROPERTY(int badgeTab READ badgeTab NOTIFY changed)
    Q_PROPERTY(QString badgeText READ badgeText NOTIFY changed)
    Q_PROPERTY(bool showFees READ showFees NOTIFY changed)
    Q_PROPERTY(QString totalFeesText READ totalFeesText NOTIFY changed)
    Q_PROPERTY(QString slippageText READ slippageText NOTIFY changed)
    Q_PROPERTY(QString outboundText READ outboundText NOTIFY changed)
    Q_PROPERTY(QString affiliateText READ affiliateText NOTIFY changed)
    // The network fee a pool sale's quote priced; empty when it names none.
    Q_PROPERTY(QString networkFeeText READ networkFeeText NOTIFY changed)
    Q_PROPERTY(bool showDetails READ showDetails NOTIFY changed)
    Q_PROPERTY(bool showAddressRow READ showAddressRow NOTIFY changed)
    Q_PROPERTY(QString otherAddressText READ otherAddressText NOTIFY changed)
    Q_PROPERTY(bool warningVisible READ warningVisible NOTIFY changed)
    Q_PROPERTY(QString warningText READ warningText NOTIFY changed)
    Q_PROPERTY(QString swapCaption READ swapCaption NOTIFY changed)
    Q_PROPERTY(bool swapEnabled READ swapEnabled NOTIFY changed)

public:
    Q_INVOKABLE explicit SwapDesktopModel(QObject *parent = nullptr);

    static constexpr int kTypingDebounceMs = 1500;
    static constexpr int kExchangeWaitMs = 200;

    // The output the page opens with: the route's, else RUNE unless it is the input or not
    // offered, else the first offered chain other than the input.
    static ChainDataStructPtr defaultOutput(const CVAppState &state, const ChainDataStructPtr &input,
                                           std::optional<Chains> routeTo);

    void initState(QObject *context) override;
    void dispose() override;

    // Once, after the first frame.
    QCoro::Task<> start(SwapDesktopRouteParams params);
    Q_INVOKABLE void startWith(const QVariantMap &routeParams);
    // The user changed the amount: a fetch 1500 ms after the last change.
    Q_INVOKABLE void amountTyped(const QString &text);
    Q_INVOKABLE void selectTab(int tab);
    // The selectors' dialogs, and what a choice does once made (the dialog closed with it, or
    // with none).
    Q_INVOKABLE QCoro::QmlTask openInputSelector();
    Q_INVOKABLE QCoro::QmlTask openOutputSelector();
    QCoro::Task<> chooseInputAsset(ChainDataStructPtr choice);
    QCoro::Task<> chooseOutputAsset(ChainDataStructPtr choice);
    // Assets (and accounts while unlocked) change places; nothing else.
    void swapChains();
    // The exchange button.
    Q_INVOKABLE QCoro::QmlTask exchangeAssets();
    QCoro::Task<> exchangeTask();
    // "100%", "50%", "20%".
    Q_INVOKABLE QCoro::QmlTask share(double share);
    QCoro::Task<> shareTask(double share);
    // "Edit receiving address": the address dialog, then a fetch for the new address.
    Q_INVOKABLE QCoro::QmlTask editReceivingAddress();
    QCoro::Task<> receivingAddressChosen(std::optional<QString> address);
    Q_INVOKABLE QCoro::QmlTask viewDetails();

    // The connect element's callbacks: before its dialog or sheet, and after it closed and the
    // balances were refreshed (a quote asked while locked is then asked again).
    void connectStarted();
    void swapConnected();
    void connected();

    SideMenuModel *sideMenuModel() const { return m_sideMenu.data(); }
    ConnectOrWalletInfoModel *connectOrWalletInfoModel() const { return m_connect.data(); }

    bool ready() const;
    bool isUnlocked() const;
    bool hasWallets() const;
    QVariant fromChainHandle() const;
    QVariant toChainHandle() const;
    QString fromLabel() const;
    QString toLabel() const;
    QString fromSelectorText() const;
    QString toSelectorText() const;
    QString fromBalanceText() const;
    QString toBalanceText() const;
    QString inputFiatText() const;
    QString amountOutText() const;
    QString outputFiatText() const;
    QString rateText() const;
    bool showMayaTab() const { return hasTab(SwapProviders::Maya); }
    bool showThorTab() const { return hasTab(SwapProviders::Thor); }
    int raisedTab() const;
    int badgeTab() const;
    QString badgeText() const;
    bool showFees() const;
    QString totalFeesText() const;
    QString slippageText() const;
    QString outboundText() const;
    QString affiliateText() const;
    QString networkFeeText() const { return figures().networkFee; }
    bool showDetails() const;
    bool showAddressRow() const;
    QString otherAddressText() const;
    bool warningVisible() const;
    QString warningText() const;
    QString swapCaption() const;
    bool swapEnabled() const;

signals:
    void embeddedChanged();

protected:
    bool desktopLayout() const override { return true; }
    QCoro::Task<bool> lockedRoad() override;
    std::optional<QString> swapQuotePhrase() const override;

private:
    bool amountIsNumber() const;
    bool balanceCoversAmount() const;
    QString fromAbbreviation() const;
    QString amountMinimum() const { return amountMinimumText(fromAbbreviation()); }
    QString toAbbreviation() const;
    QString fiatText(double value) const;
    // A fetch that restarts the count-down at once when a quote came.
    static QCoro::Task<> fetchAndRestart(QPointer<SwapDesktopModel> self);

    QPointer<SideMenuModel> m_sideMenu;
    QPointer<ConnectOrWalletInfoModel> m_connect;
};
