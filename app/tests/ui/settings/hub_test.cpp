// The settings hub on both layouts: what the search shows, the theme, lock and privacy policy
// entries, and the keystore and phrase roads.

#include "settings_fixture.h"

namespace {
const QStringList kAllWithWallet{
    QStringLiteral("wallets"),       QStringLiteral("fiat"),          QStringLiteral("defaultInput"),
    QStringLiteral("defaultOutput"), QStringLiteral("manageCrypto"),  QStringLiteral("dataSync"),
    QStringLiteral("lockdown"),      QStringLiteral("darkTheme"),     QStringLiteral("lockWallet"),
    QStringLiteral("privacyPolicy"), QStringLiteral("downloadKeystore"), QStringLiteral("viewMnemonic"),
    QStringLiteral("deleteCloudData"), QStringLiteral("version")};
} // namespace

TEST_F(SettingsTest, SearchShowsEntriesByWordPrefixAndFollowsTheWalletList)
{
    addSyncedWallet();
    mountPage(QStringLiteral("Settings"), 390);
    ASSERT_TRUE(settleUntil([&] { return text(QStringLiteral("settingsVersion")) == u"Pelko App V1.4.2"; }));
    EXPECT_EQ(state->appVersion(), QStringLiteral("1.4.2"));
    EXPECT_EQ(text(QStringLiteral("settingsFiatValue")), QStringLiteral("USD"));
    EXPECT_EQ(text(QStringLiteral("settingsDefaultInputValue")), QStringLiteral("BTC"));
    settingsShot(QStringLiteral("hub"));

    struct Case
    {
        QString query;
        QStringList entries;
    };
    const QList<Case> cases{
        {QString(), kAllWithWallet},
        // "wallet" begins with "wal": the entry and the Privacy section's "Lock wallet".
        {QStringLiteral("wal"), {QStringLiteral("wallets"), QStringLiteral("lockWallet")}},
        {QStringLiteral("wallets"), {}},
        {QStringLiteral("zzz"), {}},
        {QStringLiteral("privacy"), {QStringLiteral("lockWallet"), QStringLiteral("privacyPolicy"), QStringLiteral("version")}},
        {QStringLiteral("GENERAL"),
         {QStringLiteral("fiat"), QStringLiteral("defaultInput"), QStringLiteral("defaultOutput"),
          QStringLiteral("manageCrypto"), QStringLiteral("dataSync")}},
        {QStringLiteral("fiat"), {QStringLiteral("fiat")}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.query.toStdString());
        EXPECT_EQ(search(c.query), c.entries);
        // What the model says is what the screen shows.
        EXPECT_EQ(ui().find(QStringLiteral("settingsWallets")) != nullptr, c.entries.contains(u"wallets"));
        EXPECT_EQ(ui().find(QStringLiteral("settingsVersion")) != nullptr, c.entries.contains(u"version"));
        EXPECT_EQ(ui().find(QStringLiteral("settingsGeneralHeading")) != nullptr, c.entries.contains(u"fiat"));
    }
    search(QString());

    // The last wallet goes while the hub is shown: the entries that test the list go with it, the
    // ones added after the first frame stay.
    const QList<WalletStructPtr> wallets = state->wallets();
    state->update([&] { state->setWallets({}); });
    EXPECT_EQ(hub()->shownEntries(390),
              (QStringList{QStringLiteral("wallets"), QStringLiteral("fiat"), QStringLiteral("defaultInput"),
                           QStringLiteral("defaultOutput"), QStringLiteral("lockdown"), QStringLiteral("darkTheme"),
                           QStringLiteral("privacyPolicy"), QStringLiteral("downloadKeystore"),
                           QStringLiteral("viewMnemonic"), QStringLiteral("version")}));
    EXPECT_FALSE(ui().find(QStringLiteral("settingsPrivacyHeading")));
    state->update([&] { state->setWallets(wallets); });

    // On the desktop: the connect element instead of the top bar, no theme switch (the side menu
    // has it), and no chains loaded leaves only the wallets entry and the Others section.
    harness.reset();
    mountPage(QStringLiteral("SettingsDesktop"), 1280, 800);
    ASSERT_TRUE(settleFor(QStringLiteral("settingsTitle")));
    EXPECT_TRUE(ui().find(QStringLiteral("connectOrWalletInfo")));
    EXPECT_FALSE(ui().find(QStringLiteral("settingsTopBar")));
    settingsShot(QStringLiteral("hub"));
    EXPECT_FALSE(hub()->shownEntries(1280).contains(u"darkTheme"));
    EXPECT_TRUE(hub()->shownEntries(767).contains(u"darkTheme"));
    state->update([&] { state->setSupportedChains({}); });
    EXPECT_EQ(hub()->shownEntries(1280),
              (QStringList{QStringLiteral("wallets"), QStringLiteral("privacyPolicy"), QStringLiteral("downloadKeystore"),
                           QStringLiteral("viewMnemonic"), QStringLiteral("deleteCloudData"), QStringLiteral("version")}));
}

