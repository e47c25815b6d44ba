/*
 * Drives the router directly, with no window mounted: the tests push, replace, go to and close
 * entries, then read back the address, the entry kinds and the model roles a view would draw from.
 * Pages, dialogs and sheets share one stack over a root entry, and the address follows the topmost
 * page. Parameters are traced from typed values to query text and back. The router is a shared
 * instance, so the fixture resets the globals around each test, and closed entries finish fading
 * only when a test advances the clock.
 */
#include "ui_harness.h"

#include "backend/schema/enums/enums.h"
#include "backend/schema/structs/contact_struct.h"
#include "corvane/nav/router.h"
#include "corvane/timer/corvane_clock.h"

#include <QCoro/QCoroSignal>
#include <QQuickItem>
#include <QUrlQuery>

#include <gtest/gtest.h>

namespace {
struct RouterFixture : ::testing::Test
{
    void SetUp() override { UiHarness::resetGlobals(); }
    void TearDown() override { UiHarness::resetGlobals(); }
    CVRouter *router = CVRouter::instance();
};
} // namespace

TEST_F(RouterFixture, TheThirtyThreeRoutesPushAtTheirPaths)
{
    const QList<CVRoute> &routes = cvRoutes();
    ASSERT_EQ(routes.size(), 33);
    // Name and path are separate things: this route's path cannot be derived from its name.
    EXPECT_EQ(findRouteByName(QStringLiteral("BusinessPageDesktop"))->path, QStringLiteral("PelkoPaySettingsBusiness"));
    // Sets drop duplicates, so 33 entries in each at the end prove that no two routes share a name
    // or a path.
    QSet<QString> names, paths;
    for (const CVRoute &r : routes) {
        names.insert(r.name);
        paths.insert(r.path);
        // Nothing is popped in this loop, so the stack grows by one a round and 33 pages over the
        // root give the final depth of 34. No parameters are passed, which leaves the address as a
        // slash and the path.
        router->pushNamed(r.name);
        EXPECT_EQ(router->currentAddress(), QLatin1Char('/') + r.path) << r.name.toStdString();
        EXPECT_EQ(router->topRouteName(), r.name);
        EXPECT_EQ(router->topKind(), CVRouter::Page);
        const QString file = r.page.toString();
        // Maps a route to the QML file it must open. The prefix branches take whole families, so
        // Contacts must open pages/contacts/ContactsWidget.qml. Names such as displayPage are
        // spelled out because their file starts with a capital, which the %1 pattern would not
        // give. A route that matches no branch fails the test, so a new route needs a branch here
        // as well as a new count.
        if (r.name == QLatin1String("Load"))
            EXPECT_TRUE(file.endsWith(QLatin1String("LoadWidget.qml")));
        else if (r.name == QLatin1String("SetupKeystore"))
            EXPECT_TRUE(file.endsWith(QLatin1String("pages/onboarding/SetupKeystoreWidget.qml"))) << file.toStdString();
        else if (QStringList{QStringLiteral("SetupPassword"), QStringLiteral("NewMnemonic"), QStringLiteral("ImportFromMnemonic")}.contains(r.name))
            EXPECT_TRUE(file.endsWith(QStringLiteral("pages/onboarding/%1Widget.qml").arg(r.name))) << file.toStdString();
        else if (r.name.startsWith(QLatin1String("Home")) || r.name.startsWith(QLatin1String("CoinDetails")))
            EXPECT_TRUE(file.endsWith(QStringLiteral("pages/home/%1Widget.qml").arg(r.name))) << file.toStdString();
        else if (r.name.startsWith(QLatin1String("Transactions")))
            EXPECT_TRUE(file.endsWith(QStringLiteral("pages/history/%1Widget.qml").arg(r.name))) << file.toStdString();
        else if (QStringList{QStringLiteral("EnterTokenAmount"), QStringLiteral("SelectDestination")}.contains(r.name))
            EXPECT_TRUE(file.endsWith(QStringLiteral("pages/send/%1Widget.qml").arg(r.name))) << file.toStdString();
        else if (r.name.startsWith(QLatin1String("Contact")))
            EXPECT_TRUE(file.endsWith(QStringLiteral("pages/contacts/%1Widget.qml").arg(r.name))) << file.toStdString();
        else if (r.name == QLatin1String("ShareAddress"))
            EXPECT_TRUE(file.endsWith(QLatin1String("pages/receive/ShareAddressWidget.qml"))) << file.toStdString();
        else if (QStringList{QStringLiteral("Wallets"), QStringLiteral("ConnectWalletsPage")}.contains(r.name))
            EXPECT_TRUE(file.endsWith(QStringLiteral("pages/wallets/entry/%1Widget.qml").arg(r.name))) << file.toStdString();
        else if (QStringList{QStringLiteral("Settings"), QStringLiteral("SettingsDesktop"), QStringLiteral("DeleteData")}.contains(r.name))
            EXPECT_TRUE(file.endsWith(QStringLiteral("pages/settings/%1Widget.qml").arg(r.name))) << file.toStdString();
        else if (r.name == QLatin1String("Swap"))
            EXPECT_TRUE(file.endsWith(QLatin1String("pages/swap/SwapWidget.qml"))) << file.toStdString();
        else if (QStringList{QStringLiteral("Network"), QStringLiteral("BusinessPage"), QStringLiteral("BusinessPageDesktop")}.contains(r.name))
            EXPECT_TRUE(file.endsWith(QStringLiteral("pages/pos/%1Widget.qml").arg(r.name))) << file.toStdString();
        else if (r.name == QLatin1String("SwapDesktop"))
            EXPECT_TRUE(file.endsWith(QLatin1String("pages/swap/desktop/SwapDesktopWidget.qml"))) << file.toStdString();
        else if (r.name == QLatin1String("displayPage"))
            EXPECT_TRUE(file.endsWith(QLatin1String("pages/settings/choosers/DisplayPageWidget.qml"))) << file.toStdString();
        else if (r.name == QLatin1String("setCurrencyFiatPage"))
            EXPECT_TRUE(file.endsWith(QLatin1String("pages/settings/choosers/SetCurrencyFiatPageWidget.qml"))) << file.toStdString();
        else if (r.name == QLatin1String("SetCurrencyFiatMobile"))
            EXPECT_TRUE(file.endsWith(QLatin1String("pages/settings/choosers/SetCurrencyFiatMobileWidget.qml"))) << file.toStdString();
        else if (r.name == QLatin1String("defaultCryptoPage"))
            EXPECT_TRUE(file.endsWith(QLatin1String("pages/settings/choosers/DefaultCryptoPageWidget.qml"))) << file.toStdString();
        else if (r.name == QLatin1String("ManageCrypto"))
            EXPECT_TRUE(file.endsWith(QLatin1String("pages/settings/choosers/ManageCryptoWidget.qml"))) << file.toStdString();
        else
            ADD_FAILURE() << r.name.toStdString() << " opens " << file.toStdString();
    }
    EXPECT_EQ(names.size(), 33);
    EXPECT_EQ(paths.size(), 33);
    EXPECT_EQ(router->depth(), 34);
}

