#pragma once
// The swap logic the phone screen shows: the assets, the quotes of the available providers for the
// typed amount, the best of them refreshed every 30 seconds, the figures derived from it, the
// exchange of input and output, the receiving address and the road from the swap button to the
// swap (password, or unlock first). Every quote is kept with what it was asked for, so a swap
// only ever executes a quote for the amount, assets and destination on screen.

#include "backend/schema/structs/account_struct.h"
#include "backend/schema/structs/chain_data_struct.h"
#include "backend/schema/structs/swap_quote_struct.h"
#include "backend/schema/structs/swap_result_struct.h"
#include "corvane/model/corvane_model.h"
#include "corvane/model/text_controller.h"
#include "corvane/timer/corvane_timer.h"
#include "custom_code/actions/swap_service.h"

#include <QCoro/QCoroQmlTask>
#include <QCoro/QCoroTask>
#include <QPointer>

#include <optional>

class CVAppState;

// What the route hands the page.
struct SwapRouteParams
{
    std::optional<QString> otherAddress;
    std::optional<QString> tokenAmount; // decimal text
    std::optional<Chains> fromToken;
    std::optional<Chains> toToken;
};

class SwapModel : public CorvaneModel
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Created by the swap page")
    Q_PROPERTY(bool loadingQuote READ loadingQuote NOTIFY changed)
    Q_PROPERTY(bool swapping READ swapping NOTIFY changed)
    Q_PROPERTY(CVTextController *tokenAmountTextController READ tokenAmountTextController CONSTANT)
    Q_PROPERTY(CorvaneTimerController *timerController READ timerController CONSTANT)

