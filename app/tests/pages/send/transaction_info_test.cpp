// The confirmation sheet through the real application: texts, the fee quote and its renewal,
// the balance check of amount and fee, Confirm and its outcomes.

#include "send_fixture.h"

#include "corvane/custom_functions/amount_text.h"
#include "custom_code/actions/send_transaction.h"
#include "pages/send/transaction_info_model.h"

namespace {

class TransactionInfoTest : public SendTest
{
protected:
    struct Outcome
    {
        QStringList successes, errors;
        int backs = 0;
    };

    // Opens the sheet over a plain page for `amount` of `asset` to `address`.
    void open(Chains asset, double amount, std::optional<ContactStruct> contact = std::nullopt,
              QString address = kAliceBtc, std::optional<QString> memo = std::nullopt)
    {
        openText(asset, amounttext::fromDouble(amount), std::move(contact), std::move(address), std::move(memo));
    }
    // The same for an amount as its decimal text.
    void openText(Chains asset, QString amount, std::optional<ContactStruct> contact = std::nullopt,
                  QString address = kAliceBtc, std::optional<QString> memo = std::nullopt)
    {
        if (!harness) {
            ASSERT_TRUE(ui().mountRoute(QStringLiteral("Contacts"), 390, 844));
        }
        TransactionInfoRequest r;
        r.onBack = [this]() -> QCoro::Task<> { ++outcome.backs; co_return; };
        r.account = getAccountFromCurrentWallet(asset, state->currentWallet());
        r.address = address;
        r.contact = std::move(contact);
        r.chain = chain(asset);
        r.amount = amount;
        r.onSuccess = [this](QString hash, bool pending) -> QCoro::Task<> {
            outcome.successes << (pending ? hash + QStringLiteral(" pending") : hash);
            co_return;
        };
        r.onError = [this](QString error) -> QCoro::Task<> { outcome.errors << error; co_return; };
        r.mnemonic = kPhrase;
        r.memo = std::move(memo);
        TransactionInfoModel::showSheet(std::move(r));
        ASSERT_TRUE(ui().waitFor(QStringLiteral("transactionConfirm")));
    }

    TransactionInfoModel *model()
    {
        QQuickItem *view = ui().find(QStringLiteral("transactionInfo"));
        return view ? qobject_cast<TransactionInfoModel *>(view->property("model").value<QObject *>()) : nullptr;
    }

    bool waitQuoted(int n) { return ui().waitUntil([&] { return feeCalls.size() >= n && model() && model()->hasFee(); }); }

