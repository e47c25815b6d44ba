// The amount entry through the real application: shortcuts, the coin/fiat toggle, the warnings,
// the wallet's currency, a price of 0 and the coin picker.

#include "send_entry_test_base.h"

#include "amount_field_rule.h"
#include "exact_shares.h"
#include "corvane/custom_functions/amount_text.h"
#include "pages/send/entry/enter_amount_model.h"
#include "pages/send/entry/send_entry_services.h"

#include <QScopeGuard>

#include <cmath>
#include <stdexcept>

namespace {

// Fixture shared by the tests below. mount() builds the page and takes the entry's own model from
// it, typeAmount() and press() act as the user would, and the getters read what the page shows.
// Tests that call the model directly skip the page and check only its arithmetic.
class AmountEntryTest : public SendEntryTestBase
{
protected:
    // The amount entry on a phone page for Bitcoin (or `chain`), with the wallet's account on it
    // holding `balance`.
    void mount(double balance, bool unlocked = true, ChainDataStructPtr chain = nullptr,
               std::optional<Fiats> fiat = std::nullopt, QSize size = {390, 844})
    {
        useWallet(sendWallet(coins, balance, fiat));
        state->setIsUnlocked(unlocked);
        // Without a chain the page is for Bitcoin. A chain passed in brings its own price, but the
        // account is looked up by the chain's id, so the wallet must hold one for that id.
        chain = chain ? chain : coin(Chains::Bitcoin);
        account(*chain->id())->setBalance(balance);
        showHost(QStringLiteral("AmountHost.qml"), QStringLiteral("amountEntry"), size);
        entry->setProperty("chain", cvhandle::wrap(chain));
        // `unlocked` decides three things together: the app state, whether the entry gets an
        // account at all, and whether amounts are tested against the balance. With false, any
        // amount passes the balance test.
        entry->setProperty("account", unlocked ? cvhandle::wrap(account(*chain->id())) : QVariant());
        entry->setProperty("checkBalance", unlocked);
        entry->setProperty("canSelectAsset", true);
        model = qobject_cast<EnterAmountModel *>(entry->property("model").value<QObject *>());
        ASSERT_TRUE(model);
        // Stands in for the page's next step and only records the amount. The amount is taken by
        // value, so the coroutine keeps its own copy.
        model->setOnContinue([this](QString amount) -> QCoro::Task<> {
            continued << amount;
            co_return;
        });
        harness->processEvents();
    }
    void typeAmount(const QString &text)
    {
        ASSERT_TRUE(harness->type(QStringLiteral("amountField"), text));
        // Warnings and the Continue button follow the text only once the debounce has passed, so
        // time is moved on by exactly that long before a test reads them.
        harness->advance(EnterAmountModel::kDebounceMs);
    }
    QString field() const { return harness->text(QStringLiteral("amountField")); }
    QString warning() const { return harness->text(QStringLiteral("warningText")); }
    bool continueEnabled() const { return harness->actionEnabled(QStringLiteral("amountContinue")); }
    void press(const QString &name)
    {
        ASSERT_TRUE(harness->click(name)) << name.toStdString();
        harness->processEvents(30);
    }

