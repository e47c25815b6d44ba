// A person's road through the wallet entry points, once per layout: the real application from its
// first screen over empty stores, only the screens a user can reach (pill, current-wallet button,
// wallets dialog and sheet, "/wallets"), and the real wizard, phone pages, keystore import, unlock
// sheet, wallet menu and disconnect. Fixture chains, no network; a memory store, file picker and
// file saver stand in for the platform.

#include "fixture_store.h"
#include "offline_services.h"
#include "ui_harness.h"

#include "app_state.h"
#include "corvane/nav/router.h"
#include "corvane/shell/app_shell.h"
#include "corvane/theme/corvane_theme.h"
#include "custom_code/actions/chain_gateway.h"
#include "custom_code/actions/wallet_keystore.h"
#include "custom_code/actions/wallet_list.h"
#include "managers/app_helpers.h"
#include "pages/home/home_services.h"
#include "pages/load/load_services.h"
#include "pages/load/state_load_services.h"
#include "pages/onboarding/onboarding_services.h"
#include "pages/wallets/entry/wallet_entry.h"
#include "pages/wallets/wallet_screens_services.h"
#include "platform/clipboard.h"
#include "platform/deployment.h"
#include "platform/fakes/fake_file_picker.h"
#include "platform/fakes/memory_file_saver.h"
#include "platform/fakes/memory_secure_store.h"

#include <QCoro/QCoroTask>
#include <QFile>
#include <QTest>

#include <gtest/gtest.h>

namespace {

using pelko::platform::FakeFilePicker;
using pelko::platform::FilePicker;
using pelko::platform::PickedFile;

const QString kCreatedPassword = QStringLiteral("Abcdef1!");
const QString kImportedPassword = QStringLiteral("Bcdefg2@");
const QString kImportedPhrase = QStringLiteral("zoo zoo zoo zoo zoo zoo zoo zoo zoo zoo zoo wrong");
// The keystore fixture of the onboarding tests and what it holds.
const QString kKeystoreFile = QStringLiteral("scrypt.json");
const QString kKeystorePassword = QStringLiteral("Keystore#1");
const QString kKeystorePhrase = QStringLiteral("legal winner thank year wave sausage worth useful legal winner thank yellow");

struct Layout
{
    const char *name;
    int width;
    int height;
    const char *home;
};

class WalletJourney : public ::testing::TestWithParam<Layout>
{
protected:
    void SetUp() override
    {
        const pelko::Deployment defaults;
        state.applyDeployment(defaults);
        pelko::services::ChainGateway::configure(pelko::services::ChainGateway::settingsFromDeployment(defaults));
        QCoro::waitFor(state.initializePersistedState(&store));
        state.setSupportedChains({fixtureChain("bitcoin", Chains::Bitcoin), fixtureChain("ethereum", Chains::Ethereum)});

        installOfflineServices(state, clipboard).fileSaver = &saver;
        FilePicker::install(&picker);
    }

    void TearDown() override
    {
        shell.reset();
        harness.reset();
        FilePicker::install(nullptr);
        OnboardingServices::current() = OnboardingServices{};
        HomeServices::current() = HomeServices{};
        WalletEntryServices::current() = WalletEntryServices{};
        WalletScreensServices::current() = WalletScreensServices{};
        pelko::services::ChainGateway::configure({});
    }

    UiHarness &ui() { return *harness; }
    bool phone() const { return GetParam().width <= 767; }

    // The application as it starts: splash, then the Load page, which reads the stores.
    void start()
    {
        harness = std::make_unique<UiHarness>();
        harness->settleStepMs = 50;
        harness->services->hasStoredWalletsFn = [this] { return StateLoadServices(&state).hasStoredWallets(); };
        harness->services->loadWalletsFn = [this]() -> QCoro::Task<> {
            StateLoadServices load(&state);
            co_await load.loadWallets();
        };
        ASSERT_TRUE(ui().mountApp(GetParam().width, GetParam().height));
        WalletScreensServices::current().windowWidth = [this] { return ui().window()->width(); };
        shell = std::make_unique<AppShell>(AppShell::Services{});
        shell->start(ui().window());
        ui().advance(1000);
        ASSERT_TRUE(settleUntil([&] { return topRoute() == QLatin1String(GetParam().home); }));
        settle();
    }

