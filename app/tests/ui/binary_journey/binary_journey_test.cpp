// The keystore backup in the real application binary on a virtual X display, driven from outside
// with real input events (xdotool): export the wallet's keystore through the save dialog, import
// that file back through the picker, and check the file and the stores on disk.

#include "binary_driver.h"

namespace {

using namespace binaryjourney;

TEST_F(BinaryJourney, KeystoreExportedThroughTheSaveDialogImportsBackThroughThePicker)
{
    ASSERT_TRUE(display.start(dir.filePath(QStringLiteral("fb")))) << "Xvfb did not start";
    ASSERT_NO_FATAL_FAILURE(startHarness());
    ASSERT_NO_FATAL_FAILURE(startApp());

    // Both pointers start over the empty middle of the page, away from the side menu that opens
    // under the pointer.
    const QPoint rest(kWidth / 2, kHeight * 3 / 4);
    xdotool({QStringLiteral("mousemove"), QString::number(rest.x() + origin.x()), QString::number(rest.y() + origin.y())});
    QTest::mouseMove(harness->window(), rest);
    harness->advance(1000);

    // Export: the wallet's menu, its password, the save dialog.
    const QString exported = out + QStringLiteral("/backup.json");
    const QString harnessExported = out + QStringLiteral("/harness-backup.json");
    ASSERT_NO_FATAL_FAILURE(tap(QStringLiteral("currentWalletChevron")));
    ASSERT_NO_FATAL_FAILURE(tap(QStringLiteral("walletRowMore_0")));
    ASSERT_NO_FATAL_FAILURE(tap(QStringLiteral("downloadKeystoreOption")));
    ASSERT_NO_FATAL_FAILURE(typeInto(QStringLiteral("confirmPasswordFieldInput"), kPassword));
    ASSERT_NO_FATAL_FAILURE(tap(QStringLiteral("confirmButton")));
    ASSERT_NO_FATAL_FAILURE(chooseInDialog(exported, harnessExported));
    ASSERT_TRUE(waitForFile(exported, 20000)) << "the keystore was not saved";
    QFile file(exported);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(QString::fromLatin1(file.readAll()), keystore);
    EXPECT_EQ(file.permissions() & (QFileDevice::ReadGroup | QFileDevice::ReadOther), QFileDevice::Permissions{});
    ASSERT_TRUE(waitForFile(harnessExported, 20000));

    // Import: the list's keystore entry, the picker, the keystore's password and a name.
    ASSERT_TRUE(harness->settleUntil([&] { return CVRouter::instance()->topKind() == CVRouter::Page; }));
    ASSERT_NO_FATAL_FAILURE(tap(QStringLiteral("currentWalletChevron")));
    ASSERT_NO_FATAL_FAILURE(tap(QStringLiteral("keystoreRow")));
    ASSERT_NO_FATAL_FAILURE(tap(QStringLiteral("keystoreFileBox")));
    ASSERT_NO_FATAL_FAILURE(chooseInDialog(exported, harnessExported));
    ASSERT_NO_FATAL_FAILURE(typeInto(QStringLiteral("keystorePasswordFieldInput"), kPassword));
    ASSERT_NO_FATAL_FAILURE(typeInto(QStringLiteral("keystoreAliasFieldInput"), kImportedAlias));
    ASSERT_NO_FATAL_FAILURE(tap(QStringLiteral("keystoreValidateButton")));

    // The binary stores the second wallet: the file it saved held the wallet's keystore.
    QElapsedTimer t;
    t.start();
    while (binaryAliases() != QStringList{QStringLiteral("Main"), kImportedAlias} && t.elapsed() < 60000)
        QTest::qWait(100);
    EXPECT_EQ(binaryAliases(), (QStringList{QStringLiteral("Main"), kImportedAlias}));
    EXPECT_EQ(app.state(), QProcess::Running) << "the application ended";
    // The harness finishes its own import before it goes.
    EXPECT_TRUE(harness->settleUntil([&] { return state.wallets().size() == 2 && CVRouter::instance()->topKind() == CVRouter::Page; }, 60000));
}

} // namespace