TEST_F(RouterFixture, ParametersTravelAsTextAndComeBackTyped)
{
    // An amount and no memo: the query holds the amount's standard text and no memo.
    router->pushNamed(QStringLiteral("SelectDestination"),
                      {{QStringLiteral("amount"), 0.25}, {QStringLiteral("initialMemo"), QVariant()}});
    EXPECT_EQ(router->currentAddress(), QStringLiteral("/selectDestination?amount=0.25"));
    // Index 0 is the root, so the entry just pushed sits at depth minus one.
    CVParameters *p = router->parametersOf(router->depth() - 1);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->values().value(QStringLiteral("amount")).toDouble(), 0.25);
    EXPECT_FALSE(p->values().contains(QStringLiteral("initialMemo")));

    // A whole amount keeps one decimal in the address: 3.0 is written as 3.0, not as 3.
    router->pushNamed(QStringLiteral("SelectDestination"), {{QStringLiteral("amount"), 3.0}});
    EXPECT_EQ(router->currentAddress(), QStringLiteral("/selectDestination?amount=3.0"));

    // An enum by its value name; an unknown name reaches the page as no value.
    router->pushNamed(QStringLiteral("Swap"), {{QStringLiteral("initialFromToken"), QVariant::fromValue(Chains::Bitcoin)}});
    EXPECT_EQ(router->currentAddress(), QStringLiteral("/swap?initialFromToken=Bitcoin"));
    EXPECT_EQ(router->parametersOf(router->depth() - 1)->values().value(QStringLiteral("initialFromToken")).toString(),
              QStringLiteral("Bitcoin"));
    // go replaces the whole stack, so the new page is at index 1, just above the root. The unknown
    // token name is dropped on its own, and the amount beside it still arrives as 1.5.
    router->go(QStringLiteral("/swap?initialFromToken=Dogecoin&initialTokenAmount=1.5"));
    CVParameters *swap = router->parametersOf(1);
    EXPECT_FALSE(swap->values().contains(QStringLiteral("initialFromToken")));
    EXPECT_EQ(swap->values().value(QStringLiteral("initialTokenAmount")).toDouble(), 1.5);

    // A record parameter: its stored text in the address, the same record back.
    auto contact = std::make_shared<ContactStruct>();
    // The values hold characters that have a meaning in an address, such as &, ? and =, and also
    // spaces; left unescaped they would cut the record short or split it into further parameters.
    contact->setAlias(QStringLiteral("Ana & Bo")).setInternalId(QStringLiteral("x7?=")).setDeleted(false);
    router->pushNamed(QStringLiteral("EnterTokenAmount"),
                      {{QStringLiteral("initialContact"), QVariant::fromValue(contact)},
                       {QStringLiteral("initialMemo"), QStringLiteral("rent #4")}});
    const QString address = router->currentAddress();
    EXPECT_TRUE(address.startsWith(QStringLiteral("/enterTokenAmount?initialContact=")));
    EXPECT_FALSE(address.contains(QLatin1Char(' ')));
    CVParameters *e = router->parametersOf(router->depth() - 1);
    // getParam returns the typed record, while values() further down offers the same record as a
    // map whose single fields, such as alias, can be read.
    auto back = e->getParam(QStringLiteral("initialContact"), RouteParamKind::DataStruct, QStringLiteral("ContactStruct"));
    ASSERT_TRUE(back.has_value());
    const auto record = back->value<ContactStructPtr>();
    ASSERT_TRUE(record);
    // The records are compared, not the pointers, which would only tell whether both are the same
    // object.
    EXPECT_TRUE(*record == *contact);
    EXPECT_EQ(e->values().value(QStringLiteral("initialMemo")).toString(), QStringLiteral("rent #4"));
    EXPECT_EQ(e->values().value(QStringLiteral("initialContact")).toMap().value(QStringLiteral("alias")).toString(),
              QStringLiteral("Ana & Bo"));

    // The same page rebuilt from its address alone.
    router->go(address);
    auto again = router->parametersOf(1)->getParam(QStringLiteral("initialContact"), RouteParamKind::DataStruct,
                                                   QStringLiteral("ContactStruct"));
    ASSERT_TRUE(again.has_value());
    EXPECT_TRUE(*again->value<ContactStructPtr>() == *contact);
    // A record text that does not decode is no value.
    router->go(QStringLiteral("/enterTokenAmount?initialContact=%7Bnot-json"));
    // %7B decodes to an opening brace, so the text starts like a record but does not parse. The
    // page opens all the same, with the parameter left out.
    EXPECT_FALSE(router->parametersOf(1)->values().contains(QStringLiteral("initialContact")));
}