    Outcome outcome;
};

TEST_F(TransactionInfoTest, ShowsThePaymentQuotesTheFeeEvery25SecondsAndSendsTheFeeShown)
{
    addWallet();
    corvane::async::AsyncResult<QString> first;
    pendingFees.push_back(first);
    ContactStruct alice;
    alice.setAlias(QStringLiteral("Alice"));
    open(Chains::Bitcoin, 0.1, alice, kAliceBtc, QStringLiteral("for lunch"));

    // Quoting: no fee, the count-down still at 25, Confirm disabled.
    EXPECT_EQ(ui().text("transactionAsset"), "Bitcoin (BTC)");
    EXPECT_EQ(ui().text("transactionFrom"), "(bc1qown...own)");
    EXPECT_EQ(ui().text("transactionContact"), "Alice");
    EXPECT_EQ(ui().text("transactionAddress"), "bc1qali...ice");
    EXPECT_EQ(ui().text("transactionTotal"), "0.1 BTC");
    EXPECT_EQ(ui().text("transactionTotalFiat"), "≈$6425.0 USD");
    EXPECT_EQ(ui().find("transactionFee"), nullptr);
    EXPECT_FALSE(ui().actionEnabled("transactionConfirm"));
    ui().advance(5000);
    EXPECT_EQ(ui().text("transactionCountdown"), "25");

    ASSERT_EQ(feeCalls.size(), 1);
    EXPECT_EQ(feeCalls[0].recipient, kAliceBtc);
    EXPECT_EQ(feeCalls[0].amount, "0.1");
    EXPECT_EQ(feeCalls[0].phrase, kPhrase);
    EXPECT_EQ(feeCalls[0].memo, QStringLiteral("for lunch"));
    first.setValue(QStringLiteral("0.00021"));
    ASSERT_TRUE(waitQuoted(1));
    EXPECT_EQ(ui().text("transactionFee"), "0.0002100000 BTC");
    EXPECT_EQ(ui().text("transactionPlusFee"), "+ Fee (0.0002100000 BTC)");
    EXPECT_EQ(ui().text("transactionFeeFiat"), "≈$13.49 USD");
    EXPECT_TRUE(ui().actionEnabled("transactionConfirm"));
    EXPECT_TRUE(toasts().isEmpty());

    // The count-down runs, and at its end the same payment is quoted again.
    ui().advance(10000);
    EXPECT_EQ(ui().text("transactionCountdown"), "15");
    fees = {QStringLiteral("0.00025")};
    ASSERT_TRUE(ui().settleUntil([&] { return feeCalls.size() == 2 && ui().text("transactionFee") == "0.0002500000 BTC"; }));
    EXPECT_EQ(feeCalls[1].amount, "0.1");
    EXPECT_EQ(feeCalls[1].memo, QStringLiteral("for lunch"));
    EXPECT_EQ(model()->refreshedFee(), QStringLiteral("0.00025"));
    EXPECT_EQ(model()->initialFee(), QStringLiteral("0.00021"));

    // Confirm while a re-quote is under way: the late answer changes nothing and no quote follows.
    corvane::async::AsyncResult<QString> late;
    pendingFees.push_back(late);
    ASSERT_TRUE(ui().settleUntil([&] { return feeCalls.size() == 3; }));
    state->setTempPassword(QStringLiteral("typed"));
    ASSERT_TRUE(ui().click("transactionConfirm"));
    ASSERT_TRUE(ui().waitUntil([&] { return outcome.successes.size() == 1; }));
    late.setValue(QStringLiteral("0.9"));
    ui().advance(60000);
    settle();
    EXPECT_EQ(feeCalls.size(), 3);
    EXPECT_EQ(ui().text("transactionFee"), "0.0002500000 BTC");
    ASSERT_EQ(sendCalls.size(), 1);
    EXPECT_EQ(sendCalls[0].amount, "0.1");
    EXPECT_EQ(sendCalls[0].recipient, kAliceBtc);
    EXPECT_EQ(sendCalls[0].phrase, kPhrase);
    EXPECT_EQ(sendCalls[0].memo, QStringLiteral("for lunch"));
    EXPECT_EQ(sendCalls[0].shownFee, QStringLiteral("0.00025"));
    EXPECT_EQ(outcome.successes, QStringList{"0xhash/1?"});
    EXPECT_TRUE(state->tempPassword().isEmpty());
    // It never closes itself.
    EXPECT_NE(ui().find("transactionInfo"), nullptr);
}

// The held payments' toasts leave the sheet's Confirm in sight.
TEST_F(TransactionInfoTest, ToastsLeaveConfirmInSight)
{
    addWallet();
    open(Chains::Bitcoin, 0.1);
    ASSERT_TRUE(waitQuoted(1));
    expectHeldPaymentToastsClearOf(ui(), {QStringLiteral("transactionConfirm")});
    ui().shots("PELKO_SEND_SHOTS", QStringLiteral("send-sheet-held-toasts"));
}

// The sheet shows what is signed: every digit of the amount, the memo whole, the fee.
TEST_F(TransactionInfoTest, ShowsTheAmountInAllItsDigitsAndTheMemoAsTheyAreSent)
{
    auto wallet = addWallet();
    getAccountFromCurrentWallet(Chains::Ethereum, wallet)->setBalance(1);
    chain(Chains::Ethereum)->setConversion(1e18);
    fees = {QStringLiteral("0.000021")};
    const QString memo = QStringLiteral("=:ETH.USDC-0XA0B86991C6218B36C1D19D4A2E9EB0CE3606EB48:0xrecipient:0/1/0");
    openText(Chains::Ethereum, QStringLiteral("0.123456789012345678"), std::nullopt, kAliceBtc, memo);
    ASSERT_TRUE(waitQuoted(1));
    EXPECT_EQ(ui().text("transactionTotal"), "0.123456789012345678 ETH");
    EXPECT_EQ(ui().text("transactionMemo"), memo);
    EXPECT_EQ(ui().text("transactionFee"), "0.0000210000 ETH");
    EXPECT_EQ(ui().text("transactionPlusFee"), "+ Fee (0.0000210000 ETH)");
    // Wrapped, never elided: the whole amount and memo are laid out inside the sheet.
    for (const char *name : {"transactionTotal", "transactionMemo"}) {
        QQuickItem *item = ui().find(QString::fromLatin1(name));
        ASSERT_NE(item, nullptr) << name;
        EXPECT_FALSE(item->property("truncated").toBool()) << name;
        const QRectF box = item->mapRectToScene(QRectF(0, 0, item->width(), item->height()));
        EXPECT_LE(box.right(), 390) << name;
    }
    ui().shots("PELKO_SEND_SHOTS", QStringLiteral("send-sheet-digits"));
    state->setTempPassword(QStringLiteral("typed"));
    ASSERT_TRUE(ui().click("transactionConfirm"));
    ASSERT_TRUE(ui().waitUntil([&] { return outcome.successes.size() == 1; }));
    ASSERT_EQ(sendCalls.size(), 1);
    EXPECT_EQ(sendCalls[0].amount, "0.123456789012345678");
    EXPECT_EQ(sendCalls[0].memo, memo);
    EXPECT_EQ(feeCalls[0].amount, "0.123456789012345678");
}

TEST_F(TransactionInfoTest, NoMemoRowWithoutAMemoAndNothingToConfirmBelowOneBaseUnit)
{
    addWallet();
    chain(Chains::Bitcoin)->setConversion(1e8);
    struct Case
    {
        const char *amount;
        const char *total;
        const char *warning;
    };
    const Case cases[] = {
        {"2", "2.0 BTC", ""},
        {"0.00000001", "0.00000001 BTC", ""},
        {"0.000000009", "0.000000009 BTC", "The amount must be at least 0.00000001 BTC"},
        {"0", "0.0 BTC", "The amount must be greater than 0"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.amount);
        getAccountFromCurrentWallet(Chains::Bitcoin, state->currentWallet())->setBalance(5);
        openText(Chains::Bitcoin, QString::fromLatin1(c.amount), std::nullopt, kAliceBtc, QString());
        ASSERT_TRUE(waitQuoted(1));
        EXPECT_EQ(ui().find("transactionMemo"), nullptr);
        EXPECT_EQ(ui().text("transactionTotal"), QString::fromLatin1(c.total));
        EXPECT_EQ(ui().text("transactionAmountWarning"), QString::fromLatin1(c.warning));
        EXPECT_EQ(ui().actionEnabled("transactionConfirm"), QString::fromLatin1(c.warning).isEmpty());
        model()->confirm();
        settle();
        CVRouter::instance()->popWith(std::nullopt);
        ASSERT_TRUE(ui().settleGone(QStringLiteral("transactionInfo")));
        feeCalls.clear();
    }
    EXPECT_EQ(sendCalls.size(), 2) << "only the amounts of at least one base unit went out";
}

TEST_F(TransactionInfoTest, FeeTexts)
{
    const std::vector<std::pair<QString, QString>> cases{
        {"0.00021", "0.0002100000"},  {"0.000021", "0.0000210000"}, {"0.123456789", "0.1234567900"},
        {"0.000000005", "0.0000000100"}, {"1e-9", "< 0.00000001"},   {"5", "5.0000000000"},
        {"0", "0.0000000000"},           {"7.25e-16", "< 0.00000001"},
        {"", ""},                      {".", ""},                    {"abc", ""},
        {"inf", ""},
    };
    for (const auto &[fee, shown] : cases)
        EXPECT_EQ(TransactionInfoModel::feeText(fee), shown) << fee.toStdString();
}

// A fee below the figure's last digit reads as less than that digit, never as free, and the send
// is bounded by the fee as quoted, never by the rounded figure (which would be 0).
TEST_F(TransactionInfoTest, AFeeBelowTheShownPrecisionReadsAsLessAndBoundsTheSendByItsExactValue)
{
    auto wallet = addWallet();
    getAccountFromCurrentWallet(Chains::Ethereum, wallet)->setBalance(1);
    chain(Chains::Ethereum)->setConversion(1e18);
    struct Case { const char *quote; const char *wei; };
    const Case cases[] = {{"7.25e-16", "725"}, {"0.000000000000725", "725000"}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.quote);
        fees = {QString::fromLatin1(c.quote)};
        openText(Chains::Ethereum, QStringLiteral("0.01"), std::nullopt, kAliceBtc, QString());
        ASSERT_TRUE(waitQuoted(1));
        EXPECT_EQ(ui().text("transactionFee"), "< 0.00000001 ETH");
        EXPECT_EQ(ui().text("transactionPlusFee"), "+ Fee (< 0.00000001 ETH)");
        state->setTempPassword(QStringLiteral("typed"));
        ASSERT_TRUE(ui().click("transactionConfirm"));
        ASSERT_TRUE(ui().waitUntil([&] { return !sendCalls.isEmpty(); }));
        ASSERT_TRUE(sendCalls.last().shownFee.has_value());
        EXPECT_EQ(pelko::services::toBaseUnits(Chains::Ethereum, state->supportedChains(), *sendCalls.last().shownFee),
                  QString::fromLatin1(c.wei));
        sendCalls.clear();
        feeCalls.clear();
        harness.reset();
    }
}