TEST_F(SettingsTest, NoWalletShowsOnlyTheGeneralChoosersAppearanceAndThePolicy)
{
    mountPage(QStringLiteral("Settings"), 390);
    ASSERT_TRUE(settleFor(QStringLiteral("settingsVersion")));
    EXPECT_EQ(hub()->shownEntries(390),
              (QStringList{QStringLiteral("wallets"), QStringLiteral("fiat"), QStringLiteral("defaultInput"),
                           QStringLiteral("defaultOutput"), QStringLiteral("lockdown"), QStringLiteral("darkTheme"),
                           QStringLiteral("privacyPolicy"), QStringLiteral("version")}));
    EXPECT_EQ(text(QStringLiteral("settingsFiatValue")), QStringLiteral("USD"));
    EXPECT_EQ(text(QStringLiteral("settingsDefaultOutputValue")), QStringLiteral("BTC"));
    settingsShot(QStringLiteral("hub-nowallet"));
}

TEST_F(SettingsTest, DarkThemeIsKeptAfterARestartLockAndPolicyAreReadOnly)
{
    std::optional<bool> storedDark;
    const CorvaneTheme::Store themeStore{[&](const QString &) { return storedDark; },
                                         [&](const QString &, bool v) { storedDark = v; },
                                         [&](const QString &) { storedDark.reset(); }};
    addSyncedWallet();
    mountPage(QStringLiteral("Settings"), 390);
    CorvaneTheme::instance()->initialize(themeStore);
    ASSERT_TRUE(settleFor(QStringLiteral("settingsDarkThemeSwitch")));
    EXPECT_FALSE(hub()->darkThemeSwitchValue());
    ASSERT_TRUE(tapRow(QStringLiteral("settingsDarkThemeSwitch")));
    EXPECT_TRUE(CorvaneTheme::instance()->isDark());
    EXPECT_EQ(storedDark, std::optional<bool>(true));

    // A restart: the theme reads its store again and the new hub's switch follows it.
    harness.reset();
    restart();
    pointServicesAtState();
    mountPage(QStringLiteral("Settings"), 390);
    CorvaneTheme::instance()->initialize(themeStore);
    EXPECT_TRUE(CorvaneTheme::instance()->isDark());
    ASSERT_TRUE(settleFor(QStringLiteral("settingsDarkThemeSwitch")));
    EXPECT_TRUE(hub()->darkThemeSwitchValue());
    ASSERT_TRUE(tapRow(QStringLiteral("settingsDarkThemeSwitch")));
    EXPECT_FALSE(CorvaneTheme::instance()->isDark());
    EXPECT_EQ(storedDark, std::optional<bool>(false));
    CorvaneTheme::instance()->initialize(CorvaneTheme::Store{});

    // Lock wallet locks, with its toast, whether or not the wallet was unlocked.
    for (const bool unlocked : {true, false}) {
        state->setIsUnlocked(unlocked);
        ToastOverlayModel::instance()->clear();
        ASSERT_TRUE(tapRow(QStringLiteral("settingsLockWallet")));
        EXPECT_FALSE(state->isUnlocked());
        EXPECT_EQ(toastTitles(), QStringList{QStringLiteral("Wallet locked / ")});
    }

    // The privacy policy without its accept and reject buttons.
    ASSERT_TRUE(tapRow(QStringLiteral("settingsPrivacyPolicy")));
    ASSERT_TRUE(settleFor(QStringLiteral("privacyPolicy")));
    EXPECT_FALSE(ui().find(QStringLiteral("acceptButton")));
    EXPECT_FALSE(ui().find(QStringLiteral("rejectButton")));
    ASSERT_TRUE(ui().click(QStringLiteral("privacyClose")));
    ASSERT_TRUE(settleGone(QStringLiteral("privacyPolicy")));
}