TEST_F(RouterFixture, ThePhraseImportPasswordStaysInMemory)
{
    // The password goes in like any other parameter, but it is kept out of both the address and
    // the values, and the page fetches it with takeSecret.
    router->pushNamed(QStringLiteral("ImportFromMnemonic"), {{QStringLiteral("password"), QStringLiteral("hunter2!")}});
    EXPECT_EQ(router->currentAddress(), QStringLiteral("/importFromMnemonic"));
    CVParameters *p = router->parametersOf(router->depth() - 1);
    EXPECT_FALSE(p->values().contains(QStringLiteral("password"))) << "never handed to QML";
    // takeSecret gives the value out and forgets it, so the caller must keep what it gets: a
    // second call returns nothing.
    EXPECT_EQ(p->takeSecret(QStringLiteral("password")), QStringLiteral("hunter2!"));
    EXPECT_FALSE(p->takeSecret(QStringLiteral("password")).has_value()) << "handed over once";
    // A password typed into the address is not read as one.
    router->go(QStringLiteral("/importFromMnemonic?password=abc"));
    EXPECT_FALSE(router->parametersOf(1)->takeSecret(QStringLiteral("password")).has_value());
}

TEST_F(RouterFixture, WithoutNullsDropsEmptyEntriesInOrder)
{
    // Only a, with its invalid QVariant, is dropped. An empty string is still a value, so c stays,
    // and b and c keep their order.
    const RouteParams in{{QStringLiteral("b"), 1}, {QStringLiteral("a"), QVariant()}, {QStringLiteral("c"), QStringLiteral("")}};
    const RouteParams out = withoutNulls(in);
    ASSERT_EQ(out.size(), 2u);
    EXPECT_EQ(out[0].first, QStringLiteral("b"));
    EXPECT_EQ(out[1].first, QStringLiteral("c"));
}