    // Not owned here. Each mount() replaces it, so a pointer kept from an earlier mount must not
    // be used; it stays null in a test that builds its page without mount().
    EnterAmountModel *model = nullptr;
    // Amounts handed on by Continue, in order. Nothing clears the list within a test, so an
    // expectation has to name every amount since the test began.
    QStringList continued;
};

TEST_F(AmountEntryTest, ShortcutsNeverWriteMoreThanTheBalance)
{
    struct Case
    {
        double balance;
        // When set, the unit is toggled while the field is still empty, so the shortcut alone
        // writes the text and no converted amount is involved.
        bool fiat;
        const char *shortcut;
        // The exact text, including its form: 0.5 BTC is worth 32125 and reads "32125.0". For
        // 0.123456 BTC the value is 7932.048, which "100%" keeps and "Max." cuts to 7932.04. In
        // coins "Max." gives 0.12345, where rounding would give 0.12346, more than is held.
        const char *written;
    };
    // Bitcoin at 64250, with no unit factor on the fixture: the shares keep every digit. "Max."
    // cuts at 5 decimals (2 in fiat), fiat values of the shares at 5: none is ever above the
    // balance.
    const Case cases[] = {
        {0.123456, false, "maxShortcut", "0.12345"},
        {0.123456, false, "shortcut100%", "0.123456"},
        {0.123456, false, "shortcut50%", "0.061728"},
        {0.123456, false, "shortcut20%", "0.0246912"},
        {0.123454, false, "maxShortcut", "0.12345"},
        {12.3456, false, "shortcut20%", "2.46912"},
        {12.3456, false, "shortcut50%", "6.1728"},
        {0.123456, true, "shortcut50%", "3966.024"},
        {0.123456, true, "maxShortcut", "7932.04"},
        {0.123456, true, "shortcut100%", "7932.048"},
        {0.5, true, "maxShortcut", "32125.0"},
        {0.5, true, "shortcut50%", "16062.5"},
    };
    // Each row mounts a new page, so neither the text nor the fiat mode of the row before carries
    // over.
    for (const Case &c : cases) {
        SCOPED_TRACE(QStringLiteral("%1 at %2%3").arg(c.shortcut).arg(c.balance).arg(c.fiat ? " fiat" : "").toStdString());
        mount(c.balance);
        if (c.fiat)
            press(QStringLiteral("unitToggle"));
        press(QString::fromLatin1(c.shortcut));
        EXPECT_EQ(field(), QString::fromLatin1(c.written));
        EXPECT_EQ(warning(), QString()) << "a shortcut wrote more than the balance";
        EXPECT_TRUE(continueEnabled());
        EXPECT_EQ(model->isFiat(), c.fiat) << "a shortcut changed the mode";
    }
}

// The model remembers the amount of each share after the field has moved on: the second press
// overwrites the text with the fifth, yet the half can still be read.
TEST_F(AmountEntryTest, TheHalfAndFifthAreKept)
{
    mount(0.123456);
    press(QStringLiteral("shortcut50%"));
    press(QStringLiteral("shortcut20%"));
    EXPECT_EQ(model->fiftyPercentAmount(), QStringLiteral("0.061728"));
    EXPECT_EQ(model->twentyPercentAmount(), QStringLiteral("0.0246912"));
}

TEST_F(AmountEntryTest, EveryShortcutIsExactOnABalanceNoDoubleHolds)
{
    mount(0.5);
    auto chain = coin(Chains::Ethereum);
    auto held = account(Chains::Ethereum);
    for (const ExactShareRow &row : kExactShareRows) {
        SCOPED_TRACE(traceOf(row).toStdString());
        // The row's balance goes onto the chain and the account before the model is given them, so
        // the model never weighs the figures of the row before.
        holdExactly(*chain, *held, row);
        model->setChain(chain);
        model->setAccount(held);
        const struct
        {
            double share; // 0: "Max."
            const char *written;
        } shortcuts[] = {{1, row.all}, {0.5, row.half}, {0.2, row.fifth}, {0, row.max5}};
        // A share runs as a coroutine and has to be waited for before the text is read; "Max." is
        // a plain call and has written its text on return.
        for (const auto &s : shortcuts) {
            if (s.share > 0)
                QCoro::waitFor(model->applyShareTask(s.share));
            else
                model->applyMax();
            EXPECT_EQ(model->text(), QString::fromLatin1(s.written)) << s.share;
            EXPECT_EQ(model->warningText(), QString());
            // Compared in canonical form, because the text in the field may be spelled differently
            // from the amount derived from it.
            EXPECT_EQ(model->amountInCoin(), amounttext::canonical(QString::fromLatin1(s.written)));
        }
    }

    // On the page: 100 % of 0.099999999999999999 ETH is handed on whole, and 0.1 is refused.
    holdExactly(*chain, *held, kExactShareRows[0]);
    entry->setProperty("chain", cvhandle::wrap(chain));
    entry->setProperty("account", cvhandle::wrap(held));
    harness->processEvents();
    press(QStringLiteral("shortcut100%"));
    EXPECT_EQ(field(), QStringLiteral("0.099999999999999999"));
    press(QStringLiteral("amountContinue"));
    // The digits must travel as text: as a double, 0.099999999999999999 is the same number as 0.1,
    // and Continue would hand on one wei too much.
    EXPECT_EQ(continued, QStringList{"0.099999999999999999"});
    press(QStringLiteral("maxShortcut"));
    EXPECT_EQ(field(), QStringLiteral("0.09999"));
    // 0.1 ETH is 100000000000000000 wei against 99999999999999999 held. A comparison of doubles
    // would find the two equal and let it through.
    typeAmount(QStringLiteral("0.1"));
    EXPECT_EQ(warning(), QStringLiteral("Amount is greater than balance")) << "1 wei above the balance";
    EXPECT_FALSE(continueEnabled());
    // In fiat mode the balance's value is exact too: 0.099999999999999999 × 3120.55 is below 312.055.
    press(QStringLiteral("unitToggle"));
    press(QStringLiteral("shortcut100%"));
    // The exact value is 312.05499999… and is cut at five decimals. Rounding there would give
    // 312.055, the very amount refused below.
    EXPECT_EQ(field(), QStringLiteral("312.05499"));
    typeAmount(QStringLiteral("312.055"));
    EXPECT_EQ(warning(), QStringLiteral("Amount is greater than balance"));
}

// An account stored before balances kept their base units: the figure of 0.099999999999999999 ETH
// reads 0.1, one wei above it. It is read again as it arrives and before a shortcut weighs it; until
// a read succeeds no shortcut writes more than the figure shown.
TEST_F(AmountEntryTest, AnAccountWithoutBaseUnitsIsReadAgainBeforeAShortcut)
{
    mount(0.5);
    auto chain = coin(Chains::Ethereum);
    // Base units per coin. With it, 99999999999999999 base units read as 0.099999999999999999 ETH.
    chain->setConversion(1e18);
    auto held = account(Chains::Ethereum);
    // Switches the fake node below from failing to answering in the middle of the test; the lambda
    // holds it by reference, so a later change takes effect.
    bool answers = false;
    QList<Chains> reads;
    SendEntryServices::current().updateBalance = [&](ChainDataStruct c) -> QCoro::Task<> {
        // Noted before the failure is thrown, so reads that fail are counted as well.
        reads << *c.id();
        if (!answers)
            throw std::runtime_error("node is down");
        // A successful read stores both forms: the base units as exact text and the rounded figure
        // 0.1 as a double.
        held->setExactBalance(QStringLiteral("99999999999999999"), 0.1);
        co_return;
    };
    // The service outlives this test, while the lambda refers to its local variables. The guard is
    // declared after them, so it runs first and removes the lambda before they are gone.
    const auto restore = qScopeGuard([] { SendEntryServices::current().updateBalance = nullptr; });

    // Shown as 0.12345 ETH; its double's digits read 0.1234549. The node does not answer.
    held->setBalance(0.1234549);
    model->setChain(chain);
    model->setAccount(held);
    // The reads made while chain and account arrive are taken as a starting point. Only a minimum
    // of one is required, and the later checks count from here.
    const qsizetype arrived = reads.size();
    EXPECT_GE(arrived, 1) << "read again as it arrived";
    for (const double share : {1.0, 0.5})
        QCoro::waitFor(model->applyShareTask(share));
    EXPECT_EQ(reads.size(), arrived + 2) << "each shortcut reads again";
    model->applyMax();
    EXPECT_EQ(model->text(), QStringLiteral("0.12345"));
    // With no base units known, even 100 % falls back to the figure as shown, cut at five
    // decimals, because the further digits of the double may not be what is really held.
    QCoro::waitFor(model->applyShareTask(1));
    EXPECT_EQ(model->text(), QStringLiteral("0.12345")) << "not the double's 0.1234549";

    // Once the node answers, the base units are what every shortcut weighs.
    held->setBalance(0.1);
    answers = true;
    // This share triggers the read that succeeds, and it must wait for the result: the text comes
    // from the new base units, not from the 0.1 the account showed when the shortcut was applied.
    QCoro::waitFor(model->applyShareTask(1));
    EXPECT_EQ(model->text(), QStringLiteral("0.099999999999999999"));
    const qsizetype before = reads.size();
    QCoro::waitFor(model->applyShareTask(0.5));
    // Half of 99999999999999999 wei is 49999999999999999.5. The half wei is dropped, since
    // rounding it up would write more than the share.
    EXPECT_EQ(model->text(), QStringLiteral("0.049999999999999999"));
    EXPECT_EQ(reads.size(), before) << "no read once the base units are known";
}

// The lines that say what can be sent never say more than that: cut toward zero as the shortcuts
// write it, so the figure shown is one the field takes. 1999.999999 ADA read "2000.0 ADA", and 2000
// was refused as more than the balance.
TEST_F(AmountEntryTest, TheBalanceAndAvailableLinesNeverExceedWhatCanBeSent)
{
    struct Case
    {
        Chains chain;
        // Kept as text because 99999999999999999 is beyond the whole numbers a double can hold
        // exactly.
        const char *baseUnits;
        int decimals;
        const char *balanceLine, *availableLine; // ADA at 0.45, ETH at 3120.55
        const char *refused;                     // the figure rounding gave, one the field refuses
    };
    // 1999999999 units at 6 decimals are 1999.999999 ADA, cut at five decimals to 1999.99999.
    // Times 0.45 that balance is worth 899.99999955, cut at two to 899.99. Rounding would show
    // 2000 and 900, both more than can be sent.
    const Case cases[] = {
        {Chains::Cardano, "1999999999", 6, "1999.99999 ADA", "$899.99 USD available", "2000"},
        {Chains::Ethereum, "99999999999999999", 18, "0.09999 ETH", "$312.05 USD available", "0.1"},
    };
    mount(0.5);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.balanceLine);
        const auto chain = coin(c.chain);
        const auto held = account(c.chain);
        chain->setConversion(std::pow(10.0, c.decimals));
        // The double is derived from the same base units, so the account's two forms of the
        // balance agree.
        held->setExactBalance(QString::fromLatin1(c.baseUnits), amounttext::toDouble(amounttext::fromBaseUnits(
                                                                     QString::fromLatin1(c.baseUnits), c.decimals)));
        entry->setProperty("chain", cvhandle::wrap(chain));
        entry->setProperty("account", cvhandle::wrap(held));
        harness->processEvents();
        EXPECT_EQ(harness->text(QStringLiteral("balanceLine")), QString::fromLatin1(c.balanceLine));
        EXPECT_EQ(harness->text(QStringLiteral("availableLine")), QString::fromLatin1(c.availableLine));
        // Takes the figure before the first space, "1999.99999" out of "1999.99999 ADA", so the
        // text typed is exactly the one on the page.
        const QString shown = QString::fromLatin1(c.balanceLine).section(QLatin1Char(' '), 0, 0);
        typeAmount(shown);
        EXPECT_EQ(warning(), QString()) << "the figure shown is refused";
        typeAmount(QString::fromLatin1(c.refused));
        EXPECT_EQ(warning(), QStringLiteral("Amount is greater than balance"));
        // In fiat the value shown is taken too.
        press(QStringLiteral("unitToggle"));
        // Also drops the leading "$". The line groups thousands with a comma, which the field
        // reads as a decimal point, so a row's fiat value has to stay below 1000 for this to work.
        typeAmount(QString::fromLatin1(c.availableLine).section(QLatin1Char(' '), 0, 0).mid(1));
        EXPECT_EQ(warning(), QString()) << "the value shown is refused";
        // The page is mounted once for all rows, so the mode must be back in coins before the next
        // row types its coin figure.
        press(QStringLiteral("unitToggle"));
    }
}

