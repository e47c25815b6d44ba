// The auto-lock delay chooser as page and dialog: its rows, the stored delay, and the idle lock it
// drives on the manual clock.

#include "choosers_fixture.h"

using namespace choosers_test;

namespace {

// Taps rows of the delay chooser and compares three results of each choice: the ticked row, the
// text under the stored key, and what the idle detector then does. Rows are addressed by their
// delay in seconds, with 0 for never, so the helpers walk one fixed list of seven values. The
// tests start the idle detector themselves, with the wallet already unlocked, before mounting a
// screen.
class DisplayTest : public ChoosersFixture
{
protected:
    QStringList rowTexts()
    {
        QStringList out;
        for (int s : {30, 60, 120, 180, 240, 300, 0})
            out << text(QStringLiteral("rowLabel"), ui().find(QStringLiteral("lockDelay%1").arg(s)));
        return out;
    }
    QStringList ticked()
    {
        QStringList out;
        for (int s : {30, 60, 120, 180, 240, 300, 0})
            if (UiHarness::findIn(ui().find(QStringLiteral("lockDelay%1").arg(s)), QStringLiteral("rowCheck")))
                out << QString::number(s);
        return out;
    }
    // Pending writes are flushed before the read, otherwise the answer could still be the value
    // from before the tap.
    std::optional<QString> storedDelay()
    {
        QCoro::waitFor(state->flushWrites());
        return QCoro::waitFor(store.read(QStringLiteral("cv_idleSeconds")));
    }
};

} // namespace

TEST_F(DisplayTest, ThePageListsTheDelaysAndAChoiceIsStoredAndDrivesTheIdleLock)
{
    addWallet();
    state->setIsUnlocked(true);
    pelko::idleDetectorInit(state); // as the shell starts it: 60 s
    ASSERT_TRUE(mount(QStringLiteral("displayPage"), false));
    ASSERT_TRUE(ui().waitFor(QStringLiteral("displayPage")));
    settle();
    EXPECT_EQ(text(QStringLiteral("topBarTitle")), "Display");
    EXPECT_EQ(rowTexts(), (QStringList{"30 seconds", "1 minute", "2 minutes", "3 minutes", "4 minutes", "5 minutes", "Never"}));
    EXPECT_EQ(ticked(), QStringList{"60"}) << "the default";

    // 30 seconds: counted from the tap, then locked.
    ui().advance(20000);
    // 20 s of the default 60 s are already gone here. Were they counted against the new delay, the
    // lock would fall 10 s after this tap and the check after 29.9 s would fail.
    ASSERT_TRUE(ui().click(QStringLiteral("lockDelay30")));
    settle();
    EXPECT_EQ(ticked(), QStringList{"30"});
    EXPECT_EQ(state->idleSeconds(), 30);
    EXPECT_EQ(storedDelay(), QStringLiteral("30"));
    ui().advance(29900);
    EXPECT_TRUE(state->isUnlocked()) << "not before 30 s";
    ui().advance(200);
    EXPECT_FALSE(state->isUnlocked()) << "30 s without activity lock the wallet";

    // "Never": no timer at all, however long nothing happens.
    state->update([&] { state->setIsUnlocked(true); });
    ASSERT_TRUE(ui().click(QStringLiteral("lockDelay0")));
    settle();
    EXPECT_EQ(ticked(), QStringList{"0"});
    EXPECT_EQ(storedDelay(), QStringLiteral("0"));
    EXPECT_FALSE(pelko::idleDetector()->isTimerRunning());
    // One hour, far beyond the longest finite delay of 300 s.
    ui().advance(3600 * 1000);
    EXPECT_TRUE(state->isUnlocked());
    EXPECT_NE(ui().find(QStringLiteral("displayPage")), nullptr) << "the chooser stays open";

    // A restart reads the choice back.
    CVAppState restarted;
    // A second state object shares only the store with the first, so the 0 has to come from there
    // and not from the default of 60.
    QCoro::waitFor(restarted.initializePersistedState(&store));
    EXPECT_EQ(restarted.idleSeconds(), 0);
}

TEST_F(DisplayTest, TheDialogRetapsRestartTheTimerAndItsChevronCloses)
{
    addWallet();
    state->setIsUnlocked(true);
    state->setIdleSeconds(45); // from an older store: no row matches
    pelko::idleDetectorInit(state);
    ASSERT_TRUE(mount(QStringLiteral("HomeDesktop"), true));
    QPointer<CVPending> dialog = openDialog(QStringLiteral("DisplayDialogWidget.qml"));
    ASSERT_TRUE(ui().waitFor(QStringLiteral("displayDialog")));
    settle();
    QQuickItem *card = ui().find(QStringLiteral("displayDialog"));
    EXPECT_NEAR(card->width(), 1280 * 0.4, 1);
    EXPECT_TRUE(ticked().isEmpty());

    ASSERT_TRUE(ui().click(QStringLiteral("lockDelay120")));
    settle();
    // 100 of the 120 seconds pass before the same row is tapped again. Without a restart only 20 s
    // would be left, and the 119 s that follow would lock the wallet.
    ui().advance(100000);
    ASSERT_TRUE(ui().click(QStringLiteral("lockDelay120"))); // the ticked row again: from zero again
    settle();
    EXPECT_NEAR(double(pelko::idleDetector()->remainingMs()), 120000, 500);
    ui().advance(119000);
    EXPECT_TRUE(state->isUnlocked());

    // The click is tried only when the press reports failure.
    ASSERT_TRUE(ui().press(QStringLiteral("topBarLeft")) || ui().click(QStringLiteral("topBarLeft")));
    EXPECT_TRUE(ui().settleGone(QStringLiteral("displayDialog")));
    EXPECT_EQ(CVRouter::instance()->topRouteName(), "HomeDesktop");
}