TEST_F(TransactionInfoTest, AmountAndFeeAreCheckedAgainstTheirOwnTokens)
{
    auto wallet = addWallet();
    struct Case
    {
        Chains asset;
        double balance, feeTokenBalance, amount;
        QString fee;
        bool isShort;
    };
    const std::vector<Case> cases{
        {Chains::Bitcoin, 0.3, 0, 0.1, "0.2", false},     // exactly amount plus fee
        {Chains::Bitcoin, 0.3, 0, 0.1, "0.2000001", true},
        {Chains::Bitcoin, 0, 0, 0.1, "0", true},
        {Chains::USDC, 50, 0.001, 50, "0.0005", false},  // USDC for the amount, ETH for the fee
        {Chains::USDC, 50, 0.0001, 50, "0.0005", true},  // too little ETH
        {Chains::USDC, 49, 5, 50, "0.0005", true},       // too little USDC
        {Chains::USDC, 50.0005, 0, 50, "0.0005", true},  // the fee is not paid in USDC
        {Chains::Bitcoin, 0.3, 0, 0.1, "not a number", false},
    };
    for (const Case &c : cases) {
        getAccountFromCurrentWallet(c.asset, wallet)->setBalance(c.balance);
        getAccountFromCurrentWallet(Chains::ArbitrumEth, wallet)->setBalance(c.feeTokenBalance);
        EXPECT_EQ(TransactionInfoModel::isShort(*state, *getAccountFromCurrentWallet(c.asset, wallet), *chain(c.asset), amounttext::fromDouble(c.amount), c.fee),
                  c.isShort)
            << enumName(c.asset).toStdString() << " " << c.fee.toStdString();
    }
}