TEST_F(AmountEntryTest, ToggleConvertsWithItsRounding)
{
    auto two = coinFixture(Chains::Solana, QStringLiteral("Solana"), QStringLiteral("SOL"), QStringLiteral("solana.svg"), 2);
    mount(0.5, true, two);
    typeAmount(QStringLiteral("1.234567"));
    press(QStringLiteral("unitToggle"));
    // At a price of 2, 1.234567 SOL is worth 2.469134. The toggle rounds to 2.47 where a shortcut
    // would cut, and 2.47 / 2 gives 1.235 on the way back, so toggling twice need not restore the
    // amount typed. The amount is above the balance of 0.5, which does not stop the conversion.
    EXPECT_EQ(field(), QStringLiteral("2.47"));
    EXPECT_EQ(harness->text(QStringLiteral("amountUnit")), QStringLiteral(" USD"));
    EXPECT_TRUE(harness->find(QStringLiteral("fiatPrefix")));
    press(QStringLiteral("unitToggle"));
    EXPECT_EQ(field(), QStringLiteral("1.235"));
    EXPECT_EQ(harness->text(QStringLiteral("amountUnit")), QStringLiteral(" SOL"));

    // An empty field only changes the unit.
    typeAmount(QString());
    press(QStringLiteral("unitToggle"));
    EXPECT_EQ(field(), QString());
    EXPECT_TRUE(model->isFiat());
    EXPECT_EQ(warning(), QString());
    EXPECT_FALSE(continueEnabled());
}

