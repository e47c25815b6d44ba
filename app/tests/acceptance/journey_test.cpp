// A person's whole road through the real application, once per layout, over the real wallet
// services, the local backend and anvil: create a wallet, see it on the home, receive, add a
// contact, send ether to that contact, find the payment in the history, swap ARB for USDC through
// Uniswap V3, choose the fiat currency in the settings (which the cloud copy carries), lock and
// unlock, export the keystore, restore it on a fresh profile (which takes the currency and the
// contact from the cloud copy) and disconnect there. Every step checks the screen, the stores and
// that no secret was logged.

#include "acceptance_fixture.h"

#include <uniswap_world.h>

namespace acceptance {
namespace {

using chainlib::evm::U256;
using namespace chainlib::test::uniswap_world;

const QString kRecipient = QString::fromStdString(chainlib::test::kRecipient);
const QString kContact = QStringLiteral("Ana");
const U256 kTenEther(10000000000000000000ULL);
const U256 kOneToken(1000000000000000000ULL);

class Journey : public AcceptanceTest, public ::testing::WithParamInterface<Layout>
{
protected:
    // Uniswap V3 serves ARB for USDC on Arbitrum: that chain's node carries the chain library's
    // Uniswap test world, and both tokens are offered beside the other chains. `arb` is not
    // started in this world.
    void startUniswapWorld()
    {
        uniswap = std::make_unique<UniswapWorld>();
        startWorld();
        arb.reset();
        deployment.set(QStringLiteral("arbitrumRpcUrl"), QString::fromStdString(uniswap->net.proxy.url()));
        configureChains(deployment);
        offeredChains << Chains::Arbitrum << Chains::USDC;
    }
    // Whole ARB tokens, and ether for the fees, on Arbitrum for `address`.
    void fundArbitrum(const QString &address, unsigned arbTokens, const char *weiHex)
    {
        const std::string to = address.toStdString();
        uniswap->net.node.rpc("anvil_setBalance", {to, weiHex});
        uniswap->net.node.sendFrom(chainlib::test::kDevAccount1, kArb,
                                   hexCall("mint(address,uint256)",
                                           chainlib::evm::abi::Encoder().address(A(to)).uint(U256(arbTokens) * kOneToken)));
    }
    U256 tokenBalance(const std::string &token, const QString &owner) const
    {
        return balanceOf(uniswap->net.node, token, owner.toStdString());
    }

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
    void goHome()
    {
        CVRouter::instance()->goNamed(QString::fromLatin1(layout.home));
        ASSERT_TRUE(home());
    }
    void openCoinDetails(Chains chain)
    {
        ASSERT_TRUE(home());
        tap(QStringLiteral("homeRow_") + enumName(chain));
        ASSERT_TRUE(ui().settleFor(QStringLiteral("coinSend")));
        settle();
    }
    // A page of the layout's navigation: the phone's bottom bar or the desktop side menu.
    void navigateTo(const char *phoneRoute, const char *desktopRoute)
    {
        tap(phone() ? QStringLiteral("bottomNav_") + QLatin1String(phoneRoute)
                    : QStringLiteral("sideMenu_") + QLatin1String(desktopRoute));
        const QLatin1String route(phone() ? phoneRoute : desktopRoute);
        ASSERT_TRUE(settleUntil([&] { return topRoute() == route; })) << topRoute().toStdString();
        settle();
    }
    // Taps the row of the coin named `name` in the coin picker on top.
    void pickCoin(const QString &name)
    {
        QQuickItem *row = nullptr;
        ASSERT_TRUE(settleUntil([&] {
            for (int n = 1; n <= 16 && !row; ++n)
                for (int i = 0; i < n && !row; ++i) {
                    QQuickItem *candidate = ui().find(QStringLiteral("Key8p3_%1_of_%2").arg(i).arg(n));
                    if (candidate && ui().textIn(candidate, QStringLiteral("coinName")) == name)
                        row = candidate;
                }
            return row != nullptr;
        })) << name.toStdString();
        ASSERT_TRUE(ui().waitStill(row));
        ASSERT_TRUE(ui().clickItem(row));
    }

