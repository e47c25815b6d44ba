// The phone swap page through the real application: route "Swap" over fixture coins and a wallet,
// with recording fakes for the quotes, the swap, balances, the password check, the unlock, the
// wallet list and the way home. The password dialog, the recipient form, the coin picker and the
// details sheet are the application's own.

#include "swap_fakes.h"

#include "../../log_capture.h"

#include "amount_field_rule.h"
#include "exact_shares.h"

#include "corvane/custom_functions/lookups.h"
#include "corvane/nav/router.h"
#include "pages/send/entry/send_entry_services.h"
#include "pages/swap/swap_model.h"
#include "pages/swap/swap_screen.h"

namespace {

using namespace swaptest;

// Both addresses begin with "thor1", which is what the validator in SetUp demands. They differ
// right after that prefix and in their last letters, so a memo or a shortened address tells which
// of the two was used.
const QString kOwnRune = QStringLiteral("thor1ownrune0000000000000000000000000own");
const QString kFriend = QStringLiteral("thor1friend000000000000000000000000000xyz");

// A quote that names where it was asked to send the output, as the pools' memos do.
SwapQuoteStructPtr poolQuote(SwapProviders provider, double out, const std::optional<QString> &destination)
{
    // The figures the fees panel is checked against. 30 basis points of a 0.5 BTC sale are 0.5 *
    // 30 / 10000 = 0.0015 BTC; 2000000 and 1000000 base units of RUNE, at 1e8 to the coin, are
    // 0.02 and 0.01 RUNE.
    SwapFeesStruct fees;
    fees.setSlippageBps(QStringLiteral("30")).setOutbound(2000000).setAffiliate(1000000);
    // The requested destination goes into the memo, so a test can follow an address from the
    // request through the details sheet to the swap. A request without one, as a locked wallet
    // makes, gets "thor1default" in its place.
    auto quote = swapQuote(provider, out,
                           QStringLiteral("=:THOR.RUNE:") + destination.value_or(QStringLiteral("thor1default"))
                               + QStringLiteral(":0/1/0:pk:30"),
                           fees);
    // 15021 satoshi are 0.00015021 BTC. The panel shows 0.000151, and the weighing of an amount
    // against the balance uses the exact 15021.
    quote->setExactNetworkFee(QStringLiteral("15021")); // the sale's network fee, in satoshi
    return quote;
}

// Fixture for the tests below. SetUp prepares coins, fakes and default quotes; a test then adds a
// wallet if it needs one, calls open() to mount the page, and drives it through the harness.
// Changes that must be there when the page first reads its state, such as a currency, a fiat rate
// or the coins' providers, are made before open(). What the page asked of its services is read
// back from the recorded calls.
class SwapPageTest : public SwapFakesTest
{
protected:
    // The order counts: the coins come first, then the fakes, and last the overrides that replace
    // single services of the fakes.
    void SetUp() override
    {
        initState([](QList<ChainDataStructPtr> &offered) {
            // Makes a new object per call, so no two coins share a provider entry and a test can
            // change one coin's list without touching another's.
            auto provider = [](SwapProviders p) {
                auto d = std::make_shared<SwapProviderDataStruct>();
                d->setSwapProvider(p).setIsAvailable(true);
                return d;
            };
            // Two coins can be swapped when they have a provider in common. These four have Maya
            // and Thor; the token picker test relies on no other coin being offered.
            for (Chains id : {Chains::Bitcoin, Chains::Rune, Chains::Cacao, Chains::Ethereum})
                getSupportedChainfromId(id, offered)->setSwapProviders(
                    QList<SwapProviderDataStructPtr>{provider(SwapProviders::Maya), provider(SwapProviders::Thor)});
            // Base units of RUNE, for the outbound and affiliate fees.
            getSupportedChainfromId(Chains::Rune, offered)->setConversion(1e8);
            // One BTC is 1e8 satoshi. The network fee of the quotes is given in satoshi and needs
            // this factor to be shown and weighed in BTC.
            getSupportedChainfromId(Chains::Bitcoin, offered)->setConversion(1e8);
        });
        installFakes(Prompts::Real);
        // Looks at the prefix alone and ignores the coin, so both constants above pass whatever
        // asset is being received.
        auto validate = [](QString address, ChainDataStructPtr) -> QCoro::Task<bool> {
            co_return address.startsWith(QStringLiteral("thor1"));
        };
        // Assigned after installFakes, so nothing installed there can replace it.
        SwapServices::current().validateAddress = validate;
        // Runs anew for each request and reads mayaOut through the captured fixture, so a test
        // that changes mayaOut between two quotes gets the new figure in the second. The default
        // answer has a best quote (Maya), a lower one (Thor) and a failed one (Uniswap), in that
        // order.
        answerFor = [this](const std::optional<QString> &destination) {
            return QList<SwapQuoteStructPtr>{poolQuote(SwapProviders::Maya, mayaOut, destination),
                                             poolQuote(SwapProviders::Thor, 10.0, destination),
                                             failedQuote(SwapProviders::Uniswap, QStringLiteral("Connection error"))};
        };
        auto &entry = SendEntryServices::current();
        // The recipient form takes its services from here, not from SwapServices. They are first
        // reset to their defaults so that nothing set elsewhere remains, then given the same
        // validator as the page.
        entry = SendEntryServices{};
        entry.validateAddress = validate;
    }

    void TearDown() override
    {
        // The page goes first, while the services it may still call are in place. The services are
        // reset after it, and the wait at the end lets the state finish its pending writes before
        // the next test starts.
        harness.reset();
        SendEntryServices::current() = SendEntryServices{};
        removeFakes();
        QCoro::waitFor(state->flushWrites());
    }

    // One wallet with an account on every coin: 1 BTC, 1234.5678 RUNE, nothing else.
    void addWallet(bool unlocked, double btc = 1)
    {
        // The balance is captured by value and set on the Bitcoin account. Passing 0 gives an
        // unlocked wallet with nothing to sell; the RUNE account keeps its balance in either case.
        addFundedWallet(unlocked, [btc](const WalletStructPtr &wallet) {
            getAccountFromCurrentWallet(Chains::Bitcoin, wallet)->setBalance(btc);
            getAccountFromCurrentWallet(Chains::Rune, wallet)->setAddress(kOwnRune).setBalance(1234.5678);
        });
    }

    // Mounts the route at the size of a phone and waits until the screen reports ready, since the
    // tests use model() without a check right afterwards. A failed ASSERT leaves this helper and
    // not the test that called it. The default pair is Bitcoin to Rune.
    void open(const QString &address = QStringLiteral("/swap?initialFromToken=Bitcoin&initialToToken=Rune"))
    {
        harness = std::make_unique<UiHarness>();
        ASSERT_TRUE(harness->mountRoute(address, 390, 844));
        ASSERT_TRUE(harness->settleUntil([&] { return screen() && screen()->ready(); }));
    }

    // Looked up afresh on each call, because navigation can replace the page. Gives null before
    // open() and while no swap page is mounted, which is why the waits test screen() before they
    // use it.
    SwapScreen *screen() const
    {
        auto *page = harness ? harness->find(QStringLiteral("swapPage")) : nullptr;
        return page ? page->findChild<SwapScreen *>() : nullptr;
    }
    // Null without a screen. The tests use the result directly, so the page must be open at that
    // point.
    SwapModel *model() const { return screen() ? screen()->model() : nullptr; }

    // Types the amount and lets the typing wait and the quote run.
    void typeAmount(const QString &amount)
    {
        // The count is taken before typing. Waiting for loadingQuote() alone could pass at once,
        // before the typing pause has ended and the request has started. It follows that the
        // amount must lead to a request: where none is expected, the tests type into the field
        // directly.
        const int before = int(quoteCalls.size());
        ASSERT_TRUE(harness->type(QStringLiteral("swapAmountField"), amount));
        ASSERT_TRUE(harness->settleUntil([&] { return quoteCalls.size() > before && !model()->loadingQuote(); }));
        harness->advance(600); // the pause before the count-down restarts
    }