TEST_F(AmountEntryTest, WarningsAndContinueFollowTheTextAfterTheDebounce)
{
    mount(0.5);
    // Types through the harness and not through typeAmount(), which would already have let the
    // debounce pass.
    ASSERT_TRUE(harness->type(QStringLiteral("amountField"), QStringLiteral("0.6")));
    EXPECT_EQ(warning(), QString()) << "checked before the debounce ended";
    harness->advance(EnterAmountModel::kDebounceMs);
    EXPECT_EQ(warning(), QStringLiteral("Amount is greater than balance"));
    EXPECT_FALSE(continueEnabled());
    harness->shots("PELKO_SEND_ENTRY_SHOTS", QStringLiteral("amount-warning"));

    struct Case
    {
        const char *typed;
        const char *warning;
        bool enabled;
    };
    // The rows run on one page, each replacing the text before it. An empty field gives no warning
    // but still blocks Continue, exactly the balance is allowed, and the last row shows that a
    // warning goes away again.
    const Case cases[] = {
        {"", "", false}, {".", "Invalid input", false},
        {"0.5", "", true}, {"0.5000001", "Amount is greater than balance", false}, {"0.1", "", true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.typed);
        typeAmount(QString::fromLatin1(c.typed));
        EXPECT_EQ(warning(), QString::fromLatin1(c.warning));
        EXPECT_EQ(continueEnabled(), c.enabled);
    }
    // Letters never reach the field.
    typeAmount(QStringLiteral("1a-2"));
    // Keys are filtered one by one: "a" and "-" are dropped while the digits around them stay.
    EXPECT_EQ(field(), QStringLiteral("12"));
}