TEST_F(TransactionInfoTest, UsdcOnArbitrumWithEnoughUsdcAndTooLittleEthWarnsAfterEveryQuote)
{
    auto wallet = addWallet();
    getAccountFromCurrentWallet(Chains::USDC, wallet)->setBalance(100);
    getAccountFromCurrentWallet(Chains::ArbitrumEth, wallet)->setBalance(0.00001);
    fees = {QStringLiteral("0.00004")};
    open(Chains::USDC, 25, ContactStruct{});

    ASSERT_TRUE(waitQuoted(1));
    // The fee is the fee token's: its symbol and its price.
    EXPECT_EQ(ui().text("transactionFee"), "0.0000400000 ETH");
    EXPECT_EQ(ui().text("transactionFeeFiat"), "≈$0.12 USD");
    EXPECT_EQ(ui().text("transactionTotal"), "25.0 USDC");
    EXPECT_EQ(ui().text("transactionContact"), "-");
    EXPECT_FALSE(ui().actionEnabled("transactionConfirm"));
    ASSERT_EQ(toasts().size(), 1);
    EXPECT_EQ(toasts()[0], TransactionInfoModel::kShortTitle + QStringLiteral(": ") + TransactionInfoModel::kShortText);
    EXPECT_TRUE(lastToast()->showErrorIcon);

    // Still short at the next quote: warned again; funded by the one after it: Confirm enabled.
    ASSERT_TRUE(ui().settleUntil([&] { return feeCalls.size() == 2 && shownToasts.size() == 2; }));
    EXPECT_FALSE(ui().actionEnabled("transactionConfirm"));
    getAccountFromCurrentWallet(Chains::ArbitrumEth, wallet)->setBalance(0.001);
    ASSERT_TRUE(ui().settleUntil([&] { return feeCalls.size() == 3; }));
    ASSERT_TRUE(ui().waitUntil([&] { return ui().actionEnabled("transactionConfirm"); }));
    EXPECT_EQ(shownToasts, QStringList(2, TransactionInfoModel::kShortTitle));
}