    QString topRoute() { return CVRouter::instance()->topRouteName(); }
    // A tap on a dialog or sheet must not also reach the page under it (an asset row there opens
    // the coin details).
    bool tapReachedThePageBelow()
    {
        CVRouter *router = CVRouter::instance();
        for (int row = 0; row < router->rowCount(); ++row)
            if (router->data(router->index(row), CVRouter::RouteNameRole).toString().startsWith(QLatin1String("CoinDetails")))
                return true;
        return false;
    }
    bool shown(const QString &objectName) { return ui().find(objectName) != nullptr; }
    QString text(const QString &objectName) { return ui().text(objectName); }
    bool enabled(const QString &objectName) { return ui().actionEnabled(objectName); }
    void settle()
    {
        ui().advance(400);
        ui().processEvents(30);
    }
    // The clock moves 50 ms a turn while real work (key derivation, building) goes on.
    bool settleUntil(const std::function<bool()> &pred, int ms = 30000) { return ui().settleUntil(pred, ms); }
    bool settleFor(const QString &objectName) { return ui().settleFor(objectName); }
    // A click as a user makes it: the pointer arrives first, so hover handlers see it.
    void tap(const QString &objectName)
    {
        ASSERT_TRUE(settleFor(objectName)) << objectName.toStdString();
        ASSERT_TRUE(ui().pointAndClick(objectName)) << objectName.toStdString();
    }
    void retype(const QString &objectName, const QString &value)
    {
        ASSERT_TRUE(settleFor(objectName)) << objectName.toStdString();
        ASSERT_TRUE(ui().type(objectName, value)) << objectName.toStdString();
        ui().advance(500);
    }

    // What the list holds, by alias, and the current wallet's alias.
    QStringList aliases() const
    {
        QStringList out;
        for (const auto &w : state.wallets())
            out << (w ? w->alias() : QString());
        return out;
    }
    QStringList storedAliases()
    {
        QStringList out;
        for (const auto &w : QCoro::waitFor(pelko::getWallets(&state)))
            out << w->alias();
        return out;
    }
    QString current() const { return state.currentWallet() ? state.currentWallet()->alias() : QString(); }

    // The list of wallets as the user opens it: the chevron of the current-wallet button.
    void openWalletList()
    {
        tap(QStringLiteral("currentWalletChevron"));
        ASSERT_TRUE(settleFor(phone() ? QStringLiteral("walletsSheet") : QStringLiteral("walletListView")));
        settle();
    }
    void acceptPolicyIfAsked()
    {
        settle();
        if (shown(QStringLiteral("acceptButton"))) {
            tap(QStringLiteral("acceptButton"));
            settle();
        }
    }
    // The home page of the layout with nothing over it.
    bool home()
    {
        return settleUntil([&] {
            return topRoute() == QLatin1String(GetParam().home) && CVRouter::instance()->topKind() == CVRouter::Page;
        });
    }

    // A new wallet: the desktop wizard, or the phone password and phrase pages.
    void createWallet(const QString &alias)
    {
        if (phone()) {
            ASSERT_TRUE(settleUntil([&] { return topRoute() == QStringLiteral("SetupPassword"); }));
            retype(QStringLiteral("passwordFieldInput"), kCreatedPassword);
            tap(QStringLiteral("continueButton"));
            retype(QStringLiteral("confirmPasswordFieldInput"), kCreatedPassword);
            tap(QStringLiteral("continueButton"));
            ASSERT_TRUE(settleUntil([&] { return topRoute() == QStringLiteral("NewMnemonic"); }));
            ASSERT_TRUE(settleFor(QStringLiteral("mnemonicInfoContinue")));
            ui().advance(10000);
            tap(QStringLiteral("mnemonicInfoContinue"));
            settle();
            retype(QStringLiteral("aliasFieldInput"), alias);
            tap(QStringLiteral("continueButton"));
        } else {
            ASSERT_TRUE(settleFor(QStringLiteral("wizardPasswordFieldInput")));
            retype(QStringLiteral("wizardPasswordFieldInput"), kCreatedPassword);
            retype(QStringLiteral("wizardConfirmFieldInput"), kCreatedPassword);
            tap(QStringLiteral("wizardPasswordContinue"));
            ASSERT_TRUE(settleFor(QStringLiteral("mnemonicInfoContinue")));
            ui().advance(10000);
            tap(QStringLiteral("mnemonicInfoContinue"));
            retype(QStringLiteral("wizardNewAliasFieldInput"), alias);
            tap(QStringLiteral("wizardPillsContinue"));
            tap(QStringLiteral("wizardTipsContinue"));
        }
        ASSERT_TRUE(settleUntil([&] { return state.wallets().size() >= 1 && current() == alias; }));
        ASSERT_TRUE(home());
    }