TEST_F(AmountEntryTest, ALongAmountShowsItsBeginning)
{
    mount(5);
    expectLongAmountShowsItsBeginning(*harness, QStringLiteral("amountField"));
}

// An amount a shortcut writes shows its beginning, whether or not the field had the keyboard
// (9996.56623700000000369 once showed as "…0000000369"); the next key still goes at its end.
TEST_F(AmountEntryTest, AShortcutShowsTheBeginningOfItsAmount)
{
    struct Case
    {
        bool typedFirst; // the field has the keyboard when the shortcut is pressed
        const char *shortcut;
        const char *written;
    };
    const Case cases[] = {
        {false, "shortcut100%", "9996.56623700000000369"},
        {true, "shortcut100%", "9996.56623700000000369"},
        {true, "shortcut50%", "4998.283118500000001845"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.shortcut) + (c.typedFirst ? " after typing" : ""));
        mount(5);
        auto chain = coin(Chains::Ethereum);
        auto held = account(Chains::Ethereum);
        // The figures in the table belong to this row, 9996.56623700000000369 and its half, so the
        // index and the table have to change together.
        holdExactly(*chain, *held, kExactShareRows[4]);
        entry->setProperty("chain", cvhandle::wrap(chain));
        entry->setProperty("account", cvhandle::wrap(held));
        harness->processEvents();
        if (c.typedFirst)
            typeAmount(QStringLiteral("1"));
        QQuickItem *amount = harness->find(QStringLiteral("amountField"));
        ASSERT_NE(amount, nullptr);
        // Confirms the starting point of the row: typing gives the field the keyboard, and a new
        // page does not.
        EXPECT_EQ(amount->hasActiveFocus(), c.typedFirst);
        press(QString::fromLatin1(c.shortcut));
        ASSERT_EQ(field(), QString::fromLatin1(c.written));
        // An amount that fitted would show its beginning in any case, and the checks below would
        // prove nothing.
        ASSERT_GT(amount->property("contentWidth").toReal(), amount->width()) << "the amount must be wider than its field";
        QRectF first;
        // Gives the place of the first character relative to the field. If the text were scrolled
        // to its end, x would be well below 0; half a pixel is allowed for fractions in the
        // layout.
        QMetaObject::invokeMethod(amount, "positionToRectangle", Q_RETURN_ARG(QRectF, first), Q_ARG(int, 0));
        EXPECT_GE(first.x(), -0.5) << "the field shows digits from the middle of the amount";
        EXPECT_FALSE(UiHarness::findIn(amount, QStringLiteral("amountStartMark")));
        EXPECT_TRUE(UiHarness::findIn(amount, QStringLiteral("amountEndMark")));
        if (c.typedFirst) {
            // Sent to the window, so it lands wherever the keyboard focus and the cursor are. This
            // shows that the shortcut left both in place although the view moved to the beginning.
            QTest::keyClick(harness->window(), Qt::Key_7);
            harness->processEvents(20);
            EXPECT_EQ(field(), QString::fromLatin1(c.written) + QLatin1Char('7')) << "the key went elsewhere than the end";
        }
    }
}

