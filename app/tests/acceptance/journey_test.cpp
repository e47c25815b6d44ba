// A person's whole road through the real application, once per layout, over the real wallet
// services, the local backend and anvil: create a wallet, see it on the home, receive, send ether,
// find the payment in the history, change a setting that the cloud copy carries, lock and unlock,
// export the keystore, restore it on a fresh profile (which takes the setting from the cloud copy)
// and disconnect there. Every step checks the screen, the stores and that no secret was logged.
//
// Waiting for the screens now being built: sending to a contact (the contact pages), the swap
// and the settings pages; until they land, the payment goes to a typed address and the setting
// is changed and synchronised as the settings pages' save does.

#include "acceptance_fixture.h"

namespace acceptance {
namespace {

const QString kRecipient = QString::fromStdString(chainlib::test::kRecipient);
const chainlib::evm::U256 kTenEther(10000000000000000000ULL);

class Journey : public AcceptanceTest, public ::testing::WithParamInterface<Layout>
{
protected:
    // After each step: nothing secret in the log so far.
    void stepDone(const char *step)
    {
        SCOPED_TRACE(step);
        expectNoSecretLogged();
    }
    QString ethAddress() { return account(Chains::Ethereum)->address(); }
    // The home row of a chain and its balance text.
    QString rowBalance(Chains chain)
    {
        QQuickItem *row = ui().find(QStringLiteral("homeRow_") + enumName(chain));
        return row ? ui().textIn(row, phone() ? QStringLiteral("assetBalance") : QStringLiteral("assetAmount"))
                   : QStringLiteral("<no row>");
    }
    void openCoinDetails(Chains chain)
    {
        ASSERT_TRUE(home());
        tap(QStringLiteral("homeRow_") + enumName(chain));
        ASSERT_TRUE(ui().settleFor(QStringLiteral("coinSend")));
        settle();
    }