public:
    Q_INVOKABLE explicit SwapModel(QObject *parent = nullptr);

    static constexpr int kCountdownMs = 30000;
    static constexpr int kRestartPauseMs = 500;
    static constexpr int kTypingDebounceMs = 500;
    // Trades worth at least this many USDC carry the affiliate fee.
    static constexpr double kAffiliateUsdc = 50;

    // The assets the page opens with: the route's, else the wallet's default, else CACAO and RUNE.
    // A default the backend does not offer gives way to the first offered chain other than the
    // other asset, so that the page never opens without its assets.
    static ChainDataStructPtr offeredOr(Chains preferred, const ChainDataStructPtr &other,
                                        const QList<ChainDataStructPtr> &chains);
    static ChainDataStructPtr defaultInput(const CVAppState &state, std::optional<Chains> routeFrom);
    static ChainDataStructPtr defaultOutput(const CVAppState &state, const ChainDataStructPtr &input,
                                            std::optional<Chains> routeTo);
    // The highest output among the error-free quotes; of equal outputs the one received later.
    static SwapQuoteStructPtr bestQuote(const QList<SwapQuoteStructPtr> &quotes);
    // Whether the trade is worth at least 50 in USDC; false when its worth is not known (no USDC
    // record, a price of 0 for the input or for USDC, a figure that is no number).
    static bool affiliateFor(const ChainDataStruct &input, double amount, const QList<ChainDataStructPtr> &chains);
    // The badge over the better of the Maya and THORChain tabs: the provider and the percentage
    // (2 decimals); none unless both offered a quote and one is strictly higher.
    struct Badge
    {
        SwapProviders provider;
        double percent;
    };
    static std::optional<Badge> badgeFor(const QList<SwapQuoteStructPtr> &quotes);

    // The figures derived from the shown quote, unrounded unless said.
    struct Figures
    {
        double amountOut = 0;
        double outputFiat = 0; // amountOut at the output's price
        double inputFiat = 0;  // the typed amount at the input's price
        double rate = 0;       // output units one input unit buys by the quote, 5 decimals; 0 without one
        std::optional<double> totalFeesFiat; // none when the fees cannot be priced
        QString fiatSymbol;    // the wallet's currency ("$" for USD)
        double slippage = 0;   // input units, 5 decimals
        double outboundFee = 0; // output units, 5 decimals
        double affiliateFee = 0; // output units, 5 decimals
        // A pool sale's network fee as its quote priced it ("0.000123 ETH", rounded up); empty when
        // the quote names none. It counts in the total.
        QString networkFee;
        // The fees panel: quotes held, a quote naming an asset (not Uniswap) and a valid amount.
        bool showFees = false;
    };
    Figures figures() const;

    // Once, after the first frame.
    QCoro::Task<> start(SwapRouteParams params);
    // Asks the providers for the typed amount; the answer applies only when no later request
    // was started meanwhile. True when it applied with at least one quote.
    QCoro::Task<bool> updateQuote();
    // The user changed the amount: a quote 500 ms after the last change.
    Q_INVOKABLE void amountEdited();
    Q_INVOKABLE void selectProvider(SwapProviders provider);
    // The input picker: offered assets with an available provider. The output picker: those that
    // share an available provider with the input.
    QList<ChainDataStructPtr> inputChoices() const;
    QList<ChainDataStructPtr> outputChoices() const;
    // The pickers' choices, after they closed; an output picker closed without a choice passes none.
    QCoro::Task<> chooseInput(ChainDataStructPtr choice);
    QCoro::Task<> chooseOutput(ChainDataStructPtr choice);
    QCoro::Task<> setOtherAddress(QString address);
    QCoro::Task<> exchange();
    // 20 %, 50 % or 100 % of the input balance.
    QCoro::Task<> applyShare(double share);
    Q_INVOKABLE QCoro::QmlTask swap();
    QCoro::Task<> runSwap();

    bool loadingQuote() const { return m_loadingQuote; }
    bool swapping() const { return m_swapping; }
    CVTextController *tokenAmountTextController() const { return m_amountText; }
    CorvaneTimerController *timerController() const { return m_timer; }

    ChainDataStructPtr fromChain() const { return m_fromChain; }
    ChainDataStructPtr toChain() const { return m_toChain; }
    AccountStructPtr fromAccount() const { return m_fromAccount; }
    AccountStructPtr toAccount() const { return m_toAccount; }
    const QList<SwapQuoteStructPtr> &quotes() const { return m_quotes; }
    SwapQuoteStructPtr selectedQuote() const { return m_selectedQuote; }
    std::optional<QString> otherAddress() const { return m_otherAddress; }
    const QString &mnemonic() const { return m_mnemonic; }
    const QString &keystoreMnemonic() const { return m_keystoreMnemonic; }
    std::optional<bool> passwordVerified() const { return m_passwordVerified; }
    std::optional<SwapResultStruct> swapResult() const { return m_swapResult; }
    // The destination the shown quote was asked for.
    std::optional<QString> quotedDestination() const { return m_quoted.destination; }
    bool hasTab(SwapProviders provider) const;
    // Set when both assets are chosen but no provider can quote them: none has its host configured
    // ("No swap provider is configured"), or none available for both (halted): no quote is asked
    // for, and the page says why.
    QString noProviderText() const;
    // Whether a provider that could quote the pair (the shared available ones, else any) has its
    // host in the deployment.
    bool providerConfigured() const;
    std::optional<Badge> badge() const { return badgeFor(m_quotes); }
    // Why the last request gave no quote (the provider's refusal or the failure); empty once the
    // next request starts.
    const QString &quoteProblem() const { return m_quoteProblem; }
    // "The amount must be at least <minimum> <abbreviation>" when the last request was refused as
    // below the network's minimum; "" otherwise (and once the next request starts).
    QString amountMinimumText(const QString &abbreviation) const;
    // Why the input's funds are not offered now (a swap of them runs, or the balances it changed
    // are being read again); "" when they are free.
    QString heldReason() const;
    // "Not enough ETH to pay the network fee" (the fee asset's name) when the unlocked balances
    // cannot pay the shown quote's network fee beside an amount the balance holds: an asset that
    // pays its own fee needs the amount plus the fee (something left over where the quote names
    // no fee), a token whose fee another asset pays needs that fee in it. "" otherwise.
    QString networkFeeShortText() const;
    // After an unlock from the page: the quote shown (or its failure) was asked while locked,
    // for the default destination; it is asked again for the own one.
    QCoro::Task<> requoteAfterUnlock();
    QString amountText() const { return m_amountText->text(); }
    // The amount as the page puts it into the field (no debounce).
    void setAmountText(const QString &text) { m_amountText->setText(text); }
    // The page went under another page (false) or came back (true). A page out of sight stops its
    // count-down and asks for nothing; back in sight it asks again for what it shows.
    Q_INVOKABLE void setPageVisible(bool visible);
    bool pageVisible() const { return !m_pageHidden; }

    void initState(QObject *context) override;
    void dispose() override;