    void importWallet(const QString &alias)
    {
        if (phone()) {
            ASSERT_TRUE(settleUntil([&] { return topRoute() == QStringLiteral("SetupPassword"); }));
            retype(QStringLiteral("passwordFieldInput"), kImportedPassword);
            tap(QStringLiteral("continueButton"));
            retype(QStringLiteral("confirmPasswordFieldInput"), kImportedPassword);
            tap(QStringLiteral("continueButton"));
            ASSERT_TRUE(settleUntil([&] { return topRoute() == QStringLiteral("ImportFromMnemonic"); }));
            ASSERT_TRUE(settleFor(QStringLiteral("mnemonicInput")));
            ui().find(QStringLiteral("mnemonicInput"))->setProperty("text", kImportedPhrase);
            ui().advance(500);
            ASSERT_TRUE(settleUntil([&] { return text(QStringLiteral("mnemonicCheckText")) == QStringLiteral("Valid Secret Phrase"); }));
            retype(QStringLiteral("aliasFieldInput"), alias);
            ASSERT_TRUE(enabled(QStringLiteral("validateButton")));
            tap(QStringLiteral("validateButton"));
        } else {
            ASSERT_TRUE(settleFor(QStringLiteral("wizardPasswordFieldInput")));
            retype(QStringLiteral("wizardPasswordFieldInput"), kImportedPassword);
            retype(QStringLiteral("wizardConfirmFieldInput"), kImportedPassword);
            tap(QStringLiteral("wizardPasswordContinue"));
            ASSERT_TRUE(settleFor(QStringLiteral("wizardPhraseInput")));
            ui().find(QStringLiteral("wizardPhraseInput"))->setProperty("text", kImportedPhrase);
            ui().advance(500);
            ASSERT_TRUE(settleUntil([&] { return text(QStringLiteral("wizardPhraseCheckText")) == QStringLiteral("Valid Secret Phrase"); }));
            retype(QStringLiteral("wizardImportAliasFieldInput"), alias);
            ASSERT_TRUE(enabled(QStringLiteral("wizardImportContinue")));
            tap(QStringLiteral("wizardImportContinue"));
        }
        ASSERT_TRUE(settleUntil([&] { return current() == alias; }));
        ASSERT_TRUE(home());
    }

    void restoreKeystore(const QString &alias)
    {
        QFile file(QStringLiteral(PELKO_KEYSTORE_FIXTURES_DIR "/") + kKeystoreFile);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        picker.queue(PickedFile{kKeystoreFile, file.readAll()});
        tap(QStringLiteral("keystoreFileBox"));
        ASSERT_TRUE(settleUntil([&] { return !picker.calls.isEmpty(); }));
        retype(QStringLiteral("keystorePasswordFieldInput"), kKeystorePassword);
        retype(QStringLiteral("keystoreAliasFieldInput"), alias);
        tap(QStringLiteral("keystoreValidateButton"));
        ASSERT_TRUE(settleUntil([&] { return current() == alias; }));
        ASSERT_TRUE(home());
    }

    // Answers the password question of the screen on top: the confirmation or the unlock sheet.
    void answerPassword(const QString &password)
    {
        ASSERT_TRUE(settleUntil([&] {
            return shown(QStringLiteral("confirmPasswordFieldInput")) || shown(QStringLiteral("unlockPasswordFieldInput"));
        }));
        if (shown(QStringLiteral("confirmPasswordFieldInput"))) {
            retype(QStringLiteral("confirmPasswordFieldInput"), password);
            tap(QStringLiteral("confirmButton"));
        } else {
            retype(QStringLiteral("unlockPasswordFieldInput"), password);
            tap(QStringLiteral("unlockButton"));
        }
    }

    // The current wallet's menu: the ⋮ of its row in the dialog, or of the sheet's header row.
    void openWalletMenu()
    {
        // The phone sheet stays open after the menu; the desktop dialog closes with it.
        if (!(phone() && shown(QStringLiteral("walletsSheet"))))
            openWalletList();
        tap(phone() ? QStringLiteral("currentWalletMore")
                    : QStringLiteral("walletRowMore_%1").arg(state.currentWalletIndex()));
        ASSERT_TRUE(settleFor(QStringLiteral("walletActions")));
        EXPECT_FALSE(tapReachedThePageBelow());
        // The desktop pop-up leaves the dialog behind it undimmed; the phone's dims the sheet.
        CVRouter *router = CVRouter::instance();
        EXPECT_EQ(router->data(router->index(router->rowCount() - 1), CVRouter::DimmedRole).toBool(), phone());
    }