    void sendOnPhone(const QString &amount, const QString &to)
    {
        retype(QStringLiteral("amountField"), amount);
        ASSERT_TRUE(settleUntil([&] { return ui().actionEnabled(QStringLiteral("amountContinue")); }));
        tap(QStringLiteral("amountContinue"));
        ASSERT_TRUE(ui().settleFor(QStringLiteral("addressField")));
        retype(QStringLiteral("addressField"), to);
        ASSERT_TRUE(settleUntil([&] { return ui().actionEnabled(QStringLiteral("recipientContinue")); }));
        tap(QStringLiteral("recipientContinue"));
    }
    void sendOnDesktop(const QString &amount, const QString &to)
    {
        ASSERT_TRUE(ui().settleFor(QStringLiteral("sendAmountField")));
        retype(QStringLiteral("sendAmountField"), amount);
        retype(QStringLiteral("sendAddressField"), to);
        ASSERT_TRUE(settleUntil([&] { return ui().actionEnabled(QStringLiteral("sendContinue")); }));
        tap(QStringLiteral("sendContinue"));
    }
};

TEST_P(Journey, CreateReceiveSendHistorySyncLockExportRestoreAndDisconnect)
{
    ASSERT_NO_FATAL_FAILURE(startWorld());
    auto &first = newStore();
    ASSERT_NO_FATAL_FAILURE(openProfile(&first, GetParam()));
    EXPECT_TRUE(state->wallets().isEmpty());

    // 1. Create: the wallet is stored, unlocked, and its first cloud copy is on the backend.
    ASSERT_NO_FATAL_FAILURE(createWallet(QStringLiteral("Main")));
    const QString phrase = phraseOf();
    ASSERT_GE(phrase.split(QLatin1Char(' ')).size(), 12);
    watchSecretsOf(phrase);
    EXPECT_TRUE(state->isUnlocked());
    ASSERT_EQ(stored().size(), 1);
    EXPECT_EQ(stored().at(0)->alias(), QStringLiteral("Main"));
    EXPECT_TRUE(state->tempPassword().isEmpty());
    const QString walletId = pelko::services::hashAddressAsWalletId(account(Chains::Bitcoin)->address());
    EXPECT_FALSE(backend->cloudCopy(walletId).empty()) << "the new wallet's cloud copy";
    EXPECT_EQ(backend->cloudCopy(walletId).find(phrase.section(' ', 0, 0).toStdString() + " "), std::string::npos);
    stepDone("create");

    // 2. Home: ether arrives on the node; the refresh shows it and stores it.
    eth->node.rpc("anvil_setBalance", {ethAddress().toStdString(), "0x8AC7230489E80000"});
    bsc->node.rpc("anvil_setBalance", {account(Chains::Binance)->address().toStdString(), "0x1BC16D674EC80000"});
    tap(QStringLiteral("homeRefresh"));
    ASSERT_TRUE(settleUntil([&] { return account(Chains::Ethereum)->balance() == 10.0 && account(Chains::Binance)->balance() == 2.0; }))
        << toasts.join(" | ").toStdString();
    ASSERT_TRUE(settleUntil([&] { return rowBalance(Chains::Ethereum).startsWith(QStringLiteral("10")); }))
        << rowBalance(Chains::Ethereum).toStdString();
    EXPECT_TRUE(rowBalance(Chains::Binance).startsWith(QStringLiteral("2"))) << rowBalance(Chains::Binance).toStdString();
    EXPECT_FALSE(state->isUpdatingBalances());
    ASSERT_TRUE(settleUntil([&] {
        for (const auto &a : stored().at(0)->accounts())
            if (a->chain() == Chains::Ethereum)
                return a->balance() == 10.0;
        return false;
    })) << "the refreshed balance is stored";
    stepDone("home");

    // 3. Receive: the coin's address, copied.
    ASSERT_NO_FATAL_FAILURE(openCoinDetails(Chains::Ethereum));
    pressCircle(QStringLiteral("coinReceive"));
    ASSERT_TRUE(ui().settleFor(QStringLiteral("receiveQr")));
    EXPECT_EQ(text(QStringLiteral("receiveAddress")), ethAddress());
    pressCircle(QStringLiteral("receiveCopy"));
    EXPECT_EQ(clipboard.content, ethAddress());
    tap(QStringLiteral("topBarLeft"));
    ASSERT_TRUE(ui().settleGone(QStringLiteral("receiveQr")));
    stepDone("receive");

    // 4. Send 0.25 ether to a typed address, confirmed with the password.
    ASSERT_TRUE(ui().settleFor(QStringLiteral("coinSend")));
    const auto before = weiOf(eth->node, kRecipient);
    pressCircle(QStringLiteral("coinSend"));
    if (phone())
        ASSERT_NO_FATAL_FAILURE(sendOnPhone(QStringLiteral("0.25"), kRecipient));
    else
        ASSERT_NO_FATAL_FAILURE(sendOnDesktop(QStringLiteral("0.25"), kRecipient));
    ASSERT_NO_FATAL_FAILURE(answerPassword(kPassword));
    ASSERT_TRUE(settleUntil([&] { return ui().actionEnabled(QStringLiteral("transactionConfirm")); }))
        << toasts.join(" | ").toStdString();
    EXPECT_TRUE(text(QStringLiteral("transactionFee")).endsWith(QStringLiteral(" ETH"))) << text("transactionFee").toStdString();
    EXPECT_TRUE(state->tempPassword().isEmpty()) << "cleared once the keystore opened";
    tap(QStringLiteral("transactionConfirm"));
    ASSERT_TRUE(settleUntil([&] { return toasts.join(" ").contains(QStringLiteral("Transaction successful!")); }, 90000))
        << toasts.join(" | ").toStdString();
    const QString hash = state->lastTransaction()->id();
    ASSERT_TRUE(hash.startsWith(QStringLiteral("0x"))) << hash.toStdString();
    EXPECT_EQ(weiOf(eth->node, kRecipient) - before, chainlib::evm::U256(250000000000000000ULL));
    EXPECT_LT(weiOf(eth->node, ethAddress()), kTenEther - chainlib::evm::U256(250000000000000000ULL)) << "the fee was paid";
    EXPECT_TRUE(state->tempPassword().isEmpty());
    EXPECT_TRUE(ui().settleGone(QStringLiteral("transactionConfirm"))) << "the confirmation closed";
    stepDone("send");

    // 5. History: the maker's API lists the payment; its row opens the explorer.
    services.addHistory("ethereum", ethAddress(), QStringLiteral(R"({"hash":"%1","amount":-250000000000000000,"to_address":"%2","from_address":"%3","date":%4})")
                                          .arg(hash, kRecipient, ethAddress())
                                          .arg(QDateTime::currentMSecsSinceEpoch())
                                          .toStdString());
    CVRouter::instance()->goNamed(QString::fromLatin1(GetParam().history));
    const QString row = QStringLiteral("historyRow_") + hash;
    ASSERT_TRUE(ui().settleFor(row, 60000)) << toasts.join(" | ").toStdString() << "\n" << recentLog();
    EXPECT_EQ(ui().textIn(ui().find(row), QStringLiteral("rowDirection")), QStringLiteral("Sent"));
    EXPECT_EQ(services.unauthorisedHistoryReads(), 0);
    // The phone row opens it; the desktop row has its Details button.
    if (phone())
        tap(row);
    else
        ASSERT_TRUE(ui().clickItem(UiHarness::findIn(ui().find(row), QStringLiteral("rowDetails"))));
    EXPECT_EQ(opened, QStringList{kExplorer + hash});
    stepDone("history");

    // 6. A setting the cloud copy carries: the fiat currency, stored and synchronised with the
    //    local settings kept, as the settings pages do once the password is confirmed.
    setFiat(Fiats::EUR);
    run(state->saveWallets());
    const auto synced = run(pelko::services::syncWalletConfigs(state, phrase, true, false, false, false));
    EXPECT_EQ(synced.status, pelko::services::CloudSyncResult::Status::Synced) << synced.message.toStdString();
    stepDone("settings sync");

    // 7. Lock (the idle lock) and unlock: the unlock synchronises and refreshes before it opens.
    CVRouter::instance()->goNamed(QString::fromLatin1(GetParam().home));
    ASSERT_TRUE(home());
    pelko::idleDetector()->initialize(std::chrono::milliseconds(300), [this] { pelko::clearAndLock(state); });
    // The idle lock runs on the application clock, which the harness moves by hand.
    ui().advance(400);
    ASSERT_TRUE(ui().waitUntil([&] { return !state->isUnlocked(); }));
    pelko::idleDetector()->updateIdleDuration(std::chrono::milliseconds(0));
    settle();
    ASSERT_NO_FATAL_FAILURE(unlock());
    ASSERT_TRUE(settleUntil([&] { return account(Chains::Ethereum)->balance() < 9.75; })) << "the send's fee and amount left";
    EXPECT_EQ(state->currentWallet()->settings()->defaultFiat(), Fiats::EUR);
    EXPECT_TRUE(state->tempPassword().isEmpty());
    stepDone("lock and unlock");

    // 8. Export the keystore through the wallet's menu.
    ASSERT_NO_FATAL_FAILURE(openWalletMenu());
    tap(QStringLiteral("downloadKeystoreOption"));
    ASSERT_NO_FATAL_FAILURE(answerPassword(kPassword));
    ASSERT_TRUE(settleUntil([&] { return saver.saved.size() == 1; }));
    const QByteArray keystore = saver.saved[0].bytes;
    EXPECT_EQ(QString::fromLatin1(keystore), state->currentWallet()->keystore());
    EXPECT_FALSE(keystore.contains(phrase.section(' ', 0, 2).toUtf8()));
    const QString exportedFrom = ethAddress();
    stepDone("export");

    // 9. A fresh profile restores the file: the same accounts, and the setting from the cloud copy.
    auto &second = newStore();
    ASSERT_NO_FATAL_FAILURE(openProfile(&second, GetParam()));
    EXPECT_TRUE(state->wallets().isEmpty());
    ASSERT_NO_FATAL_FAILURE(restoreKeystore(keystore, QStringLiteral("Restored")));
    EXPECT_EQ(ethAddress(), exportedFrom);
    EXPECT_EQ(phraseOf(), phrase);
    ASSERT_TRUE(settleUntil([&] { return state->currentWallet()->settings()->defaultFiat() == Fiats::EUR; }))
        << "the cloud copy's currency reached the second profile";
    ASSERT_EQ(stored().size(), 1);
    EXPECT_EQ(stored().at(0)->settings()->defaultFiat(), Fiats::EUR);
    EXPECT_TRUE(first.entries.value(CVAppState::walletListKey).contains(QStringLiteral("Main")))
        << "the first profile is untouched";
    stepDone("restore");

    // 10. Disconnect: nothing left on this profile.
    ASSERT_NO_FATAL_FAILURE(openWalletMenu());
    tap(QStringLiteral("disconnectOption"));
    tap(QStringLiteral("disconnectButton"));
    ASSERT_NO_FATAL_FAILURE(answerPassword(kPassword));
    ASSERT_TRUE(settleUntil([&] { return state->wallets().isEmpty(); }));
    EXPECT_TRUE(stored().isEmpty());
    EXPECT_FALSE(state->isUnlocked());
    EXPECT_TRUE(state->tempPassword().isEmpty());
    EXPECT_TRUE(state->tempMnemonic().isEmpty());
    stepDone("disconnect");
}

INSTANTIATE_TEST_SUITE_P(Layouts, Journey, ::testing::Values(kDesktop, kPhone),
                         [](const ::testing::TestParamInfo<Layout> &info) { return std::string(info.param.name); });

} // namespace
} // namespace acceptance