TEST_F(AmountEntryTest, ACommaIsThePointAndAPasteOfAnythingElseIsRefusedWhole)
{
    mount(5);
    expectAmountFieldRule(*harness, QStringLiteral("amountField"));
    typeAmount(QStringLiteral("1,5"));
    EXPECT_EQ(warning(), QString());
    press(QStringLiteral("amountContinue"));
    // The comma has become a point by the time the amount is handed on, so the receiver sees only
    // one spelling.
    EXPECT_EQ(continued, QStringList{"1.5"});
}

TEST_F(AmountEntryTest, ContinueHandsOnCoinUnitsInBothModes)
{
    auto sixty = coinFixture(Chains::Solana, QStringLiteral("Solana"), QStringLiteral("SOL"), QStringLiteral("solana.svg"), 60);
    mount(0.5, true, sixty);
    typeAmount(QStringLiteral("0.25"));
    press(QStringLiteral("amountContinue"));
    press(QStringLiteral("unitToggle"));
    typeAmount(QStringLiteral("30"));
    press(QStringLiteral("amountContinue"));
    // The 30 typed in fiat is handed on as 30 / 60 = 0.5 coins, which is the whole balance and
    // still accepted. The first entry is from the press in coin mode.
    EXPECT_EQ(continued, (QStringList{"0.25", "0.5"}));

    // In fiat mode the balance test takes the unrounded fiat value: 30 is exactly 0.5 × 60.
    typeAmount(QStringLiteral("30.01"));
    EXPECT_EQ(warning(), QStringLiteral("Amount is greater than balance"));
}

TEST_F(AmountEntryTest, AWalletInEurosShowsItsCurrency)
{
    mount(0.5, true, nullptr, Fiats::EUR);
    EXPECT_EQ(harness->text(QStringLiteral("balanceLine")), QStringLiteral("0.5 BTC"));
    // 0.5 × 64250 is 32125: the line groups the thousands and leaves out decimals for a whole
    // value, unlike the "32125.0" a shortcut writes into the field.
    EXPECT_EQ(harness->text(QStringLiteral("availableLine")), QStringLiteral("€32,125 EUR available"));
    press(QStringLiteral("unitToggle"));
    EXPECT_EQ(harness->text(QStringLiteral("fiatPrefix")), QStringLiteral("€"));
    EXPECT_EQ(harness->text(QStringLiteral("amountUnit")), QStringLiteral(" EUR"));
}

TEST_F(AmountEntryTest, APriceOfZeroMakesFiatInputInvalid)
{
    auto unpriced = coinFixture(Chains::Solana, QStringLiteral("Solana"), QStringLiteral("SOL"), QStringLiteral("solana.svg"), 0);
    // Mounted without an account, so no balance test can refuse the 5 and the price alone decides
    // the outcome.
    mount(0.5, false, unpriced);
    typeAmount(QStringLiteral("5"));
    EXPECT_TRUE(continueEnabled());
    // Nothing to convert with: the text stays, and as fiat it leads to no coin amount.
    press(QStringLiteral("unitToggle"));
    EXPECT_EQ(field(), QStringLiteral("5"));
    EXPECT_EQ(warning(), QStringLiteral("Invalid input"));
    EXPECT_FALSE(continueEnabled());
    // There is no amount at all, rather than a 0 or the result of a division by the price of 0.
    EXPECT_FALSE(model->amountInCoin());
    // The text was left as it was, so going back to coins makes the same 5 valid again.
    press(QStringLiteral("unitToggle"));
    EXPECT_EQ(field(), QStringLiteral("5"));
    EXPECT_TRUE(continueEnabled());
}

