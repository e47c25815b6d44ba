// The real application binary on a virtual X display, driven from outside with real input events
// (xdotool): the keystore exported through the save dialog and imported back through the picker,
// a file name typed into each dialog's own field and its own button pressed, at a desktop and a
// phone size; and pages opened by their address on the command line.

#include "binary_driver.h"

#include "corvane/async/async_result.h"

#include <QTcpServer>

namespace {

using namespace binaryjourney;

struct DialogCase
{
    const char *name;
    int width, height;
    bool dark, documents;
    // GNOME named: the binary could open GTK's chooser, and must not where it would not fit.
    bool desktopNamed;
};

class KeystoreJourney : public BinaryJourney, public ::testing::WithParamInterface<DialogCase>
{
protected:
    KeystoreJourney()
    {
        width = GetParam().width;
        height = GetParam().height;
        dark = GetParam().dark;
        withDocuments = GetParam().documents;
    }
};

TEST_P(KeystoreJourney, ExportedThroughTheSaveDialogImportsBackThroughThePicker)
{
    if (GetParam().desktopNamed && !nameTheDesktop())
        GTEST_SKIP() << "the GTK platform theme is not installed (scripts/install-deps brings it)";
    ASSERT_TRUE(startDisplay()) << "Xvfb did not start";
    ASSERT_NO_FATAL_FAILURE(startHarness());
    ASSERT_NO_FATAL_FAILURE(startApp());
    restPointers();

    // Export: the wallet's menu, its password, the save dialog: its offered name typed over.
    ASSERT_NO_FATAL_FAILURE(tap(QStringLiteral("currentWalletChevron")));
    ASSERT_NO_FATAL_FAILURE(tap(wide() ? QStringLiteral("walletRowMore_0") : QStringLiteral("currentWalletMore")));
    ASSERT_NO_FATAL_FAILURE(tap(QStringLiteral("downloadKeystoreOption")));
    ASSERT_NO_FATAL_FAILURE(typeInto(QStringLiteral("confirmPasswordFieldInput"), kPassword));
    ASSERT_NO_FATAL_FAILURE(tap(QStringLiteral("confirmButton")));
    ASSERT_NO_FATAL_FAILURE(nameInFileDialog(QStringLiteral("backup"), QStringLiteral("Save")));
    // Where the dialog started: Documents when there is one, else home.
    const QString folder = withDocuments ? QStringLiteral("/Documents") : QString();
    const QString exported = home + folder + QStringLiteral("/backup.json");
    ASSERT_TRUE(waitForFile(exported, 20000)) << "the keystore was not saved where the dialog pointed";
    QFile file(exported);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(QString::fromLatin1(file.readAll()), keystore);
    EXPECT_EQ(file.permissions() & (QFileDevice::ReadGroup | QFileDevice::ReadOther), QFileDevice::Permissions{});
    ASSERT_TRUE(waitForFile(harnessHome + folder + QStringLiteral("/backup.json"), 20000));
    if (!withDocuments) {
        EXPECT_FALSE(QFileInfo::exists(home + QStringLiteral("/Documents"))) << "no folder made where there was none";
    }
    // The toast saying where the file went closes before the next step on both sides.
    ASSERT_TRUE(harness->settleUntil([&] { return CVRouter::instance()->topKind() != CVRouter::Dialog; }));
    harness->advance(9000);

    // Import: the list's keystore entry, the picker: the saved file's name typed, then the
    // keystore's password and a name.
    if (wide() || !harness->find(QStringLiteral("walletsSheet"))) {
        ASSERT_NO_FATAL_FAILURE(tap(QStringLiteral("currentWalletChevron")));
    }
    ASSERT_NO_FATAL_FAILURE(tap(wide() ? QStringLiteral("keystoreRow") : QStringLiteral("menuKeystore")));
    ASSERT_NO_FATAL_FAILURE(tap(QStringLiteral("keystoreFileBox")));
    ASSERT_NO_FATAL_FAILURE(nameInFileDialog(QStringLiteral("backup.json"), QStringLiteral("Open")));
    ASSERT_NO_FATAL_FAILURE(typeInto(QStringLiteral("keystorePasswordFieldInput"), kPassword));
    ASSERT_NO_FATAL_FAILURE(typeInto(QStringLiteral("keystoreAliasFieldInput"), kImportedAlias));
    ASSERT_NO_FATAL_FAILURE(tap(QStringLiteral("keystoreValidateButton")));

    // The binary stores the second wallet: the file it saved held the wallet's keystore.
    expectTheBinaryImported();
}

// The phone layout keeps to the application's own dialog with a desktop named too.
INSTANTIATE_TEST_SUITE_P(Sizes, KeystoreJourney,
                         ::testing::Values(DialogCase{"desktop_light_no_documents", 1280, 800, false, false, false},
                                           DialogCase{"phone_dark_desktop_named", 390, 844, true, true, true}),
                         [](const auto &info) { return std::string(info.param.name); });

// With a desktop named (GNOME) the binary's keystore export and import go through the desktop's own
// chooser (GTK's, an X window of its own), made to lie inside the application's window: the path
// typed into it, Enter; the harness, which has no desktop, answers its own dialog alike. While the
// chooser is open a tap on the window beside it changes nothing. The name typed takes the filter's extension, and what has that
// name, a link to nowhere, is asked about in the application's dialog, then replaced in its folder:
// nothing is made where the link pointed.
TEST_F(BinaryJourney, WithADesktopTheKeystoreGoesThroughTheDesktopsChooser)
{
    if (!nameTheDesktop())
        GTEST_SKIP() << "the GTK platform theme is not installed (scripts/install-deps brings it)";
    const QString elsewhere = dir.filePath(QStringLiteral("elsewhere"));
    ASSERT_TRUE(QDir().mkpath(elsewhere));
    // Where each side saves: the binary the path typed into the chooser, the harness its own
    // dialog's first folder.
    for (const QString &at : {home, harnessHome + QStringLiteral("/Documents")})
        ASSERT_TRUE(QFile::link(elsewhere + QStringLiteral("/made.json"), at + QStringLiteral("/backup.json")));
    ASSERT_TRUE(startDisplay()) << "Xvfb did not start";
    ASSERT_NO_FATAL_FAILURE(startHarness());
    ASSERT_NO_FATAL_FAILURE(startApp());
    restPointers();

    ASSERT_NO_FATAL_FAILURE(tap(QStringLiteral("currentWalletChevron")));
    ASSERT_NO_FATAL_FAILURE(tap(QStringLiteral("walletRowMore_0")));
    ASSERT_NO_FATAL_FAILURE(tap(QStringLiteral("downloadKeystoreOption")));
    ASSERT_NO_FATAL_FAILURE(typeInto(QStringLiteral("confirmPasswordFieldInput"), kPassword));
    ASSERT_NO_FATAL_FAILURE(tap(QStringLiteral("confirmButton")));
    const QString exported = home + QStringLiteral("/backup.json");
    // The offered name selected all and typed over with a whole path, without its extension.
    ASSERT_NO_FATAL_FAILURE(answerDesktopChooser(QStringLiteral("Save keystore.json"), {QStringLiteral("ctrl+a")},
                                                 home + QStringLiteral("/backup")));
    // The application's own dialog asks about the link, as the harness's does at its first Save.
    ASSERT_TRUE(harness->settleFor(QStringLiteral("fileDialogAccept")));
    QQuickWindow *w = harness->window();
    ASSERT_TRUE(harness->waitUntil([&] { return w->activeFocusItem() == harness->find(QStringLiteral("fileDialogName")); }, 5000));
    for (QChar c : QStringLiteral("backup"))
        QTest::keyClick(w, c.toLatin1());
    harness->advance(300);
    ASSERT_TRUE(harness->pointAndClick(QStringLiteral("fileDialogAccept")));
    ASSERT_TRUE(harness->waitUntil([&] { return !harness->text(QStringLiteral("fileDialogMessage")).isEmpty(); }));
    EXPECT_EQ(harness->text(QStringLiteral("fileDialogMessage")),
              QStringLiteral("backup.json already exists in this folder. Press Save again to replace it."));
    harness->advance(500);
    ASSERT_TRUE(waitForLook(areaOf(harness->find(QStringLiteral("fileDialogMessage"))), QStringLiteral("replace-question")))
        << "the binary did not ask about the link";
    EXPECT_TRUE(QFileInfo(exported).isSymLink()) << "replaced before it was asked";
    ASSERT_NO_FATAL_FAILURE(tap(QStringLiteral("fileDialogAccept")));
    ASSERT_TRUE(harness->settleUntil([&] { return !harness->find(QStringLiteral("fileDialogList")); }, 10000));
    pelko::test::waitUntil([&] { return !QFileInfo(exported).isSymLink(); }, 20000, 50);
    EXPECT_FALSE(QFileInfo(exported).isSymLink()) << "the link was not replaced";
    EXPECT_FALSE(QFileInfo::exists(elsewhere + QStringLiteral("/made.json"))) << "the keystore went where the link pointed";
    QFile file(exported);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(QString::fromLatin1(file.readAll()), keystore);
    EXPECT_EQ(file.permissions() & (QFileDevice::ReadGroup | QFileDevice::ReadOther), QFileDevice::Permissions{});
    ASSERT_TRUE(harness->settleUntil([&] { return CVRouter::instance()->topKind() != CVRouter::Dialog; }));
    harness->advance(9000);

    ASSERT_NO_FATAL_FAILURE(tap(QStringLiteral("currentWalletChevron")));
    ASSERT_NO_FATAL_FAILURE(tap(QStringLiteral("keystoreRow")));
    ASSERT_NO_FATAL_FAILURE(tap(QStringLiteral("keystoreFileBox")));
    // The location field (Ctrl+L) takes the whole path. A tap beside the chooser (GTK's is 1,124
    // pixels wide) lands on the import dialog's dimmed surround, which closes the dialog when it
    // takes the tap: the form must still be there after the chooser.
    const auto tapBeside = [&] {
        clickOnScreen(origin + QPoint(width - 20, height / 2));
    };
    ASSERT_NO_FATAL_FAILURE(answerDesktopChooser(QStringLiteral("Open file"), {QStringLiteral("ctrl+l")}, exported, tapBeside));
    ASSERT_NO_FATAL_FAILURE(answerHarnessDialog(QStringLiteral("backup.json")));
    ASSERT_TRUE(waitForLook(areaOf(harness->find(QStringLiteral("keystorePasswordFieldInput"))), QStringLiteral("after-chooser")))
        << "a tap beside the chooser reached the window";
    ASSERT_NO_FATAL_FAILURE(typeInto(QStringLiteral("keystorePasswordFieldInput"), kPassword));
    ASSERT_NO_FATAL_FAILURE(typeInto(QStringLiteral("keystoreAliasFieldInput"), kImportedAlias));
    ASSERT_NO_FATAL_FAILURE(tap(QStringLiteral("keystoreValidateButton")));
    expectTheBinaryImported();
}

struct AddressCase
{
    const char *name;
    const char *address;
    const char *page; // shown while the application loads
    const char *next; // the address once loading ends
};

class AddressJourney : public BinaryJourney, public ::testing::WithParamInterface<AddressCase>
{
};

QCoro::Task<> waitFor(corvane::async::AsyncResult<bool> *gate)
{
    co_await *gate;
}

// `pelko /businessPage`: the page shows over the Load page until loading ends, then the start-up
// routing takes its place.
TEST_P(AddressJourney, TheBinaryOpensAtThePageAddressOnItsCommandLine)
{
    const AddressCase c = GetParam();
    // A backend that takes the connection and never answers keeps the binary loading; the harness
    // waits on a gate.
    QTcpServer silent;
    ASSERT_TRUE(silent.listen(QHostAddress::LocalHost));
    extraEnv.insert(QStringLiteral("PELKO_SUPABASE_URL"), QStringLiteral("http://127.0.0.1:%1").arg(silent.serverPort()));
    corvane::async::AsyncResult<bool> gate;
    beforeMount = [&] {
        harness->services->initChainsAndProvidersFn = [&] { return waitFor(&gate); };
        // The binary's Load page sets the page margin only once the chains have loaded: until then
        // its page stands at the state's first margin, and so must the harness's.
        state.setPageTopMargin(4);
    };
    appArguments = {QString::fromLatin1(c.address)};

    ASSERT_TRUE(startDisplay()) << "Xvfb did not start";
    ASSERT_NO_FATAL_FAILURE(startHarness(QString::fromLatin1(c.address)));
    ASSERT_NO_FATAL_FAILURE(startApp());
    restPointers();
    const QString page = QString::fromLatin1(c.page);
    ASSERT_TRUE(harness->settleFor(page));
    ASSERT_TRUE(waitForLook(areaOf(harness->find(page)), QStringLiteral("page")));

    // Loading ends (the backend goes away): the page leaves for the routing's page.
    silent.close();
    gate.setValue(true);
    const QString next = QString::fromLatin1(c.next);
    ASSERT_TRUE(harness->settleUntil([&] { return CVRouter::instance()->currentAddress() == next; }, 30000));
    // The desktop home's sort label: where it is does not depend on whether the side menu is open.
    ASSERT_TRUE(harness->settleFor(QStringLiteral("homeSortLabel")));
    restPointers();
    harness->advance(6000); // the toasts of the failed loading
    ASSERT_TRUE(waitForLook(areaOf(harness->find(QStringLiteral("homeSortLabel"))), QStringLiteral("next-page")));
    EXPECT_EQ(app.state(), QProcess::Running) << "the application ended";
}

// What the page shows first is compared where it differs from the Load page and the home, away
// from the loading toast at the top.
INSTANTIATE_TEST_SUITE_P(Addresses, AddressJourney,
                         ::testing::Values(AddressCase{"point_of_sale", "/businessPage", "businessTitle", "/homeDesktop"},
                                           AddressCase{"network", "/network", "networkReset", "/homeDesktop"}),
                         [](const auto &info) { return std::string(info.param.name); });

} // namespace