TEST_F(RouterFixture, OneStackForPagesDialogsAndSheets)
{
    router->goNamed(QStringLiteral("Home"));
    // A QPointer turns null if the pending result is deleted, hence the ASSERT before it is read
    // further down.
    QPointer<CVPending> dialog = router->showDialog(cvQmlUrl(QStringLiteral("corvane/components/ConfirmDialogWidget.qml")));
    EXPECT_EQ(router->topKind(), CVRouter::Dialog);
    EXPECT_EQ(router->currentAddress(), QStringLiteral("/home")) << "a dialog has no address of its own";

    // A page pushed while the dialog is open ends on top of it.
    router->pushNamed(QStringLiteral("Contacts"));
    // The kinds run from the bottom of the stack up: root, home page, dialog, contacts page.
    EXPECT_EQ(router->kinds(), (QList<CVRouter::EntryKind>{CVRouter::Root, CVRouter::Page, CVRouter::Dialog, CVRouter::Page}));
    EXPECT_EQ(router->currentAddress(), QStringLiteral("/contacts"));

    router->safePop(); // the contacts page
    EXPECT_EQ(router->topKind(), CVRouter::Dialog);
    router->safePop(); // then the dialog, before the page under it
    EXPECT_EQ(router->topKind(), CVRouter::Page);
    ASSERT_TRUE(dialog);
    EXPECT_TRUE(dialog->isFinished());
    // safePop passes no answer, so the dialog counts as finished but has no value.
    EXPECT_FALSE(dialog->hasValue());

    // Only the home page over the root: safePop returns to the root; with only the root, "/".
    router->safePop();
    EXPECT_EQ(router->currentAddress(), QStringLiteral("/"));
    // With only the root left there is nothing to take away: the depth stays at 1 and never
    // reaches 0.
    router->safePop();
    EXPECT_EQ(router->depth(), 1);
    EXPECT_EQ(router->currentAddress(), QStringLiteral("/"));
}