TEST_F(SettingsTest, KeystoreDownloadAndThePhraseMaskedNeverAStaleOne)
{
    addSyncedWallet();
    mountPage(QStringLiteral("Settings"), 390);
    ASSERT_TRUE(settleFor(QStringLiteral("settingsDownloadKeystore")));

    ASSERT_TRUE(tapRow(QStringLiteral("settingsDownloadKeystore")));
    confirmWith(kPasswordA);
    ASSERT_TRUE(settleUntil([&] { return saver.saved.size() == 1; }));
    EXPECT_EQ(QString::fromLatin1(saver.saved[0].bytes), state->currentWallet()->keystore());
    ASSERT_TRUE(settleGone(QStringLiteral("confirmPassword")));
    // The user is still on the settings page.
    EXPECT_EQ(CVRouter::instance()->topRouteName(), QStringLiteral("Settings"));

    // A phrase left by another flow is never shown: a wrong password shows nothing at all.
    const QString stale = kPhraseB;
    state->setTempMnemonic(stale);
    ASSERT_TRUE(tapRow(QStringLiteral("settingsViewMnemonic")));
    ASSERT_TRUE(settleFor(QStringLiteral("confirmPasswordFieldInput")));
    EXPECT_TRUE(state->tempMnemonic().isEmpty());
    confirmWith(QStringLiteral("Wrong1!x"));
    EXPECT_EQ(takeInfoDialog(), QStringLiteral("Incorrect Password."));
    ui().advance(400);
    EXPECT_FALSE(ui().find(QStringLiteral("mnemonicWord1")));
    EXPECT_TRUE(state->tempMnemonic().isEmpty());

    // The right one: the words masked, the phrase already out of the state while they show.
    state->setTempMnemonic(stale);
    ASSERT_TRUE(tapRow(QStringLiteral("settingsViewMnemonic")));
    confirmWith(kPasswordA);
    ASSERT_TRUE(settleFor(QStringLiteral("mnemonicWord12")));
    for (int i = 1; i <= 12; ++i)
        EXPECT_EQ(ui().find(QStringLiteral("mnemonicWord%1").arg(i))->property("word").toString(), QStringLiteral("*****"));
    EXPECT_TRUE(state->tempMnemonic().isEmpty());
    ui().click(QStringLiteral("tapReveal"));
    EXPECT_EQ(ui().find(QStringLiteral("mnemonicWord1"))->property("word").toString(), QStringLiteral("abandon"));
    EXPECT_EQ(ui().find(QStringLiteral("mnemonicWord12"))->property("word").toString(), QStringLiteral("about"));
    ui().click(QStringLiteral("mnemonicClose"));
    ASSERT_TRUE(settleGone(QStringLiteral("mnemonicWord1")));
    EXPECT_TRUE(state->tempMnemonic().isEmpty());
}