TEST_F(TransactionInfoTest, EuroWalletShowsItsCurrencyAndAnUnknownRecipient)
{
    addWallet(Fiats::EUR);
    open(Chains::Bitcoin, 2);
    ASSERT_TRUE(waitQuoted(1));
    EXPECT_EQ(ui().text("transactionContact"), "Unknown user");
    EXPECT_EQ(ui().text("transactionTotal"), "2.0 BTC");
    EXPECT_EQ(ui().text("transactionTotalFiat"), "≈€128500.0 EUR");
    EXPECT_EQ(ui().text("transactionFeeFiat"), "≈€1.35 EUR");
    ui().shots("PELKO_SEND_SHOTS", QStringLiteral("send-sheet-ready"));
}

TEST_F(TransactionInfoTest, FailuresReachTheOpenerAndLeaveConfirmUsable)
{
    addWallet();
    open(Chains::Bitcoin, 0.1);
    ASSERT_TRUE(waitQuoted(1));

    // An error in the result.
    sendError = QStringLiteral("insufficient funds for gas");
    state->setTempPassword(QStringLiteral("typed"));
    ASSERT_TRUE(ui().click("transactionConfirm"));
    ASSERT_TRUE(ui().waitUntil([&] { return outcome.errors.size() == 1; }));
    EXPECT_EQ(outcome.errors[0], "insufficient funds for gas");
    EXPECT_TRUE(state->tempPassword().isEmpty());
    ASSERT_TRUE(ui().waitUntil([&] { return ui().actionEnabled("transactionConfirm"); }));
    EXPECT_FALSE(model()->isSending());

    // A failure to prepare the chain is thrown: it reaches the opener the same way.
    sendError.clear();
    throwSend = true;
    state->setTempPassword(QStringLiteral("typed"));
    ASSERT_TRUE(ui().click("transactionConfirm"));
    ASSERT_TRUE(ui().waitUntil([&] { return outcome.errors.size() == 2; }));
    EXPECT_EQ(outcome.errors[1], "Invalid mnemonic");
    EXPECT_TRUE(state->tempPassword().isEmpty());
    EXPECT_FALSE(model()->isSending());
    EXPECT_TRUE(outcome.successes.isEmpty());
    EXPECT_EQ(sendCalls.size(), 2);

    // The back arrow goes to the opener.
    ASSERT_TRUE(ui().click("topBarLeft"));
    ASSERT_TRUE(ui().waitUntil([&] { return outcome.backs == 1; }));
}