TEST_F(RouterFixture, DialogsAndSheetsAnswerThroughTheirResult)
{
    router->goNamed(QStringLiteral("Home"));
    std::optional<QVariant> answer;
    bool done = false;
    // The coroutine runs as far as the co_await when called and goes on once the sheet has ended.
    // It captures by reference, so the lambda, answer and done must outlive it.
    auto waiter = [&]() -> QCoro::Task<void> {
        QPointer<CVPending> p = router->showSheet(cvQmlUrl(QStringLiteral("corvane/components/InfoDialogWidget.qml")));
        answer = co_await CVPending::wait(p);
        done = true;
    };
    // Started but not awaited, because the test itself has to close the sheet. The sheet is
    // already open when the call returns, as the checks on done and topKind show.
    waiter();
    EXPECT_FALSE(done);
    EXPECT_EQ(router->topKind(), CVRouter::Sheet);
    router->pop(QVariant(true));
    // The coroutine may be resumed through the event loop, so pending events are run before done
    // is read.
    QCoreApplication::processEvents();
    EXPECT_TRUE(done);
    ASSERT_TRUE(answer.has_value());
    EXPECT_TRUE(answer->toBool());

    // Closed by a tap outside: no value. A dialog that cannot be dismissed stays.
    QPointer<CVPending> p = router->showDialog(QUrl(), {}, true);
    // dismiss takes an entry id, not a row number, so the id is looked up from the last row, where
    // the topmost entry sits.
    router->dismiss(router->data(router->index(router->rowCount() - 1), CVRouter::EntryIdRole).toInt());
    EXPECT_TRUE(p->isFinished());
    EXPECT_FALSE(p->hasValue());
    // The third argument says whether a dismissal may close the dialog; with false the same call
    // as above leaves it open and its result pending.
    QPointer<CVPending> fixed = router->showDialog(QUrl(), {}, false);
    router->dismiss(router->data(router->index(router->rowCount() - 1), CVRouter::EntryIdRole).toInt());
    EXPECT_FALSE(fixed->isFinished());
    // Going to a page ends whatever was open, with no value.
    router->goNamed(QStringLiteral("Settings"));
    EXPECT_TRUE(fixed->isFinished());
    EXPECT_EQ(router->kinds(), (QList<CVRouter::EntryKind>{CVRouter::Root, CVRouter::Page}));
}

TEST_F(RouterFixture, LeavingEntriesFadeForThreeHundredMilliseconds)
{
    router->goNamed(QStringLiteral("Home"));
    router->pushNamed(QStringLiteral("Contacts"));
    // Taken before the pop, to compare against afterwards. A popped entry is marked as leaving and
    // keeps its row, while the address moves to the page below at once.
    const int rows = router->rowCount();
    router->pop();
    EXPECT_EQ(router->rowCount(), rows) << "still drawn while it fades";
    EXPECT_TRUE(router->data(router->index(rows - 1), CVRouter::LeavingRole).toBool());
    EXPECT_EQ(router->currentAddress(), QStringLiteral("/home"));
    // Time moves by hand: after 299 ms the row is still there, and one more millisecond, 300 in
    // all, removes it.
    CorvaneClock::instance()->advance(299);
    EXPECT_EQ(router->rowCount(), rows);
    CorvaneClock::instance()->advance(1);
    EXPECT_EQ(router->rowCount(), rows - 1);
}

TEST_F(RouterFixture, UnknownAddressesShowTheRootPage)
{
    router->go(QStringLiteral("/nowhere?x=1"));
    EXPECT_EQ(router->depth(), 1);
    EXPECT_EQ(router->currentAddress(), QStringLiteral("/"));
    // The route's path is written contacts, so the capital C matches nothing and the address falls
    // back to the root, just like /nowhere.
    router->go(QStringLiteral("/Contacts"));
    EXPECT_EQ(router->depth(), 1) << "paths match exactly";
}