    // Types into the real password dialog and confirms.
    void enterPassword(const QString &password)
    {
        // The field may still be on its way in, or be covered by the message about a wrong
        // password, so it is waited for before typing.
        ASSERT_TRUE(harness->settleFor(QStringLiteral("confirmPasswordFieldInput")));
        ASSERT_TRUE(harness->type(QStringLiteral("confirmPasswordFieldInput"), password));
        // Lets the pause after typing pass. The button is then waited for, because pressing it
        // while it is disabled would confirm nothing.
        harness->advance(600);
        ASSERT_TRUE(harness->waitUntil([&] { return harness->actionEnabled(QStringLiteral("confirmButton")); }));
        ASSERT_TRUE(harness->press(QStringLiteral("confirmButton")));
    }

    QString text(const char *name) const { return harness->text(QString::fromLatin1(name)); }
    // Tells whether an item of that name is found at all, not whether it lies in sight or is
    // uncovered.
    bool shown(const char *name) const { return harness->find(QString::fromLatin1(name)) != nullptr; }

    std::unique_ptr<UiHarness> harness;
    // What Maya pays in the default answer. 10.2 against THORChain's 10.0 makes Maya the best by 2
    // %.
    double mayaOut = 10.2;
};

// Checks the text functions directly, without mounting a page. The two balance texts follow
// different rules: the input's is ungrouped with up to five decimals, the output's is grouped in
// thousands with up to three.
TEST_F(SwapPageTest, BalanceBadgeAndRouteTexts)
{
    // The input's balance says what can be swapped: cut toward zero as the 100 % share writes it.
    AccountStruct held;
    held.setBalance(1234.5678);
    EXPECT_EQ(swapphone::inputBalanceText(&held, ChainDataStruct(), QStringLiteral("RUNE")), QStringLiteral("Balance: 1234.5678 RUNE"));
    // Cut after the fifth decimal, 0.1234567 reads 0.12345. Rounding would give 0.12346, more than
    // the account holds.
    held.setBalance(0.1234567);
    EXPECT_EQ(swapphone::inputBalanceText(&held, ChainDataStruct(), QStringLiteral("BTC")), QStringLiteral("Balance: 0.12345 BTC"));
    // No account reads as 0.0 on the input side, while the output side further down writes a plain
    // 0.
    EXPECT_EQ(swapphone::inputBalanceText(nullptr, ChainDataStruct(), QStringLiteral("BTC")), QStringLiteral("Balance: 0.0 BTC"));
    ChainDataStruct sixDecimals;
    sixDecimals.setConversion(1e6);
    // 1999999999 base units at 1e6 to the coin are 1999.999999. Cut after five decimals this is
    // 1999.99999; rounded it would read 2000.
    held.setExactBalance(QStringLiteral("1999999999"), 1999.999999);
    EXPECT_EQ(swapphone::inputBalanceText(&held, sixDecimals, QStringLiteral("USDT")), QStringLiteral("Balance: 1999.99999 USDT"));
    // The output's balance is grouped and cut toward zero too: it never reads above what is held.
    ChainDataStruct rune;
    rune.setConversion(1e8);
    struct Output { const char *baseUnits; double figure; const char *shown; };
    // 99999999 base units are 0.99999999 RUNE and must read 0.999, since rounding would show a
    // whole coin that is not there. In the second row 1234.5678 gets its comma and loses its
    // fourth decimal.
    const Output outputs[] = {
        {"12345678901", 123.45678901, "Balance: 123.456 RUNE"},
        {"123456780000", 1234.5678, "Balance: 1,234.567 RUNE"},
        {"99999999", 0.99999999, "Balance: 0.999 RUNE"},
        {"0", 0, "Balance: 0 RUNE"},
    };
    // The base units and the figure are set together and describe the same amount at 1e8 to the
    // coin.
    for (const Output &o : outputs) {
        AccountStruct output;
        output.setExactBalance(QString::fromLatin1(o.baseUnits), o.figure);
        EXPECT_EQ(swapphone::outputBalanceText(&output, rune, QStringLiteral("RUNE")), QString::fromLatin1(o.shown));
    }
    EXPECT_EQ(swapphone::outputBalanceText(nullptr, rune, QStringLiteral("RUNE")), QStringLiteral("Balance: 0 RUNE"));
    // A whole percentage keeps one decimal, and a second one is written when there is one.
    EXPECT_EQ(swapphone::badgeText(2.0), QStringLiteral("+ 2.0 %"));
    EXPECT_EQ(swapphone::badgeText(12.35), QStringLiteral("+ 12.35 %"));

    const auto p = swapphone::routeParams({{QStringLiteral("initialFromToken"), QStringLiteral("Bitcoin")},
                                           {QStringLiteral("initialToToken"), QStringLiteral("Nonsense")},
                                           {QStringLiteral("initialTokenAmount"), 1.5},
                                           {QStringLiteral("initialOtherAddress"), kFriend}});
    // The known token name becomes its chain. "Nonsense" below gives no value instead of an error,
    // the number 1.5 arrives as text, and the address is taken over as it is.
    EXPECT_EQ(p.fromToken, Chains::Bitcoin);
    EXPECT_EQ(p.toToken, std::nullopt);
    EXPECT_EQ(p.tokenAmount, QStringLiteral("1.5"));
    EXPECT_EQ(p.otherAddress, kFriend);
}

// One long journey through quote, provider tabs, fees, count-down, new destination, details and
// password to the swap. The steps build on each other: the second quote undoes the choice of the
// THOR tab, and the third carries the edited address that the swap must use.
TEST_F(SwapPageTest, QuotedJourneyFromTypingToASuccessfulSwapWithAnEditedDestination)
{
    addWallet(true);
    open();
    EXPECT_EQ(text("swapFromTitle"), QStringLiteral("From Bitcoin"));
    EXPECT_EQ(text("swapToTitle"), QStringLiteral("To THORChain"));
    EXPECT_EQ(text("swapFromBalance"), QStringLiteral("Balance: 1.0 BTC"));
    EXPECT_EQ(text("swapToBalance"), QStringLiteral("Balance: 1,234.567 RUNE"));
    // Before a quote the output reads a plain zero in both the coin and the currency.
    EXPECT_EQ(text("swapOutputAmount"), QStringLiteral("0"));
    EXPECT_EQ(text("swapOutputFiat"), QStringLiteral("$0"));
    EXPECT_FALSE(shown("swapTabs"));
    EXPECT_FALSE(harness->actionEnabled(QStringLiteral("swapButton"))) << "no quote yet";
    // The field being typed in keeps its place when the first quote brings the provider tabs.
    const auto fieldTop = [&] { return harness->find(QStringLiteral("swapAmountField"))->mapToScene({0, 0}); };
    // Taken before the provider tabs exist and compared once they are shown, so a field pushed
    // down by the new row would be noticed.
    const QPointF typedAt = fieldTop();

    typeAmount(QStringLiteral("0.5"));
    ASSERT_EQ(quoteCalls.size(), 1);
    // The amount travels as the text that was typed, not as a number, so no digit can be lost on
    // the way.
    EXPECT_EQ(quoteCalls[0].amount, QStringLiteral("0.5"));
    EXPECT_EQ(quoteCalls[0].destination, kOwnRune);
    // Maya 10.2 beats THORChain 10.0 (Uniswap failed): MAYA raised, the badge over it.
    EXPECT_EQ(text("swapOutputAmount"), QStringLiteral("10.2"));
    // 10.2 RUNE at 4.8 dollars are 48.96. The input beside it, 32,125 for 0.5 BTC, means 64,250
    // dollars for one BTC.
    EXPECT_EQ(text("swapOutputFiat"), QStringLiteral("$48.96"));
    EXPECT_EQ(text("swapInputFiat"), QStringLiteral("$32,125"));
    EXPECT_EQ(text("swapRate"), QStringLiteral("BTC~20.4RUNE")) << "the quote's: 10.2 RUNE for 0.5 BTC";
    ASSERT_TRUE(shown("swapTabMaya") && shown("swapTabThor"));
    EXPECT_EQ(fieldTop(), typedAt);
    EXPECT_TRUE(harness->find(QStringLiteral("swapTabMaya"))->property("raised").toBool());
    EXPECT_TRUE(harness->find(QStringLiteral("swapTabThor"))->property("dimmed").toBool());
    // The lead of the best quote over the next one: (10.2 - 10.0) / 10.0 = 2.0 %. The failed quote
    // takes no part in it.
    EXPECT_EQ(text("swapBadgeText"), QStringLiteral("+ 2.0 %"));
    auto *badge = harness->find(QStringLiteral("swapBadge"));
    auto *maya = harness->find(QStringLiteral("swapTabMaya"));
    ASSERT_TRUE(badge);
    EXPECT_LT(badge->mapToScene({0, 0}).x(), maya->mapToScene({0, 0}).x() + 10) << "top left over MAYA";
    EXPECT_TRUE(harness->actionEnabled(QStringLiteral("swapButton")));
    EXPECT_EQ(text("swapButton"), QStringLiteral("Swap"));

    // The THOR tab shows THORChain's quote.
    ASSERT_TRUE(harness->press(QStringLiteral("swapTabThor")));
    // The press changes which quote is shown and needs no new request, so the wait is on the
    // figure and not on quoteCalls.
    ASSERT_TRUE(harness->settleUntil([&] { return text("swapOutputAmount") == QStringLiteral("10.0"); }));
    EXPECT_TRUE(harness->find(QStringLiteral("swapTabThor"))->property("raised").toBool());

    // The fees panel opens on its header; its count-down re-quotes after 30 seconds.
    EXPECT_EQ(text("swapFeesTotal").endsWith(QStringLiteral(" USD")), true) << text("swapFeesTotal").toStdString();
    EXPECT_FALSE(shown("swapFeesBody"));
    ASSERT_TRUE(harness->press(QStringLiteral("swapFeesHeader")));
    ASSERT_TRUE(harness->settleFor(QStringLiteral("swapFeesBody")));
    // 30 basis points of the 0.5 BTC being sold, given in the input's coin. The outbound and
    // affiliate fees are given in the output's.
    EXPECT_EQ(text("swapSlippage"), QStringLiteral("0.0015 BTC"));
    // 15021 satoshi are 0.00015021 BTC. Six decimals cut it to 0.000150, so rounding up gives
    // 0.000151 and the fee is not shown lower than it is.
    EXPECT_EQ(text("swapNetworkFee"), QStringLiteral("0.000151 BTC")) << "the fee the quote priced, rounded up";
    EXPECT_EQ(text("swapOutbound"), QStringLiteral("0.02 RUNE"));
    EXPECT_EQ(text("swapAffiliate"), QStringLiteral("0.01 RUNE"));
    // The steps since the quote have used up some of the 30 seconds, so the start is read from the
    // screen. The lower bound of 25 makes sure that the count-down restarted with this quote.
    const int shownSeconds = text("swapCountdown").toInt();
    EXPECT_GE(shownSeconds, 25);
    harness->advance(10000);
    // One second of play, because the ten seconds may begin anywhere between two ticks.
    EXPECT_NEAR(text("swapCountdown").toInt(), shownSeconds - 10, 1);
    harness->shots("PELKO_SWAP_SHOTS", QStringLiteral("swap-quoted"));
    // Runs out the rest and half a second more, so the last tick is certainly past. With 28 shown
    // at first, 10 seconds have gone by and 18.5 follow.
    harness->advance((shownSeconds - 10) * 1000 + 500);
    ASSERT_TRUE(harness->settleUntil([&] { return quoteCalls.size() >= 2 && !model()->loadingQuote(); }));
    EXPECT_EQ(text("swapOutputAmount"), QStringLiteral("10.2")) << "a new request chooses the best again";

    // The receiving address, through the send screens' recipient form.
    ASSERT_TRUE(harness->press(QStringLiteral("swapEditAddress")));
    ASSERT_TRUE(harness->settleFor(QStringLiteral("swapRecipientSheet")));
    // The address begins with "thor1" and so passes the form's validator; the button to continue
    // stays disabled until that check has answered.
    ASSERT_TRUE(harness->type(QStringLiteral("addressField"), kFriend));
    ASSERT_TRUE(harness->settleUntil([&] { return harness->actionEnabled(QStringLiteral("recipientContinue")); }));
    ASSERT_TRUE(harness->press(QStringLiteral("recipientContinue")));
    ASSERT_TRUE(harness->settleGone(QStringLiteral("swapRecipientSheet")));
    // A quote is bound to its destination through the memo, so the new address must bring a new
    // request. Waiting on the last destination keeps a count-down quote for the old address from
    // being taken for it.
    ASSERT_TRUE(harness->settleUntil([&] { return quoteCalls.last().destination == kFriend && !model()->loadingQuote(); }));
    // Shortened to the first seven and the last three characters of kFriend.
    EXPECT_EQ(text("swapOtherAddress"), QStringLiteral("thor1fr...xyz"));

    // The details sheet explains the shown quote's memo.
    ASSERT_TRUE(harness->press(QStringLiteral("swapViewDetails")));
    ASSERT_TRUE(harness->settleFor(QStringLiteral("swapDetailsMemoCard")));
    // Read out of the memo "=:THOR.RUNE:<address>:0/1/0:pk:30", so this shows where the shown
    // quote really sends the output.
    EXPECT_EQ(text("swapDetailsValueDestination"), kFriend);
    EXPECT_EQ(text("swapDetailsValueTo"), QStringLiteral("thor1fr...xyz"));
    EXPECT_EQ(text("swapDetailsAmount"), QStringLiteral("10.2"));
    ASSERT_TRUE(harness->click(QStringLiteral("topBarRight")));
    ASSERT_TRUE(harness->settleGone(QStringLiteral("swapDetails")));

    // Swap: a wrong password first, then the right one.
    ASSERT_TRUE(harness->press(QStringLiteral("swapButton")));
    ASSERT_TRUE(harness->settleFor(QStringLiteral("confirmPasswordFieldInput")));
    EXPECT_EQ(text("confirmDescription"), QStringLiteral("Your password is required in order to make the swap"));
    enterPassword(QStringLiteral("Wrong#1"));
    // The refusal comes as a message of its own. It has to be closed and gone before the password
    // can be typed again.
    ASSERT_TRUE(harness->settleUntil([&] { return text("dialogMessage") == QStringLiteral("The entered password is incorrect"); }));
    EXPECT_EQ(text("okButton"), QStringLiteral("OK"));
    ASSERT_TRUE(harness->press(QStringLiteral("okButton")));
    ASSERT_TRUE(harness->settleGone(QStringLiteral("dialogMessage")));
    // Checked between the two attempts: a swap started by the wrong password would otherwise be
    // mistaken for the one started by the right one.
    EXPECT_TRUE(swapCalls.isEmpty());
    enterPassword(kPassword);
    // Going home follows the swap, so both are waited for; after the call alone the toast and the
    // way home could still be outstanding.
    ASSERT_TRUE(harness->settleUntil([&] { return !swapCalls.isEmpty() && !homes.isEmpty(); }));
    // The typed password must not stay in the application's state once the swap is done.
    EXPECT_TRUE(state->tempPassword().isEmpty());
    ASSERT_EQ(swapCalls.size(), 1);
    EXPECT_EQ(swapCalls[0].source, Chains::Bitcoin);
    EXPECT_EQ(swapCalls[0].target, Chains::Rune);
    EXPECT_EQ(swapCalls[0].amount, QStringLiteral("0.5"));
    EXPECT_EQ(swapCalls[0].phrase, kPhrase);
    // Maya, although the THOR tab was pressed earlier: the later quotes chose the best again, and
    // the swap takes the quote that is shown.
    EXPECT_EQ(swapCalls[0].provider, SwapProviders::Maya);
    EXPECT_TRUE(swapCalls[0].memo.contains(kFriend)) << "the edited destination is the one swapped to";
    EXPECT_TRUE(toasts().contains(QStringLiteral("Swap successful!: Swapped BTC to RUNE")));
    EXPECT_EQ(homes, QList<bool>{false});
}

// Opens both pickers in turn. The request count goes 1, 2, 3: the typed amount, the output picker
// closed without a choice, and the new input coin.
TEST_F(SwapPageTest, TokenPickersOfferSwappableTokensAndAClosedOutputPickerStillRequotes)
{
    addWallet(true);
    open();
    typeAmount(QStringLiteral("0.5"));
    // Bitcoin, THORChain, Maya Protocol and Ethereum share providers; the other coins have none.
    auto rows = [&] {
        QStringList names;
        // The name of a row holds its index and the length of the list, for example Key8p3_0_of_3.
        // The length is not known here, so lengths from 1 to 16 are tried; the first index without
        // a row ends the list. A list longer than 16 would come back empty.
        for (int i = 0;; ++i) {
            QQuickItem *row = nullptr;
            for (int n = 1; n <= 16 && !row; ++n)
                row = harness->find(QStringLiteral("Key8p3_%1_of_%2").arg(i).arg(n));
            if (!row)
                return names;
            names << harness->textIn(row, QStringLiteral("coinAbbreviation"));
        }
    };
    // Finds the row of a coin as the list stands now. The count of names just read gives the
    // length that is part of the row's name. Null when the coin is not offered.
    auto rowOf = [&](const QString &abbreviation) -> QQuickItem * {
        const QStringList names = rows();
        const int i = int(names.indexOf(abbreviation));
        return i < 0 ? nullptr : harness->find(QStringLiteral("Key8p3_%1_of_%2").arg(i).arg(names.size()));
    };

    ASSERT_TRUE(harness->press(QStringLiteral("swapToAsset")));
    ASSERT_TRUE(harness->settleFor(QStringLiteral("swapCoinSheet")));
    EXPECT_EQ(harness->textIn(harness->find(QStringLiteral("pickerHeader")), QStringLiteral("topBarTitle")),
              QStringLiteral("Select Token"));
    QStringList outputs = rows();
    // Sorted because the test is about which coins are offered and not about their order.
    outputs.sort();
    // BTC is absent because it is the input. RUNE stays in the list although it is already chosen.
    EXPECT_EQ(outputs, (QStringList{QStringLiteral("CACAO"), QStringLiteral("ETH"), QStringLiteral("RUNE")}));
    // Emptied so that the check below sees just the refresh caused by closing the picker.
    balanceRefreshes.clear();
    // Looked for inside the picker's header, because the page beneath may have a bar with items of
    // the same names.
    ASSERT_TRUE(harness->clickItem(harness->findIn(harness->find(QStringLiteral("pickerHeader")), QStringLiteral("topBarLeft"))));
    ASSERT_TRUE(harness->settleGone(QStringLiteral("swapCoinSheet")));
    ASSERT_TRUE(harness->settleUntil([&] { return quoteCalls.size() == 2 && !model()->loadingQuote(); }));
    EXPECT_EQ(balanceRefreshes, QList<Chains>{Chains::Rune}) << "closed without a choice: refreshed and asked again";

    ASSERT_TRUE(harness->press(QStringLiteral("swapFromAsset")));
    ASSERT_TRUE(harness->settleFor(QStringLiteral("swapCoinSheet")));
    QStringList inputs = rows();
    inputs.sort();
    // The input list holds all four coins, the current input and the current output among them,
    // unlike the output list above.
    EXPECT_EQ(inputs, (QStringList{QStringLiteral("BTC"), QStringLiteral("CACAO"), QStringLiteral("ETH"), QStringLiteral("RUNE")}));
    ASSERT_TRUE(harness->clickItem(rowOf(QStringLiteral("ETH"))));
    ASSERT_TRUE(harness->settleGone(QStringLiteral("swapCoinSheet")));
    ASSERT_TRUE(harness->settleUntil([&] { return quoteCalls.size() == 3 && !model()->loadingQuote(); }));
    EXPECT_EQ(text("swapFromTitle"), QStringLiteral("From Ethereum"));
    EXPECT_EQ(quoteCalls.last().from, Chains::Ethereum);
    // Choosing another input leaves the output as it was.
    EXPECT_EQ(quoteCalls.last().to, Chains::Rune);
}

// Goes from a refused quote to a good one: first the toast, then the lasting reason in the output
// card, and finally a quote that removes it.
TEST_F(SwapPageTest, EveryQuoteFailingShowsTheFirstErrorAndNoFigures)
{
    addWallet(true);
    open();
    // While this list has entries it is given instead of what answerFor makes. Clearing it further
    // down brings the default quotes back, and with them 10.2.
    answers = {failedQuote(SwapProviders::Maya, QStringLiteral("Connection timeout")),
               failedQuote(SwapProviders::Thor, QStringLiteral("Connection error"))};
    typeAmount(QStringLiteral("0.5"));
    // Two quotes failed but one toast appears, with the error of the first in the list.
    EXPECT_EQ(toasts(), QStringList{QStringLiteral("The swap has an error: Connection timeout")});
    EXPECT_EQ(text("swapOutputAmount"), QStringLiteral("0"));
    // These parts all describe a quote, so none of them may stand on the page without one.
    for (const char *name : {"swapTabs", "swapFees", "swapViewDetails", "swapAddressRow"})
        EXPECT_FALSE(shown(name)) << name;
    EXPECT_FALSE(harness->actionEnabled(QStringLiteral("swapButton")));
    // The reason stays under the output once the toast has gone, until the next quote.
    harness->advance(5000);
    ASSERT_TRUE(harness->settleUntil([&] { return toasts().isEmpty(); }));
    EXPECT_EQ(text("swapQuoteProblem"), QStringLiteral("Connection timeout"));
    auto *reason = harness->find(QStringLiteral("swapQuoteProblem"));
    auto *fiat = harness->find(QStringLiteral("swapOutputFiat"));
    auto *card = harness->find(QStringLiteral("swapToCard"));
    ASSERT_TRUE(reason && fiat && card);
    // Compared in scene coordinates, as the items have different parents: the top of the reason
    // against the bottom of the currency figure, then its bottom against the bottom of the card.
    EXPECT_GE(reason->mapToScene({0, 0}).y(), fiat->mapToScene({0, fiat->height()}).y()) << "under the output";
    EXPECT_LE(reason->mapToScene({0, reason->height()}).y(), card->mapToScene({0, card->height()}).y())
        << "inside its card";
    harness->shots("PELKO_SWAP_SHOTS", QStringLiteral("swap-quote-problem"));
    answers.clear();
    // A different amount from before, so the field really changes and a new request follows.
    typeAmount(QStringLiteral("0.6"));
    EXPECT_EQ(text("swapOutputAmount"), QStringLiteral("10.2"));
    EXPECT_FALSE(shown("swapQuoteProblem"));
}

// A failure in another's words (a provider's, a node's) is for the log; the toast and the reason
// under the output say it plainly. "quote double: error mode" reached the screen.
TEST_F(SwapPageTest, AQuoteFailureInAProvidersOwnWordsReadsPlainAndGoesToTheLog)
{
    addWallet(true);
    open();
    // Must exist before the quote is asked for, since the raw text is logged while the failure is
    // handled.
    LogCapture log;
    // Makes the quote request itself fail with this text, in contrast to the failed quotes above,
    // whose reasons are shown as they stand.
    rawQuoteFailure = QStringLiteral("quote double: error mode");
    typeAmount(QStringLiteral("0.5"));
    const QString plain = QStringLiteral("The network's answer could not be read. Try again later.");
    EXPECT_EQ(toasts(), QStringList{QStringLiteral("The swap has an error: ") + plain});
    EXPECT_EQ(text("swapQuoteProblem"), plain);
    // The same text that was kept off the screen has to be found in a log line, or the cause would
    // be lost.
    EXPECT_FALSE(log.lines().filter(rawQuoteFailure).isEmpty()) << "the raw text is not in the log";
}

// No toast covers the field being typed in: the error toast of a failed quote stood over the
// amount while it was edited.
TEST_F(SwapPageTest, NoToastCoversTheFieldBeingTyped)
{
    addWallet(true);
    open();
    answers = {failedQuote(SwapProviders::Maya, QStringLiteral("Connection timeout"))};
    typeAmount(QStringLiteral("0.5"));
    QQuickItem *field = harness->find(QStringLiteral("swapAmountField"));
    ASSERT_TRUE(field);
    // The toast must have come up while the field is still being typed in, which is the situation
    // under test.
    ASSERT_TRUE(field->hasActiveFocus());
    harness->rest(400); // the toast slides in and takes its place
    const QRectF typed = field->mapRectToScene(field->boundingRect());
    const QStringList shownNow = toasts();
    // Makes sure there is a toast to measure; without one the loop below would pass without
    // checking anything.
    ASSERT_EQ(shownNow.size(), 1);
    int seen = 0;
    for (int row = 0; row < ToastOverlayModel::instance()->rowCount(); ++row) {
        // The item of a toast is named after its id and not after its row, so the id is read from
        // the model first.
        const int id = ToastOverlayModel::instance()->data(ToastOverlayModel::instance()->index(row), ToastOverlayModel::IdRole).toInt();
        QQuickItem *toast = harness->find(QStringLiteral("toast_%1").arg(id));
        ASSERT_TRUE(toast);
        // Card and field are both turned into scene coordinates, otherwise their rectangles could
        // not be compared.
        const QRectF card = toast->mapRectToScene(toast->boundingRect());
        EXPECT_FALSE(card.intersects(typed)) << "toast at y " << card.y() << "-" << card.bottom() << ", field at y "
                                             << typed.y() << "-" << typed.bottom();
        // The size the page was mounted with. A toast pushed off the screen would not cover the
        // field either, and this keeps that from passing.
        EXPECT_TRUE(QRectF(0, 0, 390, 844).contains(card));
        ++seen;
    }
    EXPECT_EQ(seen, 1);
    harness->shots("PELKO_SWAP_SHOTS", QStringLiteral("swap-toast-off-the-field"));
}

// While the amount is typed and quoted, the held payments' toasts leave the output card and the
// swap button in sight: stacked, the same toast twice, they stood over the output.
TEST_F(SwapPageTest, ToastsLeaveTheOutputAndTheSwapButtonInSight)
{
    addWallet(true);
    open();
    typeAmount(QStringLiteral("0.5"));
    // The output has to hold a real figure, so that the toasts are placed around the page as it
    // looks with a quote.
    ASSERT_EQ(text("swapOutputAmount"), QStringLiteral("10.2"));
    expectHeldPaymentToastsClearOf(*harness, {QStringLiteral("swapToCard"), QStringLiteral("swapButton"),
                                              QStringLiteral("swapAmountField")});
    harness->shots("PELKO_SWAP_SHOTS", QStringLiteral("swap-held-toasts"));
}

// The rate line shows the rate of the quote shown: "ETH~0.0RUNE" stood beside 0.05 ETH -> 99.0 RUNE.
// Without a quote it names no figure: "ETH~0.0RUNE" before any amount, or a rate from prices beside
// a refusal, read as a price one could swap at.
TEST_F(SwapPageTest, TheRateLineShowsTheQuotesRateAndNoFigureWithoutOne)
{
    addWallet(true);
    // addWallet leaves the ETH account without a balance, and this test sells ETH.
    getAccountFromCurrentWallet(Chains::Ethereum, state->currentWallet())->setBalance(1);
    // With no price for RUNE the line cannot work out a rate from prices. A figure that appears
    // later must therefore come from the quote.
    getSupportedChainfromId(Chains::Rune, state->supportedChains())->setFiatRate(0);
    open(QStringLiteral("/swap?initialFromToken=Ethereum&initialToToken=Rune"));
    EXPECT_EQ(text("swapRate"), QString()) << "no price of RUNE, no quote";
    mayaOut = 99.0;
    typeAmount(QStringLiteral("0.05"));
    EXPECT_EQ(text("swapOutputAmount"), QStringLiteral("99.0"));
    // 99.0 RUNE for 0.05 ETH make 99 / 0.05 = 1980 RUNE for one ETH.
    EXPECT_EQ(text("swapRate"), QStringLiteral("ETH~1980.0RUNE"));
    // The THOR tab's quote has its own rate.
    ASSERT_TRUE(harness->press(QStringLiteral("swapTabThor")));
    ASSERT_TRUE(harness->settleUntil([&] { return text("swapOutputAmount") == QStringLiteral("10.0"); }));
    // 10.0 / 0.05 = 200, so the rate follows the tab that is shown and not the best quote.
    EXPECT_EQ(text("swapRate"), QStringLiteral("ETH~200.0RUNE"));
    // Both prices known, every quote refused: still no figure.
    getSupportedChainfromId(Chains::Rune, state->supportedChains())->setFiatRate(4.8);
    answers = {failedQuote(SwapProviders::Maya, QStringLiteral("Connection timeout")),
               failedQuote(SwapProviders::Thor, QStringLiteral("Connection error"))};
    // With the price set back to 4.8 a rate from prices would be possible again; the empty line
    // below shows that it is not used in place of a quote.
    typeAmount(QStringLiteral("0.06"));
    ASSERT_EQ(text("swapQuoteProblem"), QStringLiteral("Connection timeout"));
    EXPECT_EQ(text("swapRate"), QString());
    harness->shots("PELKO_SWAP_SHOTS", QStringLiteral("swap-rate-refused"));
}

TEST_F(SwapPageTest, AClearedAmountKeepsTheOldFigureAndHidesFeesDetailsAndTheSwap)
{
    addWallet(true);
    // Set before the page is opened, so it is built with the wallet's currency from the start.
    state->currentWallet()->settings()->setDefaultFiat(Fiats::EUR);
    open();
    typeAmount(QStringLiteral("0.5"));
    EXPECT_EQ(text("swapInputFiat"), QStringLiteral("\u20AC32,125")) << "the wallet's currency";
    EXPECT_TRUE(text("swapFeesTotal").endsWith(QStringLiteral(" EUR")));
    ASSERT_TRUE(shown("swapFees") && shown("swapViewDetails"));

    // Typed directly, because typeAmount would wait for a request that an empty amount does not
    // cause.
    ASSERT_TRUE(harness->type(QStringLiteral("swapAmountField"), QString()));
    harness->advance(600);
    ASSERT_TRUE(harness->settleUntil([&] { return !shown("swapFees"); }));
    EXPECT_EQ(quoteCalls.size(), 1) << "an empty amount asks for nothing";
    // The old output stays as a figure, but what depends on a valid quote is hidden and the swap
    // is disabled, so it cannot be acted on.
    EXPECT_EQ(text("swapOutputAmount"), QStringLiteral("10.2"));
    EXPECT_FALSE(shown("swapViewDetails"));
    EXPECT_FALSE(shown("swapAddressRow"));
    EXPECT_FALSE(harness->actionEnabled(QStringLiteral("swapButton")));
}

TEST_F(SwapPageTest, TheAmountFieldReadsACommaAsThePointAndRefusesAPasteWhole)
{
    addWallet(true);
    open();
    expectAmountFieldRule(*harness, QStringLiteral("swapAmountField"));
}

// A toast stands clear of the page's title and of its cards' titles.
// A second press never undoes the first: the password a double press on Swap opens stays open.
TEST_F(SwapPageTest, ADoublePressOnSwapKeepsThePasswordOpen)
{
    addWallet(true);
    open();
    typeAmount(QStringLiteral("0.5"));
    ASSERT_TRUE(harness->actionEnabled(QStringLiteral("swapButton")));
    // The second press lands within 90 ms of the first, when the dialog is just opening. Were it
    // to reach the page or the dialog's surroundings, it could close what the first one opened.
    ASSERT_TRUE(harness->doubleClick(QStringLiteral("swapButton"), 90,
                                     [&] { return harness->find(QStringLiteral("confirmPasswordFieldInput")) != nullptr; }));
    ASSERT_TRUE(harness->settleFor(QStringLiteral("confirmPasswordFieldInput")));
    // Time for a dialog that is closing to be gone. Checked at once, one on its way out would
    // still be found.
    harness->advance(400);
    harness->rest(100);
    EXPECT_NE(harness->find(QStringLiteral("confirmPasswordFieldInput")), nullptr);
    EXPECT_TRUE(swapCalls.isEmpty());
}

// A double tap on an asset opens its list and chooses nothing in it: the sheet stays open over the
// page as it was.
TEST_F(SwapPageTest, ADoubleTapOnAnAssetOpensItsListAndChoosesNothing)
{
    addWallet(true);
    open();
    for (const char *asset : {"swapFromAsset", "swapToAsset"}) {
        SCOPED_TRACE(asset);
        // Read anew for each asset, before the taps, so that a coin chosen by the second tap shows
        // as a changed title.
        const QString from = text("swapFromTitle"), to = text("swapToTitle");
        const auto opened = [&] { return harness->find(QStringLiteral("swapCoinSheet")) != nullptr; };
        ASSERT_TRUE(harness->doubleTap(QLatin1String(asset), 120, opened));
        harness->advance(400);
        harness->rest(100);
        EXPECT_TRUE(opened());
        EXPECT_EQ(text("swapFromTitle"), from);
        EXPECT_EQ(text("swapToTitle"), to);
        // Closes the sheet without a choice, which must leave both coins as they were. It also
        // clears the page for the next asset.
        CVRouter::instance()->safePop();
        ASSERT_TRUE(harness->settleGone(QStringLiteral("swapCoinSheet")));
        EXPECT_EQ(text("swapFromTitle"), from);
        EXPECT_EQ(text("swapToTitle"), to);
    }
}

TEST_F(SwapPageTest, ToastsLeaveTheTitlesInSight)
{
    addWallet(true);
    open();
    expectToastsClearOf(*harness, {QStringLiteral("topBarTitle"), QStringLiteral("swapFromTitle"), QStringLiteral("swapToTitle")});
    harness->shots("PELKO_SWAP_SHOTS", QStringLiteral("swap-toasts"));
}

TEST_F(SwapPageTest, ALongAmountShowsItsBeginning)
{
    addWallet(true);
    open();
    expectLongAmountShowsItsBeginning(*harness, QStringLiteral("swapAmountField"));
}

TEST_F(SwapPageTest, ShortcutsOnAnEmptyBalanceAndAnAmountAboveTheBalance)
{
    addWallet(true, 0);
    open();
    // Half of nothing is no amount to quote: the field stays empty, no request goes out, and a
    // toast gives the reason.
    ASSERT_TRUE(harness->press(QStringLiteral("swapShare50")));
    ASSERT_TRUE(harness->settleUntil([&] { return !toasts().isEmpty(); }));
    EXPECT_EQ(toasts(), QStringList{QStringLiteral("No balance: Not enought balance to swap")});
    EXPECT_TRUE(harness->find(QStringLiteral("swapAmountField"))->property("text").toString().isEmpty());
    EXPECT_TRUE(quoteCalls.isEmpty());

    // An amount above the balance is still quoted, as typeAmount relies on, but the warning shows
    // and the swap stays disabled.
    typeAmount(QStringLiteral("2"));
    EXPECT_EQ(text("warningText"), QStringLiteral("Amount is greater than balance"));
    EXPECT_FALSE(harness->actionEnabled(QStringLiteral("swapButton")));
}

TEST_F(SwapPageTest, ShortcutsWriteTheExactSharesOfABalanceNoDoubleHolds)
{
    addWallet(true);
    open();
    // 999999999.99999999 BTC: its nearest double is 1000000000.
    const ExactShareRow &row = kExactShareRows[2];
    // Sets the balance in base units on the account, together with the coin's conversion. The
    // figure, being a double, could not carry the last digit.
    holdExactly(*model()->fromChain(), *getAccountFromCurrentWallet(Chains::Bitcoin, state->currentWallet()), row);
    // Each button is paired with the text it must write: the whole, the half and the fifth of the
    // balance.
    for (const auto &[button, written] : {std::pair{"swapShare100", row.all}, std::pair{"swapShare50", row.half},
                                          std::pair{"swapShare20", row.fifth}}) {
        const auto before = quoteCalls.size();
        ASSERT_TRUE(harness->press(QString::fromLatin1(button)));
        ASSERT_TRUE(harness->settleUntil([&] { return quoteCalls.size() > before && !model()->loadingQuote(); }));
        harness->advance(600); // the pause before the count-down restarts
        EXPECT_EQ(harness->find(QStringLiteral("swapAmountField"))->property("text").toString(), QString::fromLatin1(written));
        // The field and the request are compared separately, because a detour through a double
        // could spoil one of them and leave the other right.
        EXPECT_EQ(quoteCalls.last().amount, QString::fromLatin1(written));
    }
}

// The balance is weighed to the base unit: its figure (a double) reads one unit above or below it.
TEST_F(SwapPageTest, AnAmountIsWeighedAgainstTheBalanceToTheBaseUnit)
{
    addWallet(true);
    open();
    // 999999999.99999999 BTC, whose figure reads 1000000000.
    holdExactly(*model()->fromChain(), *getAccountFromCurrentWallet(Chains::Bitcoin, state->currentWallet()), kExactShareRows[2]);
    // The balance whole leaves nothing for the sale's network fee (15021 satoshi): said as such.
    for (const auto &[typed, warning] :
         {std::pair{"999999999.99984978", ""}, std::pair{"999999999.99999999", "Not enough BTC to pay the network fee"},
          std::pair{"1000000000", "Amount is greater than balance"}}) {
        SCOPED_TRACE(typed);
        typeAmount(QString::fromLatin1(typed));
        EXPECT_EQ(text("warningText"), QString::fromLatin1(warning));
        // An empty warning text stands for an amount that may be swapped, so the button must be
        // enabled in just that case.
        EXPECT_EQ(harness->actionEnabled(QStringLiteral("swapButton")), *warning == '\0');
    }
}

// A sale of an asset that pays its own network fee is offered only while the balance holds the
// amount and the fee the quote priced; where the quote names no fee, something must be left for it.
// 100 % of the balance is never offered.
TEST_F(SwapPageTest, AnAssetThatPaysItsOwnFeeIsNotSwappedWithoutTheFee)
{
    addWallet(true);
    auto eth = getSupportedChainfromId(Chains::Ethereum, coins);
    // Wei to the ETH, so that an amount with eighteen decimals can be weighed exactly.
    eth->setConversion(1e18);
    getAccountFromCurrentWallet(Chains::Ethereum, state->currentWallet())
        ->setExactBalance(QStringLiteral("1500000000000000000"), 1.5);
    // Shared with the answer below, which reads it at each request. The cases can so change the
    // fee without replacing the answer.
    auto fee = std::make_shared<std::optional<QString>>(QStringLiteral("420000000000000")); // 0.00042 ETH
    answerFor = [fee](const std::optional<QString> &destination) {
        auto quote = poolQuote(SwapProviders::Maya, 10.2, destination);
        quote->setExactNetworkFee(*fee);
        return QList<SwapQuoteStructPtr>{quote};
    };
    open(QStringLiteral("/swap?initialFromToken=Ethereum&initialToToken=Rune"));

    const QString shortOfFee = QStringLiteral("Not enough ETH to pay the network fee");
    ASSERT_TRUE(harness->press(QStringLiteral("swapShare100")));
    ASSERT_TRUE(harness->settleUntil([&] { return !quoteCalls.isEmpty() && !model()->loadingQuote(); }));
    harness->advance(600);
    // The shortcut writes the whole balance and leaves the fee to the warning: 1.5 + 0.00042 is
    // more than the 1.5 held.
    EXPECT_EQ(quoteCalls.last().amount, QStringLiteral("1.5"));
    EXPECT_EQ(text("warningText"), shortOfFee);
    EXPECT_FALSE(harness->actionEnabled(QStringLiteral("swapButton")));
    harness->shots("PELKO_SWAP_SHOTS", QStringLiteral("swap-fee-short"));

    struct Case
    {
        // namedFee says whether the quote states a network fee, offered whether the swap must be
        // possible with it.
        const char *typed;
        bool namedFee, offered;
    } cases[] = {
        {"1.49958", true, true},               // the amount and the fee, to the wei
        {"1.499580000000000001", true, false}, // one wei more
        {"1.5", false, false},                 // no fee named, nothing left for one
        {"1.499999999999999999", false, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.typed);
        *fee = c.namedFee ? std::optional(QStringLiteral("420000000000000")) : std::nullopt;
        // The fee is set before typing, because the quote takes it up when the typed amount is
        // requested.
        typeAmount(QString::fromLatin1(c.typed));
        EXPECT_EQ(text("warningText"), c.offered ? QString() : shortOfFee);
        EXPECT_EQ(harness->actionEnabled(QStringLiteral("swapButton")), c.offered);
    }
}

TEST_F(SwapPageTest, ExchangeCarriesTheQuotedOutputIntoTheInput)
{
    addWallet(true);
    open();
    typeAmount(QStringLiteral("0.5"));
    // A press is tried first and a click when it does not succeed, so either way of operating the
    // button will do.
    ASSERT_TRUE(harness->press(QStringLiteral("swapExchange")) || harness->click(QStringLiteral("swapExchange")));
    ASSERT_TRUE(harness->settleUntil([&] { return quoteCalls.size() == 2 && !model()->loadingQuote(); }));
    EXPECT_EQ(text("swapFromTitle"), QStringLiteral("From THORChain"));
    EXPECT_EQ(text("swapToTitle"), QStringLiteral("To Bitcoin"));
    // The output of the old quote becomes the new input, and the request below must carry the same
    // 10.2.
    EXPECT_EQ(harness->find(QStringLiteral("swapAmountField"))->property("text").toString(), QStringLiteral("10.2"));
    EXPECT_EQ(quoteCalls[1].from, Chains::Rune);
    EXPECT_EQ(quoteCalls[1].to, Chains::Bitcoin);
    EXPECT_EQ(quoteCalls[1].amount, QStringLiteral("10.2"));
    // The same RUNE balance that read 1,234.567 as an output now reads 1234.5678, as the coin has
    // moved to the input side.
    EXPECT_EQ(text("swapFromBalance"), QStringLiteral("Balance: 1234.5678 RUNE"));
}

// A locked wallet gives no own address, so its quote cannot be the one that is swapped. The first
// press unlocks, refreshes the balances and fetches a quote for the own address; it takes a second
// press to swap.
TEST_F(SwapPageTest, LockedWalletUnlocksAndShowsTheQuoteForTheOwnAddressBeforeSwapping)
{
    addWallet(false);
    open();
    // What depends on the balances is hidden, as they are not to be read while the wallet is
    // locked.
    for (const char *name : {"swapFromBalance", "swapToBalance", "swapShortcuts", "swapWarning"})
        EXPECT_FALSE(shown(name)) << name;
    EXPECT_EQ(text("swapButton"), QStringLiteral("Unlock and swap"));
    EXPECT_FALSE(harness->actionEnabled(QStringLiteral("swapButton")));
    typeAmount(QStringLiteral("0.5"));
    EXPECT_EQ(quoteCalls[0].destination, std::nullopt) << "locked quotes name the default address";
    harness->shots("PELKO_SWAP_SHOTS", QStringLiteral("swap-locked"));
    ASSERT_TRUE(harness->actionEnabled(QStringLiteral("swapButton")));

    // Changed after the first quote, so that the renewed one can be told from it on the screen and
    // in the swap.
    mayaOut = 10.1;
    ASSERT_TRUE(harness->press(QStringLiteral("swapButton")));
    // Waits for the whole run of the first press, until swapping() is over. The check that nothing
    // was swapped would otherwise come too early.
    ASSERT_TRUE(harness->settleUntil([&] { return quoteCalls.size() == 2 && !model()->swapping(); }));
    EXPECT_EQ(unlockSheets, 1);
    EXPECT_EQ(balanceRefreshes, (QList<Chains>{Chains::Bitcoin, Chains::Rune}));
    EXPECT_EQ(quoteCalls[1].destination, kOwnRune);
    // The new quote is on screen before anything is swapped.
    EXPECT_TRUE(swapCalls.isEmpty());
    EXPECT_EQ(text("swapOutputAmount"), QStringLiteral("10.1"));
    EXPECT_EQ(text("swapButton"), QStringLiteral("Swap"));
    EXPECT_TRUE(toasts().contains(QStringLiteral("Quote renewed: A new quote was fetched. Check it and press Swap again.")));

    ASSERT_TRUE(harness->press(QStringLiteral("swapButton")));
    ASSERT_TRUE(harness->settleUntil([&] { return !homes.isEmpty(); }));
    ASSERT_EQ(swapCalls.size(), 1);
    EXPECT_TRUE(swapCalls[0].memo.contains(kOwnRune));
    EXPECT_EQ(swapCalls[0].destination, kOwnRune);
    // The terms of the renewed quote and not the 10.2 shown before the unlock.
    EXPECT_EQ(swapCalls[0].amountOut, 10.1);
    EXPECT_EQ(swapCalls[0].phrase, kPhrase);
    // Still one: the second press neither unlocks again nor asks for a password, as the phrase is
    // at hand after the unlock.
    EXPECT_EQ(unlockSheets, 1);
}

TEST_F(SwapPageTest, WithoutAWalletTheButtonConnects)
{
    // Opened by its name without parameters, so the page falls back to its own pair, Maya Protocol
    // to THORChain.
    open(QStringLiteral("Swap"));
    EXPECT_EQ(text("swapFromTitle"), QStringLiteral("From Maya Protocol"));
    EXPECT_EQ(text("swapToTitle"), QStringLiteral("To THORChain"));
    EXPECT_EQ(text("warningText"), QStringLiteral("There is no wallet connected"));
    EXPECT_EQ(text("swapButton"), QStringLiteral("Connect Wallet"));
    // Enabled without an amount or a quote, because here the button opens the wallet list and does
    // not swap.
    EXPECT_TRUE(harness->actionEnabled(QStringLiteral("swapButton")));
    EXPECT_FALSE(shown("swapShortcuts"));
    harness->shots("PELKO_SWAP_SHOTS", QStringLiteral("swap-nowallet"));
    ASSERT_TRUE(harness->press(QStringLiteral("swapButton")));
    ASSERT_TRUE(harness->settleUntil([&] { return walletLists == 1; }));
    EXPECT_TRUE(quoteCalls.isEmpty());
}

TEST_F(SwapPageTest, AFailedSwapNeedsANewQuoteBeforeTheSecondAttempt)
{
    addWallet(true);
    open();
    typeAmount(QStringLiteral("0.5"));
    // One error for one attempt: the first swap fails with it and the second, with the list used
    // up, succeeds.
    swapErrors = {QStringLiteral("Insufficient funds for gas")};
    ASSERT_TRUE(harness->press(QStringLiteral("swapButton")));
    enterPassword(kPassword);
    ASSERT_TRUE(harness->settleUntil([&] { return swapCalls.size() == 1 && !model()->swapping(); }));
    EXPECT_TRUE(toasts().contains(QStringLiteral("Failure!: Insufficient funds for gas")));
    EXPECT_TRUE(homes.isEmpty());
    // The failure alone fetches no quote. A new one has to come from the user's next amount.
    ASSERT_EQ(quoteCalls.size(), 1);

    ASSERT_TRUE(harness->settleGone(QStringLiteral("confirmPasswordFieldInput")));
    EXPECT_FALSE(harness->actionEnabled(QStringLiteral("swapButton"))) << "never again on the refused terms";
    mayaOut = 10.5;
    // Another amount and another output than in the first attempt, so the checks below show that
    // the second swap takes nothing from the refused quote.
    typeAmount(QStringLiteral("0.6"));
    EXPECT_EQ(text("swapOutputAmount"), QStringLiteral("10.5")) << "a new quote, shown before the second attempt";
    EXPECT_EQ(swapCalls.size(), 1);
    ASSERT_TRUE(harness->press(QStringLiteral("swapButton")));
    ASSERT_TRUE(harness->settleUntil([&] { return swapCalls.size() == 2 && !homes.isEmpty(); }));
    EXPECT_EQ(swapCalls[1].amount, QStringLiteral("0.6"));
    EXPECT_EQ(swapCalls[1].amountOut, 10.5);
    EXPECT_FALSE(shown("confirmPasswordFieldInput")) << "the phrase is held";
}

TEST_F(SwapPageTest, AssetsWithoutASharedProviderSaySoInsteadOfStayingSilent)
{
    // No provider configured for ETH: ETH to RUNE cannot be quoted.
    getSupportedChainfromId(Chains::Ethereum, coins)->setSwapProviders({});
    // The request is still recorded, which typeAmount waits for, but it brings neither a quote nor
    // an error.
    answerFor = [](const std::optional<QString> &) { return QList<SwapQuoteStructPtr>{}; };
    addWallet(true);
    open(QStringLiteral("/swap?initialFromToken=Ethereum&initialToToken=Rune"));
    EXPECT_EQ(text("warningText"), QStringLiteral("No provider can swap ETH to RUNE right now"));
    typeAmount(QStringLiteral("0.5"));
    EXPECT_FALSE(harness->actionEnabled(QStringLiteral("swapButton")));
    EXPECT_EQ(text("warningText"), QStringLiteral("No provider can swap ETH to RUNE right now"));
    // The warning on the page is enough; an empty answer is not reported as a failure on top of
    // it.
    EXPECT_TRUE(toasts().isEmpty());
    harness->shots("PELKO_SWAP_SHOTS", QStringLiteral("swap-noprovider"));
}

// Two gates hold the swap and the balance refresh open, so each state in between can be looked at:
// swap running, balances awaited, free again. The hold belongs to the account, so it also binds a
// page that did not start the swap.
TEST_F(SwapPageTest, ASwapReportsAfterItsPageWasReplacedAndTheNewPageHoldsTheFundsUntilTheBalancesWereRead)
{
    addWallet(true);
    open();
    typeAmount(QStringLiteral("0.5"));
    // The swap fake waits on this until a value is set, which keeps the swap running across the
    // change of page.
    swapGate = std::make_shared<corvane::async::AsyncResult<bool>>();
    ASSERT_TRUE(harness->press(QStringLiteral("swapButton")));
    enterPassword(kPassword);
    ASSERT_TRUE(harness->settleUntil([&] { return swapCalls.size() == 1; }));

    // The provider has not answered yet when the page is replaced by a new one on the same funds.
    QPointer<SwapModel> first = model();
    CVRouter::instance()->go(QStringLiteral("/swap?initialFromToken=Bitcoin&initialToToken=Cacao"));
    // The pointer turns null when the old model is destroyed. Without that condition the old page,
    // ready as it is, could end the wait.
    ASSERT_TRUE(harness->settleUntil([&] { return !first && screen() && screen()->ready(); }));
    typeAmount(QStringLiteral("0.5"));
    EXPECT_EQ(text("swapOutputAmount"), QStringLiteral("10.2"));
    // The new page has a valid quote of its own, and still must not spend funds that the running
    // swap may be using.
    EXPECT_EQ(text("warningText"), QStringLiteral("A swap from this account is still running"));
    EXPECT_FALSE(harness->actionEnabled(QStringLiteral("swapButton")));

    // Put in place before the swap is let go. The refresh after the swap would otherwise run
    // straight through and the waiting text below could not be seen.
    balanceGate = std::make_shared<corvane::async::AsyncResult<bool>>();
    swapGate->setValue(true);
    const QString success = QStringLiteral("Swap successful!: Swapped BTC to RUNE");
    ASSERT_TRUE(harness->settleUntil([&] { return toasts().contains(success); }));
    // The position in the list of texts is also the position in the overlay's model, so the toast
    // itself is found through it.
    const AlertToast *toast = ToastOverlayModel::instance()->alertAt(int(toasts().indexOf(success)));
    ASSERT_TRUE(toast && toast->showCopy && toast->showViewDetails);
    // The copy button must give the transaction's id, even though the page that started the swap
    // no longer exists.
    QCoro::waitFor(toast->copyAction());
    EXPECT_EQ(clipboard.content, std::optional<QString>(QStringLiteral("0xswap")));
    EXPECT_TRUE(homes.isEmpty()) << "the page that swapped is gone; the new one stays";
    EXPECT_EQ(text("warningText"), QStringLiteral("Waiting for the balances after the last swap"));
    EXPECT_FALSE(harness->actionEnabled(QStringLiteral("swapButton")));
    harness->shots("PELKO_SWAP_SHOTS", QStringLiteral("swap-held"));

    balanceGate->setValue(true);
    ASSERT_TRUE(harness->settleUntil([&] { return harness->actionEnabled(QStringLiteral("swapButton")); }));
    // The last two refreshes are for the coins that were swapped, BTC and RUNE, although the new
    // page shows BTC and CACAO.
    EXPECT_EQ(balanceRefreshes.mid(balanceRefreshes.size() - 2), (QList<Chains>{Chains::Bitcoin, Chains::Rune}));
    EXPECT_FALSE(shown("swapWarning"));
}

TEST_F(SwapPageTest, ALeftPageStopsItsCountdownAndAsksNothingMore)
{
    addWallet(true);
    open();
    typeAmount(QStringLiteral("0.5"));
    // Guarded, since the page may be destroyed during the navigation below; the waits test it
    // before use.
    const QPointer<SwapModel> swap = model();
    ASSERT_TRUE(swap && swap->timerController()->running());
    const qsizetype asked = quoteCalls.size();

    // Another page over the swap page, as the bottom navigation opens one.
    CVRouter::instance()->pushNamed(QStringLiteral("Network"));
    ASSERT_TRUE(harness->settleUntil([&] { return swap && !swap->pageVisible(); }));
    EXPECT_FALSE(swap->timerController()->running());
    // Sixty seconds are twice the length of the count-down, so one that kept running would have
    // asked again. Steps of one second let its ticks come one by one.
    for (int second = 0; second < 60; ++second)
        harness->advance(1000);
    EXPECT_EQ(quoteCalls.size(), asked) << "a page out of sight asks for nothing";

    // Back on it, the page asks again for what it shows and counts down again.
    CVRouter::instance()->pop();
    // Exactly one more than before: the time out of sight is not made up for with several
    // requests.
    ASSERT_TRUE(harness->settleUntil([&] { return swap && quoteCalls.size() == asked + 1 && !swap->loadingQuote(); }));
    EXPECT_TRUE(swap->timerController()->running());
    EXPECT_EQ(text("swapOutputAmount"), QStringLiteral("10.2"));

    // Another swap page over it goes home: the page beneath leaves with it and asks nothing on the way.
    CVRouter::instance()->pushNamed(QStringLiteral("Swap"));
    // The count is taken after the page is covered again, so that the quote from coming back to it
    // is not mixed in.
    ASSERT_TRUE(harness->settleUntil([&] { return swap && !swap->pageVisible(); }));
    const qsizetype before = quoteCalls.size();
    CVRouter::instance()->goNamed(QStringLiteral("Network"));
    // Waits past the leaving animation, the time in which the page beneath could briefly count as
    // visible and ask.
    harness->advance(CVRouter::kLeaveMs + 100);
    EXPECT_EQ(quoteCalls.size(), before) << "a page left in the stack asked for a quote";
}

TEST_F(SwapPageTest, ASwapRefusedAfterThePasswordKeepsItsReasonAndSwapDisabledUntilTheNextQuote)
{
    addWallet(true);
    open();
    typeAmount(QStringLiteral("0.5"));
    swapErrors = {QStringLiteral("The price moved; ask for a new quote")};
    ASSERT_TRUE(harness->press(QStringLiteral("swapButton")));
    enterPassword(kPassword);
    ASSERT_TRUE(harness->settleUntil([&] { return swapCalls.size() == 1 && !model()->swapping(); }));
    // Long after the toast has gone, the reason stays and nothing can be swapped on the refused terms.
    for (int second = 0; second < 40; ++second)
        harness->advance(1000);
    ASSERT_TRUE(harness->settleUntil([&] { return toasts().isEmpty(); }));
    EXPECT_EQ(text("swapQuoteProblem"), QStringLiteral("The price moved; ask for a new quote"));
    // The figure of the refused quote is taken away too, leaving the reason without terms beside
    // it.
    EXPECT_EQ(text("swapOutputAmount"), QStringLiteral("0"));
    EXPECT_FALSE(harness->actionEnabled(QStringLiteral("swapButton")));
    EXPECT_EQ(quoteCalls.size(), 1);
    harness->shots("PELKO_SWAP_SHOTS", QStringLiteral("swap-refused"));

    typeAmount(QStringLiteral("0.6"));
    EXPECT_EQ(text("swapOutputAmount"), QStringLiteral("10.2"));
    EXPECT_FALSE(shown("swapQuoteProblem"));
    EXPECT_TRUE(harness->actionEnabled(QStringLiteral("swapButton")));
}

TEST_F(SwapPageTest, WithoutAProviderHostThePageSaysSoAndAsksNothing)
{
    // Set before the page is opened, with the three providers that the default answer names.
    unconfigured = {SwapProviders::Maya, SwapProviders::Thor, SwapProviders::Uniswap};
    addWallet(true);
    open();
    EXPECT_EQ(text("warningText"), QStringLiteral("No swap provider is configured"));
    // Typed directly, because typeAmount would fail waiting for a request. The 600 ms after it
    // cover the typing pause in which one would have started.
    ASSERT_TRUE(harness->type(QStringLiteral("swapAmountField"), QStringLiteral("0.5")));
    harness->advance(600);
    ASSERT_TRUE(harness->settleUntil([&] { return !model()->loadingQuote(); }));
    EXPECT_TRUE(quoteCalls.isEmpty());
    EXPECT_FALSE(harness->actionEnabled(QStringLiteral("swapButton")));
    // The message is still the same after typing: an amount does not turn it into a warning about
    // the balance or the pair.
    EXPECT_EQ(text("warningText"), QStringLiteral("No swap provider is configured"));
}

} // namespace
