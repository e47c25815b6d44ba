// The settings hub on both layouts: what the search shows, what each entry opens at each window
// width, the theme, lock, biometric and privacy policy entries, and the keystore and phrase roads.

#include "settings_fixture.h"

namespace {
// The hub's entries in screen order, as expected at phone width with a wallet and the coins
// loaded. The comparison with search() is exact, so adding, dropping or moving an entry in the hub
// means changing this list too. The biometric entry is absent because it needs a Mac.
const QStringList kAllWithWallet{
    QStringLiteral("wallets"),       QStringLiteral("fiat"),          QStringLiteral("defaultInput"),
    QStringLiteral("defaultOutput"), QStringLiteral("manageCrypto"),  QStringLiteral("dataSync"),
    QStringLiteral("lockdown"),      QStringLiteral("darkTheme"),     QStringLiteral("lockWallet"),
    QStringLiteral("privacyPolicy"), QStringLiteral("downloadKeystore"), QStringLiteral("viewMnemonic"),
    QStringLiteral("deleteCloudData"), QStringLiteral("version")};
} // namespace

// One mounted hub goes through the whole query table and then loses its wallet while shown; only
// the desktop part at the end mounts a new one. The steps therefore inherit the filter and wallet
// list of the step before and have to undo them.
TEST_F(SettingsTest, SearchShowsEntriesByWordPrefixAndFollowsTheWalletList)
{
    addSyncedWallet();
    mountPage(QStringLiteral("Settings"), 390);
    // Waits for the complete text rather than for the item, so a hub whose version has not been
    // filled in yet does not count as ready.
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
    // A query matches the beginning of a word on screen, not the entry names used here: "wallets"
    // is longer than the word "wallet", so it finds nothing although an entry is named so. A
    // section's title counts for its entries, and case is ignored: "GENERAL" finds all five of
    // that section.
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
        // "fiat" stands for the whole General section. This works because each row of the table
        // that expects any General entry expects "fiat" as well; a new row matching, say, only
        // "dataSync" would need another test for the heading.
        EXPECT_EQ(ui().find(QStringLiteral("settingsGeneralHeading")) != nullptr, c.entries.contains(u"fiat"));
    }
    // Clears the filter. The last query, "fiat", would otherwise still narrow the list that is
    // compared below.
    search(QString());

    // The last wallet goes while the hub is shown: the entries that test the list go with it, the
    // ones added after the first frame stay.
    const QList<WalletStructPtr> wallets = state->wallets();
    state->update([&] { state->setWallets({}); });
    // Against the full list, manageCrypto, dataSync, lockWallet and deleteCloudData are gone,
    // which leaves 10 of 14. The keystore and phrase entries remain here, whereas a hub mounted
    // without a wallet does not have them.
    EXPECT_EQ(hub()->shownEntries(390),
              (QStringList{QStringLiteral("wallets"), QStringLiteral("fiat"), QStringLiteral("defaultInput"),
                           QStringLiteral("defaultOutput"), QStringLiteral("lockdown"), QStringLiteral("darkTheme"),
                           QStringLiteral("privacyPolicy"), QStringLiteral("downloadKeystore"),
                           QStringLiteral("viewMnemonic"), QStringLiteral("version")}));
    EXPECT_FALSE(ui().find(QStringLiteral("settingsPrivacyHeading")));
    // The wallet has to be back before the desktop hub is mounted, or that part would run without
    // one.
    state->update([&] { state->setWallets(wallets); });

    // On the desktop: the connect element instead of the top bar, and no theme switch (the side
    // menu has it).
    harness.reset();
    mountPage(QStringLiteral("SettingsDesktop"), 1280, 800);
    ASSERT_TRUE(settleFor(QStringLiteral("settingsTitle")));
    EXPECT_TRUE(ui().find(QStringLiteral("connectOrWalletInfo")));
    EXPECT_FALSE(ui().find(QStringLiteral("settingsTopBar")));
    settingsShot(QStringLiteral("hub"));
    EXPECT_FALSE(hub()->shownEntries(1280).contains(u"darkTheme"));
    // shownEntries() takes the width as an argument, so the phone side of the limit can be asked
    // of the hub mounted at 1280: 767 still has the theme entry.
    EXPECT_TRUE(hub()->shownEntries(767).contains(u"darkTheme"));
}