// Only the top entry takes input: everything under a dialog, sheet or page that stays is blocked,
// and a leaving entry blocks nothing. Only pop-ups that ask for it have a clear barrier.
TEST_F(RouterFixture, OnlyTheTopEntryTakesInputAndBarriersAreDimmedUnlessAsked)
{
    // Counts rows from the top: 0 is the last row, 1 the one beneath it. Entries that are still
    // fading are counted too.
    auto rowOf = [&](int fromTop) { return router->index(router->rowCount() - 1 - fromTop); };
    auto blocked = [&](int fromTop) { return router->data(rowOf(fromTop), CVRouter::BlockedRole).toBool(); };
    router->goNamed(QStringLiteral("Home"));
    EXPECT_FALSE(blocked(0));
    // An empty URL is enough, as only the stack and its roles are read and no content is shown.
    router->showSheet(QUrl());
    EXPECT_TRUE(blocked(1)) << "the page under the sheet";
    EXPECT_FALSE(blocked(0));
    EXPECT_TRUE(router->data(rowOf(0), CVRouter::DimmedRole).toBool());
    // The last argument, false, asks for the clear barrier, so this entry reads as not dimmed
    // while the sheet above, opened with the defaults, reads as dimmed.
    router->showDialog(QUrl(), {}, true, false);
    EXPECT_FALSE(router->data(rowOf(0), CVRouter::DimmedRole).toBool());
    EXPECT_TRUE(blocked(1)) << "the sheet under the pop-up";
    EXPECT_TRUE(blocked(2));
    // The clock is not advanced in this test, so popped entries keep their rows and the numbering
    // holds: the sheet stays at 1 and the page at 2 through both pops.
    router->pop();
    EXPECT_FALSE(blocked(1)) << "the sheet takes input again while the pop-up fades";
    EXPECT_TRUE(blocked(2));
    router->pop();
    EXPECT_FALSE(blocked(2)) << "the page, once both have gone";
}

// A page under another page is not on screen (covered, or leaving while it fades). A navigation
// step that takes the page above it away and puts another there, or takes it away too, never
// shows it in between: a page that wakes for an instant asks the network for what it shows.
TEST_F(RouterFixture, APageUnderAnotherNeverShowsForAnInstantWhileTheStackChanges)
{
    struct Step
    {
        const char *what;
        std::function<void()> run;
        // Whether the page underneath is on screen after the step, and also whether it may be seen
        // at any change during it.
        bool shownAfter;
    };
    // The first three steps must keep the lower page hidden throughout. The last one really
    // uncovers it, which proves that the watch below can notice a page being shown.
    const Step steps[] = {
        {"to another route", [&] { router->goNamed(QStringLiteral("Settings")); }, false},
        {"to an address", [&] { router->go(QStringLiteral("/settings")); }, false},
        {"the page above replaced", [&] { router->replaceNamed(QStringLiteral("Settings")); }, false},
        {"the page above popped", [&] { router->pop(); }, true},
    };
    for (const Step &step : steps) {
        router->goNamed(QStringLiteral("Home"));
        router->pushNamed(QStringLiteral("Swap"));
        // The row of the Swap page, read while it is still the last one. What is opened later goes
        // above it, so the number stays right during the step.
        const int under = router->rowCount() - 1;
        router->showSheet(QUrl()); // a sheet left open over it covers nothing
        router->pushNamed(QStringLiteral("Network"));
        // Both roles are needed: a step may turn the page from covered to leaving, and neither
        // state counts as being on screen.
        auto onScreen = [&] {
            const QModelIndex row = router->index(under);
            return !router->data(row, CVRouter::CoveredRole).toBool() && !router->data(row, CVRouter::LeavingRole).toBool();
        };
        ASSERT_FALSE(onScreen()) << step.what;
        // Read as the view reads it: whenever the model says a role of the row changed.
        int shown = 0;
        // The signal names a range of rows, so a change counts only if the range includes this row
        // and the page reads as on screen at that moment. A step that uncovered the page before
        // marking it as leaving would be caught here, although the state after the step would look
        // right.
        const auto watch = QObject::connect(router, &QAbstractItemModel::dataChanged,
                                            [&](const QModelIndex &from, const QModelIndex &to) {
                                                if (from.row() <= under && under <= to.row() && onScreen())
                                                    ++shown;
                                            });
        step.run();
        // Disconnected before the clock moves on, so that changes made by the end of the fade
        // cannot reach shown, a local the lambda holds by reference.
        QObject::disconnect(watch);
        EXPECT_EQ(shown > 0, step.shownAfter) << step.what;
        EXPECT_EQ(onScreen(), step.shownAfter) << step.what;
        // Lets leaving entries finish their fade, so the next step does not start with rows left
        // over from this one.
        CorvaneClock::instance()->advance(CVRouter::kLeaveMs);
    }
}