protected:
    // Hooks for the desktop model. The desktop leaves the page for its own home after a swap.
    virtual bool desktopLayout() const { return false; }
    // The road of a locked wallet (or no wallet) before the swap; true when the swap may go on.
    virtual QCoro::Task<bool> lockedRoad();
    // The phrase that goes with a quote fetched inside the confirmed swap; none on the phone.
    virtual std::optional<QString> swapQuotePhrase() const { return std::nullopt; }
    // updateQuote with an optional phrase for the provider.
    QCoro::Task<bool> fetchQuote(std::optional<QString> phrase);
    // Drops a receiving address that is not one of the output chain (after an exchange).
    static QCoro::Task<> revalidateOtherAddress(QPointer<SwapModel> self);
    // The balance of the wallet's account on the chain; a failed read keeps the last one.
    static QCoro::Task<> refreshBalanceOf(ChainDataStruct chain);
    // Reads the input account again when it holds no exact balance, so a shortcut weighs what the
    // chain holds (until a read succeeds, no more than the figure shown).
    QCoro::Task<> readInputIfInexact();
    // The unlock sheet; the phrase it hands over is held for the swap. True when the sheet
    // unlocked and handed over a phrase in this call.
    static QCoro::Task<bool> openUnlockSheet(QPointer<SwapModel> self);
    void dropStalePhrase();
    // The input asset's decimals (-1 when its factor is no power of ten).
    int assetDecimals() const;
    // `share` (0.2, 0.5, 1) of the input balance as exact decimal text, cut toward zero at
    // `decimals`: never above the balance.
    QString shareText(double share, int decimals) const;
    void holdPhraseOfCurrentWallet();

    struct QuoteContext
    {
        QString amount;
        std::optional<Chains> from, to;
        std::optional<QString> destination;
        qint64 atMs = 0;
        // The affiliate fee the quote was asked with: the swap accepts exactly that memo.
        std::optional<bool> affiliate;
        // Asked while the wallet was locked: such a quote is only shown, never swapped.
        bool locked = false;
    };

    CVAppState *state() const;
    void loadAccounts();
    // The account the input is sold from: the page's, or the wallet's while it is locked.
    AccountStructPtr sellingAccount() const;
    // The destination a quote is asked for: the receiving address, else the own account's.
    std::optional<QString> destination() const;
    // Whether the shown quote may be executed now: asked for these assets, this amount and this
    // destination, less than 30 s ago, not expired and not already tried.
    bool quoteFitsSwap() const;
    void restartCountdown();
    static QCoro::Task<> restartCountdownAfterPause(QPointer<SwapModel> self);
    static QCoro::Task<> quoteAndRestart(QPointer<SwapModel> self, bool pause);
    static QCoro::Task<> countdownEnded(QPointer<SwapModel> self);
    // The password road; true when a phrase is held afterwards.
    static QCoro::Task<bool> askPassword(QPointer<SwapModel> self);
    // The locked road: unlock, balances, balance check, fresh quote; true when the swap may go on.
    static QCoro::Task<bool> unlockAndRequote(QPointer<SwapModel> self);
    static QCoro::Task<> execute(QPointer<SwapModel> self);
    static void showError(const QString &title, const QString &text, int seconds);
    static void showNotice(const QString &title, const QString &text, int seconds);

    ChainDataStructPtr m_fromChain;
    ChainDataStructPtr m_toChain;
    QList<SwapQuoteStructPtr> m_quotes;
    AccountStructPtr m_fromAccount;
    AccountStructPtr m_toAccount;
    std::optional<QString> m_otherAddress;
    QString m_mnemonic;
    QString m_keystoreMnemonic;
    // The keystore of the wallet the held phrase belongs to.
    QString m_mnemonicKeystore;
    bool m_loadingQuote = false;
    bool m_swapping = false;
    SwapQuoteStructPtr m_selectedQuote;
    // The quote on screen when Swap was pressed: only it is executed by that press.
    SwapQuoteStructPtr m_seenQuote;
    std::optional<bool> m_passwordVerified;
    std::optional<SwapResultStruct> m_swapResult;
    QuoteContext m_quoted;
    QString m_quoteProblem;
    // The network's minimum behind m_quoteProblem, in the input's units.
    QString m_minimumAmount;
    // A quote a failed swap used is not tried again.
    bool m_quoteSpent = false;
    bool m_pageHidden = false;
    // The latest request was made while the wallet was locked.
    bool m_askedLocked = false;
    pelko::services::RequestSequence m_requests;
    CVTextController *m_amountText;
    CorvaneTimerController *m_timer;
};