// While the backend does not answer no coins are loaded: the entries that choose among them give
// way to a line that says so, in place; everything else (the fiat, lockdown, theme and lock
// entries, the Others section) shows as it does with the coins, and Lock wallet locks.
TEST_F(SettingsTest, WithoutTheOfferedCoinsOnlyTheCoinEntriesGiveWay)
{
    addSyncedWallet();
    // An empty chain list is how the state looks when the backend has not answered. It is set
    // before any hub is mounted, so both widths start without coins.
    state->setSupportedChains({});
    for (const int width : {390, 1280}) {
        SCOPED_TRACE(width);
        harness.reset();
        mountPage(width > 767 ? QStringLiteral("SettingsDesktop") : QStringLiteral("Settings"), width,
                  width > 767 ? 800 : 844);
        ASSERT_TRUE(settleFor(QStringLiteral("settingsViewMnemonic")));
        // coinsUnloaded stands where defaultInput, defaultOutput and manageCrypto were, so 14
        // entries become 12, and 11 at 1280 once the theme entry is taken out.
        QStringList expected{QStringLiteral("wallets"),    QStringLiteral("fiat"),       QStringLiteral("coinsUnloaded"),
                             QStringLiteral("dataSync"),   QStringLiteral("lockdown"),   QStringLiteral("darkTheme"),
                             QStringLiteral("lockWallet"), QStringLiteral("privacyPolicy"), QStringLiteral("downloadKeystore"),
                             QStringLiteral("viewMnemonic"), QStringLiteral("deleteCloudData"), QStringLiteral("version")};
        if (width > 767)
            expected.removeAll(QStringLiteral("darkTheme"));
        EXPECT_EQ(hub()->shownEntries(width), expected);
        EXPECT_EQ(text(QStringLiteral("settingsCoinsUnloaded")), QStringLiteral("The offered coins could not be loaded."));
        EXPECT_TRUE(ui().find(QStringLiteral("settingsPrivacyHeading")));
        settingsShot(QStringLiteral("hub-nocoins"));
        // The line answers the coin entries' search words, and only those.
        EXPECT_EQ(search(QStringLiteral("default")), QStringList{QStringLiteral("coinsUnloaded")});
        // "lock" must leave the replacement line out: it matches "default" because it answers for
        // the coin entries, not because it shows up under every query.
        EXPECT_EQ(search(QStringLiteral("lock")), (QStringList{QStringLiteral("lockdown"), QStringLiteral("lockWallet")}));
        search(QString());

        // Unlocked first, so that the tap has something to change; in the second pass the state is
        // still locked from the first, and the check below would hold without any tap.
        state->setIsUnlocked(true);
        ASSERT_TRUE(tapRow(QStringLiteral("settingsLockWallet")));
        EXPECT_FALSE(state->isUnlocked());
    }
}

// Mounted without a wallet from the start, unlike the search test, which removes it from a shown
// hub. Here the keystore and phrase entries are never added, and the choosers still need a value
// to show: USD and BTC without any wallet settings.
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