    // The cloud copy of the wallet opened with its phrase: its contacts and settings.
    pelko::services::CloudPayload cloudPayload(const QString &walletId, const QString &phrase)
    {
        const pelko::services::SealedCopy copy = backend->sealedCopy(walletId);
        if (copy.data.isEmpty())
            return {};
        const auto keys = pelko::services::CloudSyncKeys::fromPhrase(phrase.toStdString());
        return pelko::services::decodeCloudPayload(pelko::services::openCloudCopy(keys.key, copy));
    }
    // The stored contact named `alias` holds `address` on Ethereum.
    static bool holdsContact(const QList<ContactStructPtr> &contacts, const QString &alias, const QString &address)
    {
        for (const auto &c : contacts)
            if (c->alias() == alias && !c->deleted())
                for (const auto &a : c->addresses())
                    if (a->chain() == Chains::Ethereum && a->address() == address && !a->deleted())
                        return true;
        return false;
    }

    // The first add asks once about the cloud copy (and synchronises behind the password) before
    // the form opens; the new contact is synchronised behind the password again.
    void addContact(const QString &alias, const QString &address)
    {
        navigateTo("Contacts", "ContactsDesktop");
        EXPECT_EQ(text(QStringLiteral("contactsEmptyText")), QStringLiteral("You have no contacts at the moment."));
        tap(QStringLiteral("contactsEmptyAdd"));
        const QString form = phone() ? QStringLiteral("addContactForm") : QStringLiteral("addContactDialog");
        ASSERT_TRUE(settleUntil([&] { return shown(QStringLiteral("okButton")) || shown(form); }));
        if (shown(QStringLiteral("okButton"))) {
            tap(QStringLiteral("okButton"));
            ASSERT_NO_FATAL_FAILURE(answerPassword(kPassword));
        }
        ASSERT_TRUE(ui().settleFor(form)) << toasts.join(" | ").toStdString();
        settle();
        retype(QStringLiteral("aliasField"), alias);
        retype(QStringLiteral("addressField"), address);
        tap(QStringLiteral("assetSelector"));
        ASSERT_TRUE(ui().settleFor(QStringLiteral("contactAssetPicker")));
        ASSERT_NO_FATAL_FAILURE(pickCoin(QStringLiteral("Ethereum")));
        ASSERT_TRUE(ui().settleGone(QStringLiteral("contactAssetPicker")));
        ASSERT_TRUE(settleUntil([&] { return ui().actionEnabled(QStringLiteral("saveContact")); }))
            << "invalid address shown: " << shown(QStringLiteral("invalidAddress"));
        tap(QStringLiteral("saveContact"));
        ASSERT_NO_FATAL_FAILURE(answerPassword(kPassword));
        ASSERT_TRUE(ui().settleGone(form));
    }

    // The send screens' contact choice: the only contact, whose one address is the choice.
    void chooseContact(const QString &button, const QString &picker)
    {
        tap(button);
        ASSERT_TRUE(ui().settleFor(picker));
        ASSERT_TRUE(ui().settleFor(QStringLiteral("contactRow0")));
        EXPECT_EQ(ui().textIn(ui().find(QStringLiteral("contactRow0")), QStringLiteral("contactAlias")), kContact);
        EXPECT_FALSE(shown(QStringLiteral("contactRow1")));
        tap(QStringLiteral("contactRow0"));
        ASSERT_TRUE(ui().settleGone(picker));
    }
    // The amount, then the recipient taken from the contacts instead of typed.
    void sendToContactOnPhone(const QString &amount)
    {
        retype(QStringLiteral("amountField"), amount);
        ASSERT_TRUE(settleUntil([&] { return ui().actionEnabled(QStringLiteral("amountContinue")); }));
        tap(QStringLiteral("amountContinue"));
        ASSERT_NO_FATAL_FAILURE(chooseContact(QStringLiteral("searchContacts"), QStringLiteral("contactPicker")));
        ASSERT_TRUE(settleUntil([&] { return ui().actionEnabled(QStringLiteral("recipientContinue")); }));
        EXPECT_EQ(text(QStringLiteral("addressField")), kRecipient);
        tap(QStringLiteral("recipientContinue"));
    }
    void sendToContactOnDesktop(const QString &amount)
    {
        ASSERT_TRUE(ui().settleFor(QStringLiteral("sendAmountField")));
        retype(QStringLiteral("sendAmountField"), amount);
        ASSERT_NO_FATAL_FAILURE(chooseContact(QStringLiteral("sendSelectContacts"), QStringLiteral("sendContactPicker")));
        ASSERT_TRUE(settleUntil([&] { return ui().actionEnabled(QStringLiteral("sendContinue")); }));
        EXPECT_EQ(text(QStringLiteral("sendAddressField")), kRecipient);
        EXPECT_EQ(text(QStringLiteral("sendToAlias")), kContact);
        tap(QStringLiteral("sendContinue"));
    }