TEST_F(AmountEntryTest, WithoutAnAccountNoBalanceIsShownOrWritten)
{
    mount(0.5, false);
    EXPECT_FALSE(harness->find(QStringLiteral("maxShortcut")));
    EXPECT_FALSE(harness->find(QStringLiteral("balanceLine")));
    // This shortcut is still on the page without an account, unlike "Max.", but has no balance to
    // take a share of and leaves the field empty.
    press(QStringLiteral("shortcut100%"));
    EXPECT_EQ(field(), QString());
    // The receive page's way: no balance test, so any amount may be asked for.
    typeAmount(QStringLiteral("1000"));
    EXPECT_EQ(warning(), QString());
    press(QStringLiteral("amountContinue"));
    EXPECT_EQ(continued, (QStringList{"1000"}));
}

TEST_F(AmountEntryTest, PickingAnotherAssetClearsTheFieldAndKeepsTheMode)
{
    mount(0.5);
    typeAmount(QStringLiteral("0.2"));
    press(QStringLiteral("unitToggle"));
    press(QStringLiteral("amountAssetRow"));
    ASSERT_TRUE(harness->settleFor(QStringLiteral("amountCoinPicker")));
    auto *picker = qobject_cast<SelectCoinModel *>(
        harness->find(QStringLiteral("amountCoinPicker"))->property("model").value<QObject *>());
    ASSERT_TRUE(picker);
    // While the balance is tested only funded coins are offered.
    ASSERT_EQ(picker->coins()->count(), 1);
    EXPECT_EQ(picker->coins()->coinAt(0)->id(), Chains::Bitcoin);
    // The one coin offered is the Bitcoin already on the page, so it is the pick itself that
    // clears the field, not a change of chain.
    picker->select(0);
    ASSERT_TRUE(harness->settleGone(QStringLiteral("amountCoinPicker")));
    // The pick also reaches the application's state, not just this entry.
    EXPECT_EQ(state->selectedChain()->id(), Chains::Bitcoin);
    EXPECT_EQ(field(), QString());
    EXPECT_TRUE(model->isFiat());
}

TEST_F(AmountEntryTest, APageThatHoldsTheModelKeepsItsParametersAndText)
{
    // Does the work of mount() by hand, because here the page supplies the model instead of the
    // entry.
    useWallet(sendWallet(coins, 0.5));
    state->setIsUnlocked(true);
    harness = std::make_unique<UiHarness>();
    setRoutePage(kHostRoute, hostUrl(QStringLiteral("WrappedAmountHost.qml")));
    ASSERT_TRUE(harness->mountRoute(kHostRoute, 390, 844));
    QQuickItem *page = nullptr;
    ASSERT_TRUE(harness->waitUntil([&] {
        page = harness->find(QStringLiteral("amountHost"));
        return page != nullptr;
    }));
    // The page is the parent and so deletes the model.
    auto *held = new EnterAmountModel(page);
    // Keeps the entry from disposing of a model that belongs to the page.
    held->setDisposeWithView(false);
    held->setChain(coin(Chains::Bitcoin));
    held->setAccount(account(Chains::Bitcoin));
    held->setCheckBalance(true);
    held->setOnContinue([this](QString amount) -> QCoro::Task<> {
        continued << amount;
        co_return;
    });
    // The model is handed over only when chain, account and balance test are set, so the checks
    // below show whether the entry leaves them as it found them.
    page->setProperty("held", QVariant::fromValue(held));
    ASSERT_TRUE(harness->waitFor(QStringLiteral("amountEntry")));
    harness->processEvents();
    EXPECT_EQ(harness->text(QStringLiteral("balanceLine")), QStringLiteral("0.5 BTC"));
    typeAmount(QStringLiteral("0.6"));
    EXPECT_EQ(warning(), QStringLiteral("Amount is greater than balance"));
    typeAmount(QStringLiteral("0.3"));
    press(QStringLiteral("amountContinue"));
    EXPECT_EQ(continued, QStringList{"0.3"});
    // The entry worked on the page's own model, and Continue did not clear its text.
    EXPECT_EQ(held->text(), QStringLiteral("0.3"));
}

} // namespace