// Whether confirmed or only broadcast, a payment that went out is reported as sent and never sent
// again from the sheet; while it runs, the back arrow cannot abandon it.
TEST_F(TransactionInfoTest, APaymentThatWentOutIsNeverSentAgain)
{
    addWallet();
    for (const bool pending : {false, true}) {
        SCOPED_TRACE(pending ? "pending" : "confirmed");
        sendCalls.clear();
        outcome = {};
        sendPending = pending;
        corvane::async::AsyncResult<SendResultStruct> held;
        heldSends.push_back(held);
        open(Chains::Bitcoin, 0.1);
        ASSERT_TRUE(waitQuoted(1));
        TransactionInfoModel *m = model();
        ASSERT_TRUE(ui().click("transactionConfirm"));
        ASSERT_TRUE(ui().waitUntil([&] { return m->isSending(); }));
        m->back();
        m->confirm();
        settle();
        EXPECT_EQ(outcome.backs, 0);
        SendResultStruct result;
        result.setHash(QStringLiteral("0xsent")).setPending(pending ? std::optional(true) : std::nullopt);
        held.setValue(result);
        ASSERT_TRUE(ui().waitUntil([&] { return outcome.successes.size() == 1; }));
        EXPECT_EQ(outcome.successes[0], pending ? "0xsent pending" : "0xsent");
        EXPECT_TRUE(outcome.errors.isEmpty());

        // The opener keeps the sheet: a second press sends nothing.
        settle();
        EXPECT_FALSE(ui().actionEnabled("transactionConfirm"));
        m->confirm();
        settle();
        EXPECT_EQ(sendCalls.size(), 1);
        CVRouter::instance()->popWith(std::nullopt);
        ASSERT_TRUE(ui().settleGone(QStringLiteral("transactionInfo")));
    }
}

TEST_F(TransactionInfoTest, AFailedOpeningQuoteLeavesNothingToConfirm)
{
    addWallet();
    failFee = true;
    open(Chains::Bitcoin, 0.1);
    ASSERT_TRUE(ui().waitUntil([&] { return feeCalls.size() == 1; }));
    settle();
    ui().advance(30000);
    settle();
    EXPECT_EQ(feeCalls.size(), 1);
    EXPECT_EQ(ui().text("transactionCountdown"), "25");
    EXPECT_FALSE(ui().actionEnabled("transactionConfirm"));
    EXPECT_TRUE(toasts().isEmpty());
    // With balance to spare the quote's own failure is the reason.
    EXPECT_EQ(ui().text("transactionFeeFailure"), "node unreachable");
}

TEST_F(TransactionInfoTest, AFeeThatCannotBeQuotedForWantOfTheFeeAssetSaysSo)
{
    auto wallet = addWallet();
    chain(Chains::Ethereum)->setConversion(1e18);
    chain(Chains::ArbitrumEth)->setConversion(1e18);
    failFee = true;
    struct Case
    {
        Chains asset;
        const char *baseUnits; // of the asset sent
        const char *amount;
        const char *feeTokenBaseUnits; // of ether on Arbitrum
        const char *reason;
    };
    const Case cases[] = {
        // The whole balance, or 1 wei above it (its figure reads the same 0.1): nothing left for the fee.
        {Chains::Ethereum, "99999999999999999", "0.099999999999999999", "0", "Not enough ETH to pay the network fee"},
        {Chains::Ethereum, "99999999999999999", "0.1", "0", "Not enough ETH to pay the network fee"},
        {Chains::Ethereum, "99999999999999999", "0.09", "0", "node unreachable"},
        // USDC on Arbitrum pays in ether: none of it.
        {Chains::USDC, "50000000", "25", "0", "Not enough ETH to pay the network fee"},
        {Chains::USDC, "50000000", "25", "1", "node unreachable"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.amount) + " " + enumName(c.asset).toStdString());
        harness.reset();
        feeCalls.clear();
        // The figures beside the base units are not what is weighed.
        getAccountFromCurrentWallet(c.asset, wallet)->setExactBalance(QString::fromLatin1(c.baseUnits), 0);
        getAccountFromCurrentWallet(Chains::ArbitrumEth, wallet)->setExactBalance(QString::fromLatin1(c.feeTokenBaseUnits), 0);
        openText(c.asset, QString::fromLatin1(c.amount));
        ASSERT_TRUE(ui().waitUntil([&] { return ui().find("transactionFeeFailure") != nullptr; }));
        EXPECT_EQ(ui().text("transactionFeeFailure"), QString::fromLatin1(c.reason));
        EXPECT_FALSE(ui().actionEnabled("transactionConfirm"));
        EXPECT_EQ(ui().find("transactionFee"), nullptr);
    }
    ui().shots("PELKO_SEND_SHOTS", QStringLiteral("send-sheet-no-fee"));
}

} // namespace