// The theme's store is replaced by a local variable that outlives the simulated restart, so the
// second hub can only know the dark theme by reading it back. The locking and policy checks then
// run on that second hub.
TEST_F(SettingsTest, DarkThemeIsKeptAfterARestartLockAndPolicyAreReadOnly)
{
    // Three states matter: empty means never chosen, while true and false are choices. The lambdas
    // below hold it by reference, so it has to live as long as the theme uses that store.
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
    // Switching back must write false and not merely remove the value; an emptied store would
    // compare unequal here.
    EXPECT_EQ(storedDark, std::optional<bool>(false));
    // The theme is a singleton and outlives the test, while themeStore's lambdas refer to the
    // local storedDark. Giving it an empty store ends that reference before the variable goes out
    // of scope.
    CorvaneTheme::instance()->initialize(CorvaneTheme::Store{});

    // Lock wallet locks, with its toast, whether or not the wallet was unlocked.
    for (const bool unlocked : {true, false}) {
        // The locked case shows that the toast does not depend on a change of state. Clearing the
        // toasts before each tap keeps the first round's message out of the second round's
        // comparison.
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

// Three roads through the password prompt: a keystore download, the phrase with a wrong password,
// and the phrase with the right one. Before both phrase requests another wallet's phrase is put
// into the state, so any reuse of it would show up as wrong words or as a sheet that opens without
// a correct password.
TEST_F(SettingsTest, KeystoreDownloadAndThePhraseMaskedNeverAStaleOne)
{
    addSyncedWallet();
    mountPage(QStringLiteral("Settings"), 390);
    ASSERT_TRUE(settleFor(QStringLiteral("settingsDownloadKeystore")));

    ASSERT_TRUE(tapRow(QStringLiteral("settingsDownloadKeystore")));
    confirmWith(kPasswordA);
    ASSERT_TRUE(settleUntil([&] { return saver.saved.size() == 1; }));
    // The saved bytes must equal the wallet's keystore text exactly; a file that was reformatted
    // on the way would fail.
    EXPECT_EQ(QString::fromLatin1(saver.saved[0].bytes), state->currentWallet()->keystore());
    ASSERT_TRUE(settleGone(QStringLiteral("confirmPassword")));
    // The user is still on the settings page.
    EXPECT_EQ(CVRouter::instance()->topRouteName(), QStringLiteral("Settings"));

    // A phrase left by another flow is never shown: a wrong password shows nothing at all.
    const QString stale = kPhraseB;
    state->setTempMnemonic(stale);
    ASSERT_TRUE(tapRow(QStringLiteral("settingsViewMnemonic")));
    ASSERT_TRUE(settleFor(QStringLiteral("confirmPasswordFieldInput")));
    // Checked before any password is typed: the stale phrase is removed when the prompt opens, not
    // as a result of the answer.
    EXPECT_TRUE(state->tempMnemonic().isEmpty());
    confirmWith(QStringLiteral("Wrong1!x"));
    EXPECT_EQ(takeInfoDialog(), QStringLiteral("Incorrect Password."));
    // Gives a sheet opened by mistake time to appear. Looking for the words immediately after the
    // dialog closes could pass only because it was too early.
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
    // The state was already empty before the reveal, so the words have to come from what the open
    // sheet holds itself. They are also the words of this wallet and not those of the stale
    // phrase.
    EXPECT_EQ(ui().find(QStringLiteral("mnemonicWord1"))->property("word").toString(), QStringLiteral("abandon"));
    EXPECT_EQ(ui().find(QStringLiteral("mnemonicWord12"))->property("word").toString(), QStringLiteral("about"));
    ui().click(QStringLiteral("mnemonicClose"));
    ASSERT_TRUE(settleGone(QStringLiteral("mnemonicWord1")));
    EXPECT_TRUE(state->tempMnemonic().isEmpty());
}

// Opens each entry at 766, 767 and 768. At 766 all of them take their narrow form and at 768 all
// are dialogs; 767 is where they differ. After each one the router must be back at its starting
// depth, since a leftover page or dialog would distort the entries that follow.
TEST_F(SettingsTest, EntriesOpenDialogsOrPagesOnEitherSideOfTheirWidthLimit)
{
    addSyncedWallet();
    // `wideFrom`: the first width that opens the dialog (the default assets and the lockdown
    // time from 767, the others only above it).
    struct Entry
    {
        // An empty address means that the narrow form is a sheet and not a page with a route; an
        // empty title means that no title is checked.
        QString row;
        int wideFrom;
        QString dialog, narrow, address, title;
    };
    const QList<Entry> entries{
        {QStringLiteral("settingsWallets"), 768, QStringLiteral("walletsDialog"), QStringLiteral("walletsSheet"), {}, {}},
        {QStringLiteral("settingsFiat"), 768, QStringLiteral("fiatDialog"), QStringLiteral("setCurrencyFiatPage"),
         QStringLiteral("/setCurrencyFiatPage"), {}},
        {QStringLiteral("settingsDefaultInput"), 767, QStringLiteral("defaultCryptoDialog"), QStringLiteral("defaultCryptoPage"),
         QStringLiteral("/defaultCryptoPage?isInput=true"), QStringLiteral("Set default input crypto currency")},
        {QStringLiteral("settingsDefaultOutput"), 767, QStringLiteral("defaultCryptoDialog"), QStringLiteral("defaultCryptoPage"),
         QStringLiteral("/defaultCryptoPage?isInput=false"), QStringLiteral("Set default output crypto currency")},
        {QStringLiteral("settingsManageCrypto"), 768, QStringLiteral("manageCryptoDialog"), QStringLiteral("manageCryptoPage"),
         QStringLiteral("/manageCrypto"), {}},
        {QStringLiteral("settingsLockdown"), 767, QStringLiteral("displayDialog"), QStringLiteral("displayPage"),
         QStringLiteral("/displayPage"), {}},
    };
    auto *router = CVRouter::instance();
    for (const int width : {766, 767, 768}) {
        const QString route = width > 767 ? QStringLiteral("SettingsDesktop") : QStringLiteral("Settings");
        harness.reset();
        mountPage(route, width, 800);
        ASSERT_TRUE(settleFor(QStringLiteral("settingsViewMnemonic")));
        const int depth = router->depth();
        for (const Entry &e : entries) {
            SCOPED_TRACE(QStringLiteral("%1 at %2").arg(e.row).arg(width).toStdString());
            // At 767 the fiat entry (from 768) gives a page while the default input entry (from
            // 767) gives a dialog, both on the phone's route, because the desktop route is only
            // used above 767.
            const bool wide = width >= e.wideFrom;
            const QString shown = wide ? e.dialog : e.narrow;
            ASSERT_TRUE(tapRow(e.row));
            ASSERT_TRUE(settleFor(shown));
            QQuickItem *item = ui().find(shown);
            if (wide) {
                EXPECT_EQ(router->topKind(), CVRouter::Dialog);
                EXPECT_EQ(router->topRouteName(), route);
            } else if (e.address.isEmpty()) {
                EXPECT_EQ(router->topKind(), CVRouter::Sheet);
            } else {
                EXPECT_EQ(router->topKind(), CVRouter::Page);
                EXPECT_EQ(router->currentAddress(), e.address);
            }
            // Dialog and page edit the setting the entry names.
            if (!e.title.isEmpty()) {
                // Input and output share one dialog and one page, so finding the item does not
                // tell which setting it edits. In the wide form, which has no address to compare,
                // the title is the only check of that.
                EXPECT_EQ(ui().textIn(UiHarness::findIn(item, QStringLiteral("defaultCryptoTopBar")), QStringLiteral("topBarTitle")),
                          e.title);
            }
            if (e.row == u"settingsWallets" && wide) {
                EXPECT_EQ(item->property("initialView").toInt(), 2);
            }
            // The hub's own dialog really holds the shown-assets chooser with its rows.
            if (e.row == u"settingsManageCrypto") {
                ASSERT_TRUE(UiHarness::findIn(item, QStringLiteral("manageCryptoPanel")));
                EXPECT_TRUE(UiHarness::findIn(item, QStringLiteral("manageRowEthereum")));
            }
            router->safePop();
            ASSERT_TRUE(settleGone(shown));
            EXPECT_EQ(router->depth(), depth);
            EXPECT_EQ(router->topRouteName(), route);
        }

        // The phrase: a sheet up to 767, a dialog above.
        SCOPED_TRACE(width);
        ASSERT_TRUE(tapRow(QStringLiteral("settingsViewMnemonic")));
        confirmWith(kPasswordA);
        ASSERT_TRUE(settleFor(QStringLiteral("mnemonicWord12")));
        EXPECT_EQ(router->topKind(), width > 767 ? CVRouter::Dialog : CVRouter::Sheet);
        ASSERT_TRUE(ui().click(QStringLiteral("mnemonicClose")));
        ASSERT_TRUE(settleGone(QStringLiteral("mnemonicSheet")));
        EXPECT_EQ(router->depth(), depth);
    }
}

// Enabling takes effect with one tap; disabling asks first and succeeds only if the biometric
// store can be cleared. Each outcome is compared in four places: the drawn switch, the hub's
// value, the state in memory, and what a new state reads from storage.
TEST_F(SettingsTest, BiometricSwitchEnablesAtOnceAndDisablesOnlyAfterConfirmingAndClearingTheStore)
{
    addSyncedWallet();
    // Not a Mac: no entry, whatever the setting holds.
    state->setIsBiometricEnabled(true);
    mountPage(QStringLiteral("Settings"), 390);
    // The missing entry only means something once the hub has finished loading, and the version
    // text serves as the sign of that.
    ASSERT_TRUE(settleUntil([&] { return text(QStringLiteral("settingsVersion")) == u"Pelko App V1.4.2"; }));
    EXPECT_FALSE(hub()->shownEntries(390).contains(u"biometric"));
    EXPECT_FALSE(ui().find(QStringLiteral("settingsBiometric")));
    // Back to off, so that the Mac part begins with a switch that the first tap enables.
    state->setIsBiometricEnabled(false);

    // Replaced before the new hub is mounted, because the entry's presence depends on the answer.
    SettingsServices::current().isMac = []() -> QCoro::Task<bool> { co_return true; };
    harness.reset();
    mountPage(QStringLiteral("Settings"), 390);
    ASSERT_TRUE(settleFor(QStringLiteral("settingsBiometricSwitch")));
    EXPECT_EQ(text(QStringLiteral("settingsBiometricCaption")), QStringLiteral("Biometric authetication"));
    auto switchOn = [&] { return ui().find(QStringLiteral("settingsBiometricSwitch"))->property("checked").toBool(); };
    // The setting as the next start reads it.
    auto stored = [&] {
        // Pending writes are flushed first; without this the second state could read storage
        // before the latest change had arrived there and report the old value.
        runTask(state->flushWrites());
        CVAppState restarted;
        runTask(restarted.initializePersistedState(&store));
        return restarted.isBiometricEnabled();
    };
    EXPECT_FALSE(switchOn());

    ToastOverlayModel::instance()->clear();
    ASSERT_TRUE(tapRow(QStringLiteral("settingsBiometricSwitch")));
    ASSERT_TRUE(settleUntil([&] { return !toastTitles().isEmpty(); }));
    EXPECT_EQ(toastTitles(),
              QStringList{QStringLiteral("Biometric authentication enabled / You'll be promted the next time you try to unlock.")});
    EXPECT_TRUE(ToastOverlayModel::instance()->alertAt(0)->showSuccessIcon);
    EXPECT_FALSE(ui().find(QStringLiteral("dialogTitle")));
    EXPECT_TRUE(switchOn());
    EXPECT_TRUE(state->isBiometricEnabled());
    EXPECT_TRUE(stored());

    struct Case
    {
        const char *name;
        QString button; // empty: tapped away
        bool storeWorks;
        bool off;
        QStringList toasts;
    };
    // The order matters. The first three cases leave the setting on, so the next tap asks again;
    // the last one turns it off, and a case added after it would enable the setting instead of
    // opening the dialog.
    const QList<Case> cases{
        {"dismissed", QString(), true, false, {}},
        {"Cancel", QStringLiteral("secondaryButton"), true, false, {}},
        {"Continue, the store refuses", QStringLiteral("primaryButton"), false, false,
         {QStringLiteral("Error deleting biometric storage, contact support / ")}},
        {"Continue", QStringLiteral("primaryButton"), true, true, {QStringLiteral("Biometric authentication disabled / ")}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ToastOverlayModel::instance()->clear();
        // Decides before the tap whether the store accepts the clearing; a refusal must leave the
        // setting on although the user confirmed.
        biometrics.available = c.storeWorks;
        ASSERT_TRUE(tapRow(QStringLiteral("settingsBiometricSwitch")));
        ASSERT_TRUE(settleFor(QStringLiteral("primaryButton")));
        EXPECT_FALSE(switchOn()); // shown off while it asks
        EXPECT_EQ(text(QStringLiteral("dialogTitle")), QStringLiteral("Biometric authentication"));
        EXPECT_EQ(text(QStringLiteral("dialogMessage")), QStringLiteral("Are you sure that you want to disable biometric authentication?"));
        EXPECT_EQ(ui().textIn(ui().find(QStringLiteral("primaryButton")), QStringLiteral("caption")), QStringLiteral("Continue"));
        EXPECT_EQ(ui().textIn(ui().find(QStringLiteral("secondaryButton")), QStringLiteral("caption")), QStringLiteral("Cancel"));
        if (c.button.isEmpty())
            CVRouter::instance()->safePop();
        else
            ASSERT_TRUE(ui().press(c.button));
        ASSERT_TRUE(settleGone(QStringLiteral("dialogTitle")));
        // Waits for the toast and the switch together. With off false the switch has to return to
        // on after being shown off during the question; with off true it has to stay off.
        ASSERT_TRUE(settleUntil([&] { return toastTitles().size() == c.toasts.size() && switchOn() != c.off; }));
        EXPECT_EQ(toastTitles(), c.toasts);
        // The dismissed and cancelled cases raise no toast, so there is no alert and the icon
        // checks are skipped. Otherwise exactly one icon is expected: the error one if the store
        // refused, the success one if it worked.
        if (const AlertToast *t = ToastOverlayModel::instance()->alertAt(0)) {
            EXPECT_EQ(t->showErrorIcon, !c.storeWorks);
            EXPECT_EQ(t->showSuccessIcon, c.storeWorks);
        }
        EXPECT_EQ(hub()->biometricSwitchValue(), !c.off);
        EXPECT_EQ(state->isBiometricEnabled(), !c.off);
        EXPECT_EQ(stored(), !c.off);
        // Only the confirmed, working road empties the store (one empty list written).
        EXPECT_EQ(biometrics.entries.values(), c.off ? QStringList{QStringLiteral("[]")} : QStringList{});
    }
    biometrics.available = true;
}

// A double press on a row that opens a list opens the list, and its second press, landing on the
// list under the pointer, reaches nothing in it: nothing chosen, nothing stored, no synchronisation
// asked; with the mouse on the desktop and by touch on the phone. A second press after the
// double-click interval is a press of its own and reaches the list.
TEST_F(SettingsTest, ADoublePressOnARowThatOpensAListChoosesNothingInIt)
{
    addSyncedWallet();
    struct Case
    {
        const char *route;
        int width;
        const char *row;
        const char *list;
    };
    // The loop after the interval picks cases[0] and cases[4] by position, one for the desktop and
    // one for the phone. Keep one of each at those places when changing the table.
    const Case cases[] = {
        {"SettingsDesktop", 1280, "settingsDefaultOutput", "defaultCryptoDialog"},
        {"SettingsDesktop", 1280, "settingsDefaultInput", "defaultCryptoDialog"},
        {"SettingsDesktop", 1280, "settingsFiat", "fiatDialog"},
        {"SettingsDesktop", 1280, "settingsLockdown", "displayDialog"},
        {"Settings", 390, "settingsDefaultOutput", "defaultCryptoPage"},
        {"Settings", 390, "settingsDefaultInput", "defaultCryptoPage"},
        {"Settings", 390, "settingsFiat", "setCurrencyFiatPage"},
        {"Settings", 390, "settingsLockdown", "displayPage"},
    };
    // A copy by value: holding the pointer instead would compare the settings with themselves
    // after a change and never notice it.
    const ConfigDataStruct before = *state->currentWallet()->settings();
    const int idleSeconds = state->idleSeconds();
    auto *router = CVRouter::instance();
    // Each case gets a newly mounted hub, so no list from the case before is open. A failed ASSERT
    // in a lambda leaves only the lambda, which is why the callers wrap it in
    // ASSERT_NO_FATAL_FAILURE.
    auto open = [&](const Case &c) {
        harness.reset();
        mountPage(QLatin1String(c.route), c.width, c.width > 767 ? 800 : 844);
        ASSERT_TRUE(settleFor(QStringLiteral("settingsViewMnemonic")));
        ASSERT_TRUE(scrollTo(QLatin1String(c.row)));
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(QStringLiteral("%1 at %2").arg(QLatin1String(c.row)).arg(c.width).toStdString());
        ASSERT_NO_FATAL_FAILURE(open(c));
        const int depth = router->depth();
        // Taken after mounting and scrolling, so that only the double press itself is counted: one
        // more for a swallowed second press, two more when both get through.
        const int presses = CVUserInput::instance()->count();
        const auto opened = [&] { return ui().find(QLatin1String(c.list)) != nullptr; };
        const bool touch = c.width <= 767;
        // 150 ms lies within the double-click interval and the 400 ms used further down lies
        // beyond it; the two values have to stay on opposite sides of it.
        ASSERT_TRUE(touch ? ui().doubleTap(QLatin1String(c.row), 150, opened)
                          : ui().doubleClick(QLatin1String(c.row), 150, opened));
        ui().advance(500);
        ui().rest(100);
        EXPECT_TRUE(opened());
        EXPECT_EQ(router->depth(), depth + 1);
        EXPECT_EQ(*state->currentWallet()->settings(), before);
        // The lockdown time is compared separately because it is read from the state and not from
        // the wallet's settings.
        EXPECT_EQ(state->idleSeconds(), idleSeconds);
        // A synchronisation would show itself by asking for the password, so a missing prompt
        // means that none was requested.
        EXPECT_FALSE(ui().find(QStringLiteral("confirmPasswordFieldInput")));
        EXPECT_EQ(CVUserInput::instance()->count(), presses + 1) << "the second press reached the screen";
    }

    // After the interval the second press is the user's own and reaches the list like any press.
    for (const Case &c : {cases[0], cases[4]}) {
        SCOPED_TRACE(QStringLiteral("after the interval at %1").arg(c.width).toStdString());
        ASSERT_NO_FATAL_FAILURE(open(c));
        const int presses = CVUserInput::instance()->count();
        const auto opened = [&] { return ui().find(QLatin1String(c.list)) != nullptr; };
        ASSERT_TRUE(c.width <= 767 ? ui().doubleTap(QLatin1String(c.row), 400, opened)
                                   : ui().doubleClick(QLatin1String(c.row), 400, opened));
        EXPECT_EQ(CVUserInput::instance()->count(), presses + 2);
    }
}

// The synchronisation notice shows its whole message, down to its last line, above its button, at
// both sizes.
TEST_F(SettingsTest, TheSyncNoticeShowsItsWholeMessage)
{
    for (const int width : {390, 1280}) {
        SCOPED_TRACE(width);
        harness.reset();
        mountPage(width > 767 ? QStringLiteral("SettingsDesktop") : QStringLiteral("Settings"), width,
                  width > 767 ? 800 : 844);
        // The dialog is opened directly and not through the synchronisation switch, so the test
        // needs neither a wallet nor a backend and measures only the layout.
        CVRouter::instance()->showDialog(cvQmlUrl(QStringLiteral("pages/settings/SyncNoticeDialog.qml")));
        ASSERT_TRUE(settleFor(QStringLiteral("syncNotice")));
        ui().advance(400);
        QQuickItem *area = ui().find(QStringLiteral("dialogMessageArea"));
        QQuickItem *message = ui().find(QStringLiteral("dialogMessage"));
        QQuickItem *ok = ui().find(QStringLiteral("okButton"));
        ASSERT_TRUE(area && message && ok);
        EXPECT_TRUE(message->property("text").toString().endsWith(u"You can turn this off on settings."));
        // The text may be no taller than the area that holds it, or its end would lie outside the
        // visible part even though the item has the whole string.
        EXPECT_LE(message->height(), area->height());
        // Message and button are compared in scene coordinates, since positions relative to
        // different parents cannot be compared. The text's lower edge may touch the button's upper
        // edge but not pass it.
        EXPECT_LE(message->mapToScene({0, message->height()}).y(), ok->mapToScene({0, 0}).y());
        settingsShot(QStringLiteral("sync-notice"));
        CVRouter::instance()->safePop();
        ASSERT_TRUE(settleGone(QStringLiteral("syncNotice")));
    }
}