    std::unique_ptr<UniswapWorld> uniswap;
};

TEST_P(Journey, CreateReceiveContactSendHistorySwapSettingsLockExportRestoreAndDisconnect)
{
    ASSERT_NO_FATAL_FAILURE(startUniswapWorld());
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

    // 2. Home: ether and ARB arrive on the nodes; the refresh shows them and stores them.
    eth->node.rpc("anvil_setBalance", {ethAddress().toStdString(), "0x8AC7230489E80000"});
    bsc->node.rpc("anvil_setBalance", {account(Chains::Binance)->address().toStdString(), "0x1BC16D674EC80000"});
    fundArbitrum(account(Chains::Arbitrum)->address(), 5, "0x8AC7230489E80000");
    tap(QStringLiteral("homeRefresh"));
    ASSERT_TRUE(settleUntil([&] {
        return account(Chains::Ethereum)->balance() == 10.0 && account(Chains::Binance)->balance() == 2.0
               && account(Chains::Arbitrum)->balance() == 5.0;
    })) << toasts.join(" | ").toStdString();
    ASSERT_TRUE(settleUntil([&] { return rowBalance(Chains::Ethereum).startsWith(QStringLiteral("10")); }))
        << rowBalance(Chains::Ethereum).toStdString();
    EXPECT_TRUE(rowBalance(Chains::Binance).startsWith(QStringLiteral("2"))) << rowBalance(Chains::Binance).toStdString();
    EXPECT_TRUE(rowBalance(Chains::Arbitrum).startsWith(QStringLiteral("5"))) << rowBalance(Chains::Arbitrum).toStdString();
    EXPECT_TRUE(settleUntil([&] { return !state->isUpdatingBalances(); })) << "the refresh ends";
    ASSERT_TRUE(settleUntil([&] { return storedBalance(Chains::Ethereum) == 10.0; })) << "the refreshed balance is stored";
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

    // 4. A contact holding the recipient's Ethereum address: listed, stored and in the cloud copy.
    ASSERT_NO_FATAL_FAILURE(addContact(kContact, kRecipient));
    ASSERT_TRUE(settleUntil([&] { return shown(QStringLiteral("contactRow")); }));
    EXPECT_EQ(text(QStringLiteral("contactAlias")), kContact);
    EXPECT_FALSE(shown(QStringLiteral("contactsEmptyText")));
    ui().shots("PELKO_ACCEPTANCE_SHOTS", QStringLiteral("road-contacts"));
    ASSERT_EQ(stored().size(), 1);
    EXPECT_TRUE(holdsContact(stored().at(0)->contacts(), kContact, kRecipient)) << "the contact is stored";
    EXPECT_TRUE(stored().at(0)->hasBeenAskedToSync());
    EXPECT_TRUE(holdsContact(cloudPayload(walletId, phrase).contacts, kContact, kRecipient)) << "the contact is synchronised";
    EXPECT_TRUE(state->tempMnemonic().isEmpty());
    EXPECT_TRUE(state->tempPassword().isEmpty());
    stepDone("contact");

    // 5. Send 0.25 ether to the contact, chosen in the send screens, confirmed with the password.
    ASSERT_NO_FATAL_FAILURE(goHome());
    ASSERT_NO_FATAL_FAILURE(openCoinDetails(Chains::Ethereum));
    const auto before = weiOf(eth->node, kRecipient);
    pressCircle(QStringLiteral("coinSend"));
    if (phone())
        ASSERT_NO_FATAL_FAILURE(sendToContactOnPhone(QStringLiteral("0.25")));
    else
        ASSERT_NO_FATAL_FAILURE(sendToContactOnDesktop(QStringLiteral("0.25")));
    ASSERT_NO_FATAL_FAILURE(answerPassword(kPassword));
    ASSERT_TRUE(settleUntil([&] { return ui().actionEnabled(QStringLiteral("transactionConfirm")); }))
        << toasts.join(" | ").toStdString();
    EXPECT_EQ(text(QStringLiteral("transactionContact")), kContact);
    ui().shots("PELKO_ACCEPTANCE_SHOTS", QStringLiteral("road-send-confirm"));
    EXPECT_TRUE(text(QStringLiteral("transactionFee")).endsWith(QStringLiteral(" ETH"))) << text("transactionFee").toStdString();
    EXPECT_TRUE(state->tempPassword().isEmpty()) << "cleared once the keystore opened";
    tap(QStringLiteral("transactionConfirm"));
    ASSERT_TRUE(settleUntil([&] { return toasts.join(" ").contains(QStringLiteral("Transaction successful!")); }, 90000))
        << toasts.join(" | ").toStdString();
    const QString hash = state->lastTransaction()->id();
    ASSERT_TRUE(hash.startsWith(QStringLiteral("0x"))) << hash.toStdString();
    EXPECT_EQ(weiOf(eth->node, kRecipient) - before, U256(250000000000000000ULL)) << "the contact's address was paid";
    EXPECT_LT(weiOf(eth->node, ethAddress()), kTenEther - U256(250000000000000000ULL)) << "the fee was paid";
    EXPECT_TRUE(state->tempPassword().isEmpty());
    EXPECT_TRUE(ui().settleGone(QStringLiteral("transactionConfirm"))) << "the confirmation closed";
    stepDone("send");

    // 6. History: the maker's API lists the payment; its row opens the explorer.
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

    // 7. Swap one ARB for USDC from the ARB page's Swap: Uniswap V3 quotes it, the password
    //    confirms it, and the quoted USDC reach the wallet's own address.
    ASSERT_NO_FATAL_FAILURE(goHome());
    ASSERT_NO_FATAL_FAILURE(openCoinDetails(Chains::Arbitrum));
    const QString own = account(Chains::Arbitrum)->address();
    const U256 quoted = uniswap->quoterAnswer(kOneToken);
    const U256 usdcBefore = tokenBalance(kUsdc, own);
    const U256 arbBefore = tokenBalance(kArb, own);
    pressCircle(QStringLiteral("coinSwap"));
    ASSERT_TRUE(ui().settleFor(phone() ? QStringLiteral("swapPage") : QStringLiteral("swapDesktopPage")));
    tap(phone() ? QStringLiteral("swapToAsset") : QStringLiteral("swapToSelector"));
    ASSERT_TRUE(ui().settleFor(phone() ? QStringLiteral("swapCoinSheet") : QStringLiteral("swapTokenDialog")));
    ASSERT_NO_FATAL_FAILURE(pickCoin(QStringLiteral("USD Coin")));
    ASSERT_TRUE(ui().settleGone(phone() ? QStringLiteral("swapCoinSheet") : QStringLiteral("swapTokenDialog")));
    retype(QStringLiteral("swapAmountField"), QStringLiteral("1"));
    ASSERT_TRUE(settleUntil([&] { return ui().actionEnabled(QStringLiteral("swapButton")); }, 90000))
        << toasts.join(" | ").toStdString();
    const QString outputShown = text(phone() ? QStringLiteral("swapOutputAmount") : QStringLiteral("swapAmountOut"));
    const double quotedUsdc = std::stod(chainlib::toDecimalString(chainlib::BigInt(quoted))) / 1e6;
    EXPECT_NEAR(outputShown.toDouble(), quotedUsdc, 1e-5) << outputShown.toStdString();
    ui().shots("PELKO_ACCEPTANCE_SHOTS", QStringLiteral("road-swap-quoted"));
    tap(QStringLiteral("swapButton"));
    ASSERT_NO_FATAL_FAILURE(answerPassword(kPassword));
    ASSERT_TRUE(settleUntil([&] { return toasts.contains(QStringLiteral("Swap successful!: Swapped ARB to USDC")); }, 180000))
        << toasts.join(" | ").toStdString();
    EXPECT_EQ(tokenBalance(kUsdc, own) - usdcBefore, quoted) << "the quoted output";
    EXPECT_EQ(arbBefore - tokenBalance(kArb, own), kOneToken);
    EXPECT_TRUE(state->tempPassword().isEmpty());
    ASSERT_TRUE(home()) << "the swap leads home";
    stepDone("swap");

    // 8. Settings: euros in the fiat currency chooser, synchronised behind the password; the
    //    cloud copy carries them beside the contact.
    navigateTo("Settings", "SettingsDesktop");
    EXPECT_EQ(text(QStringLiteral("settingsFiatValue")), QStringLiteral("USD"));
    tap(QStringLiteral("settingsFiat"));
    ASSERT_TRUE(ui().settleFor(QStringLiteral("fiatRowEUR")));
    tap(QStringLiteral("fiatRowEUR"));
    ASSERT_NO_FATAL_FAILURE(answerPassword(kPassword));
    ASSERT_TRUE(settleUntil([&] {
        const auto payload = cloudPayload(walletId, phrase);
        return payload.settings && payload.settings->defaultFiat() == Fiats::EUR;
    })) << toasts.join(" | ").toStdString();
    EXPECT_TRUE(holdsContact(cloudPayload(walletId, phrase).contacts, kContact, kRecipient)) << "the contact kept";
    EXPECT_EQ(state->currentWallet()->settings()->defaultFiat(), Fiats::EUR);
    // The synchronisation stores the list once the copy is uploaded.
    EXPECT_TRUE(settleUntil([&] { return stored().at(0)->settings()->defaultFiat() == Fiats::EUR; }));
    EXPECT_TRUE(state->tempMnemonic().isEmpty());
    ASSERT_TRUE(ui().clickItem(UiHarness::findIn(ui().find(QStringLiteral("fiatTopBar")), QStringLiteral("topBarLeft"))));
    ASSERT_TRUE(ui().settleGone(QStringLiteral("fiatTopBar")));
    ASSERT_TRUE(settleUntil([&] { return text(QStringLiteral("settingsFiatValue")) == QStringLiteral("EUR"); }))
        << text(QStringLiteral("settingsFiatValue")).toStdString();
    ui().shots("PELKO_ACCEPTANCE_SHOTS", QStringLiteral("road-settings"));
    stepDone("settings");

    // 9. Lock (the idle lock) and unlock: the unlock synchronises and refreshes before it opens.
    ASSERT_NO_FATAL_FAILURE(goHome());
    pelko::idleDetector()->initialize(std::chrono::milliseconds(300), [this] { pelko::clearAndLock(state); });
    // The idle lock runs on the application clock, which the harness moves by hand.
    ui().advance(400);
    ASSERT_TRUE(ui().waitUntil([&] { return !state->isUnlocked(); }));
    pelko::idleDetector()->updateIdleDuration(std::chrono::milliseconds(0));
    settle();
    ASSERT_NO_FATAL_FAILURE(unlock());
    ASSERT_TRUE(settleUntil([&] { return account(Chains::Ethereum)->balance() < 9.75; })) << "the send's fee and amount left";
    EXPECT_EQ(state->currentWallet()->settings()->defaultFiat(), Fiats::EUR);
    EXPECT_TRUE(holdsContact(state->currentWallet()->contacts(), kContact, kRecipient));
    EXPECT_TRUE(state->tempPassword().isEmpty());
    stepDone("lock and unlock");

    // 10. Export the keystore through the wallet's menu.
    ASSERT_NO_FATAL_FAILURE(openWalletMenu());
    tap(QStringLiteral("downloadKeystoreOption"));
    ASSERT_NO_FATAL_FAILURE(answerPassword(kPassword));
    ASSERT_TRUE(settleUntil([&] { return saver.saved.size() == 1; }));
    const QByteArray keystore = saver.saved[0].bytes;
    EXPECT_EQ(QString::fromLatin1(keystore), state->currentWallet()->keystore());
    EXPECT_FALSE(keystore.contains(phrase.section(' ', 0, 2).toUtf8()));
    const QString exportedFrom = ethAddress();
    stepDone("export");

    // 11. A fresh profile restores the file: the same accounts, and the currency and the contact
    //     from the cloud copy.
    auto &second = newStore();
    ASSERT_NO_FATAL_FAILURE(openProfile(&second, GetParam()));
    EXPECT_TRUE(state->wallets().isEmpty());
    ASSERT_NO_FATAL_FAILURE(restoreKeystore(keystore, QStringLiteral("Restored")));
    EXPECT_EQ(ethAddress(), exportedFrom);
    EXPECT_EQ(phraseOf(), phrase);
    ASSERT_TRUE(settleUntil([&] {
        return state->currentWallet()->settings()->defaultFiat() == Fiats::EUR
               && holdsContact(state->currentWallet()->contacts(), kContact, kRecipient);
    })) << "the cloud copy's currency and contact reached the second profile";
    ASSERT_EQ(stored().size(), 1);
    EXPECT_EQ(stored().at(0)->settings()->defaultFiat(), Fiats::EUR);
    EXPECT_TRUE(holdsContact(stored().at(0)->contacts(), kContact, kRecipient));
    EXPECT_TRUE(first.entries.value(CVAppState::walletListKey).contains(QStringLiteral("Main")))
        << "the first profile is untouched";
    stepDone("restore");

    // 12. Disconnect: nothing left on this profile.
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