    // With PELKO_WALLETS_ENTRY_SHOTS set to a folder: the window in both themes, named by layout and step.
    void shot(const QString &name)
    {
        const QString dir = qEnvironmentVariable("PELKO_WALLETS_ENTRY_SHOTS");
        if (dir.isEmpty())
            return;
        for (const auto mode : {CorvaneTheme::Light, CorvaneTheme::Dark}) {
            CorvaneTheme::instance()->setThemeMode(mode);
            ui().processEvents(300);
            ui().grab(QStringLiteral("%1/journey-%2-%3-%4.png")
                          .arg(dir, QString::fromLatin1(GetParam().name), name,
                               mode == CorvaneTheme::Dark ? QStringLiteral("dark") : QStringLiteral("light")));
        }
        CorvaneTheme::instance()->setThemeMode(CorvaneTheme::Light);
        ui().processEvents(100);
    }

    pelko::platform::MemorySecureStore store;
    CVAppState state;
    pelko::platform::MemoryClipboard clipboard;
    pelko::platform::MemoryFileSaver saver;
    FakeFilePicker picker;
    std::unique_ptr<UiHarness> harness;
    std::unique_ptr<AppShell> shell;
};

TEST_P(WalletJourney, CreateImportRestoreSwitchExportAndDisconnect)
{
    ASSERT_NO_FATAL_FAILURE(start());
    EXPECT_TRUE(state.wallets().isEmpty());
    shot(QStringLiteral("first-screen"));

    // 1. Create. Desktop: the pill's welcome view; phone: the "/wallets" page's menu.
    if (phone()) {
        CVRouter::instance()->go(QStringLiteral("/wallets"));
        ASSERT_TRUE(settleFor(QStringLiteral("walletsPage")));
        ASSERT_NO_FATAL_FAILURE(tap(QStringLiteral("menuCreate")));
    } else {
        EXPECT_EQ(text(QStringLiteral("connectPillLabel")), QStringLiteral("Connect wallet"));
        ASSERT_NO_FATAL_FAILURE(tap(QStringLiteral("connectPill")));
        ASSERT_TRUE(settleFor(QStringLiteral("welcomeView")));
        ASSERT_NO_FATAL_FAILURE(tap(QStringLiteral("createCard")));
    }
    ASSERT_NO_FATAL_FAILURE(acceptPolicyIfAsked());
    ASSERT_TRUE(state.hasAcceptedPrivacyPolicy());
    ASSERT_NO_FATAL_FAILURE(createWallet(QStringLiteral("First")));
    EXPECT_EQ(aliases(), QStringList({QStringLiteral("First")}));
    EXPECT_TRUE(state.isUnlocked());

    // 2. Import from a phrase: the list's import entry.
    ASSERT_NO_FATAL_FAILURE(openWalletList());
    ASSERT_NO_FATAL_FAILURE(tap(phone() ? QStringLiteral("menuImport") : QStringLiteral("importRow")));
    ASSERT_NO_FATAL_FAILURE(importWallet(QStringLiteral("Second")));
    EXPECT_EQ(aliases(), QStringList({QStringLiteral("First"), QStringLiteral("Second")}));
    EXPECT_EQ(state.currentWalletIndex(), 1);

    // 3. Restore from a keystore file: the list's keystore entry.
    ASSERT_NO_FATAL_FAILURE(openWalletList());
    ASSERT_NO_FATAL_FAILURE(tap(phone() ? QStringLiteral("menuKeystore") : QStringLiteral("keystoreRow")));
    ASSERT_NO_FATAL_FAILURE(restoreKeystore(QStringLiteral("Third")));
    EXPECT_EQ(aliases(), QStringList({QStringLiteral("First"), QStringLiteral("Second"), QStringLiteral("Third")}));
    EXPECT_EQ(storedAliases(), aliases());
    EXPECT_EQ(state.currentWalletIndex(), 2);
    EXPECT_EQ(*QCoro::waitFor(pelko::services::getMnemonicFromKeystore(&state, kKeystorePassword)), kKeystorePhrase);

    // 4. Switch to the first wallet: it is current and locked, the Load page brings the home back.
    ASSERT_NO_FATAL_FAILURE(openWalletList());
    shot(QStringLiteral("list-of-3"));
    ASSERT_NO_FATAL_FAILURE(tap(phone() ? QStringLiteral("availableWallet_0") : QStringLiteral("walletRow_0")));
    ASSERT_TRUE(home());
    EXPECT_EQ(state.currentWalletIndex(), 0);
    EXPECT_EQ(current(), QStringLiteral("First"));
    EXPECT_FALSE(state.isUnlocked());
    QCoro::waitFor(state.flushWrites());
    EXPECT_EQ(store.entries.value(QStringLiteral("cv_currentWalletIndex")), QStringLiteral("0"));

    // On the desktop the page's pill unlocks it.
    if (!phone()) {
        EXPECT_EQ(text(QStringLiteral("connectPillLabel")), QStringLiteral("Unlock wallet"));
        ASSERT_NO_FATAL_FAILURE(tap(QStringLiteral("connectPill")));
        ASSERT_NO_FATAL_FAILURE(answerPassword(kCreatedPassword));
        ASSERT_TRUE(settleUntil([&] { return state.isUnlocked(); }));
        ASSERT_TRUE(home());
    }

    // 5. Export the current wallet's keystore through its menu.
    ASSERT_NO_FATAL_FAILURE(openWalletMenu());
    shot(QStringLiteral("wallet-menu"));
    ASSERT_NO_FATAL_FAILURE(tap(QStringLiteral("downloadKeystoreOption")));
    ASSERT_NO_FATAL_FAILURE(answerPassword(kCreatedPassword));
    ASSERT_TRUE(settleUntil([&] { return saver.saved.size() == 1; }));
    EXPECT_EQ(QString::fromLatin1(saver.saved[0].bytes), state.wallets().at(0)->keystore());
    if (phone()) {
        ASSERT_TRUE(settleUntil([&] { return CVRouter::instance()->topKind() == CVRouter::Sheet; }));
        EXPECT_TRUE(shown(QStringLiteral("walletsSheet"))) << "the menu closed, the sheet stays";
    } else {
        ASSERT_TRUE(home()) << "the menu closed the wallets dialog";
    }

    // 6. Disconnect it: the two others stay, the first of them current and locked.
    ASSERT_NO_FATAL_FAILURE(openWalletMenu());
    ASSERT_NO_FATAL_FAILURE(tap(QStringLiteral("disconnectOption")));
    ASSERT_NO_FATAL_FAILURE(tap(QStringLiteral("disconnectButton")));
    ASSERT_NO_FATAL_FAILURE(answerPassword(kCreatedPassword));
    ASSERT_TRUE(settleUntil([&] { return state.wallets().size() == 2; }));
    EXPECT_EQ(aliases(), QStringList({QStringLiteral("Second"), QStringLiteral("Third")}));
    EXPECT_EQ(storedAliases(), aliases());
    EXPECT_EQ(current(), QStringLiteral("Second"));
    EXPECT_FALSE(state.isUnlocked());
    EXPECT_TRUE(state.tempMnemonic().isEmpty());
    EXPECT_FALSE(tapReachedThePageBelow());
    // The open sheet (phone) or the list opened again (desktop) shows what is left.
    if (phone()) {
        ASSERT_TRUE(settleUntil([&] { return CVRouter::instance()->topKind() == CVRouter::Sheet; }));
        EXPECT_EQ(text(QStringLiteral("currentWalletRowAlias")), QStringLiteral("Second"));
        EXPECT_EQ(text(QStringLiteral("availableWalletAlias_1")), QStringLiteral("Third"));
    } else {
        ASSERT_TRUE(home());
        ASSERT_NO_FATAL_FAILURE(openWalletList());
        EXPECT_EQ(text(QStringLiteral("walletRowAlias_0")), QStringLiteral("Second"));
        EXPECT_EQ(text(QStringLiteral("walletRowAlias_1")), QStringLiteral("Third"));
        EXPECT_FALSE(shown(QStringLiteral("walletRowAlias_2")));
    }
}

INSTANTIATE_TEST_SUITE_P(Layouts, WalletJourney,
                         ::testing::Values(Layout{"desktop", 1280, 800, "HomeDesktop"}, Layout{"phone", 390, 844, "Home"}),
                         [](const ::testing::TestParamInfo<Layout> &info) { return std::string(info.param.name); });

} // namespace
