// Wallet import from a keystore file, on the phone page and in the desktop dialog, through the
// real application with a fresh memory secure store, a fake file picker and fixture chains. The
// keystore files come from keystores/make_keystores.py (libraries independent of the app).

#include "onboarding_support.h"
#include "ui_harness.h"

#include "app_state.h"
#include "corvane/nav/router.h"
#include "corvane/theme/corvane_theme.h"
#include "custom_code/actions/biometric_storage.h"
#include "custom_code/actions/chain_gateway.h"
#include "custom_code/actions/wallet_keystore.h"
#include "managers/app_helpers.h"
#include "pages/onboarding/derivate_model.h"
#include "pages/onboarding/import_keystore_model.h"
#include "pages/onboarding/onboarding_services.h"
#include "pages/onboarding/setup_keystore_model.h"
#include "platform/biometric_store.h"
#include "platform/deployment.h"
#include "platform/fakes/fake_file_picker.h"

#include <QCoro/QCoroTask>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QRegularExpression>
#include <QTest>

#include <gtest/gtest.h>

#include <stdexcept>

namespace {

using pelko::platform::FakeFilePicker;
using pelko::platform::FilePicker;
using pelko::platform::PickedFile;

// The phrases and passwords here must match what the fixture files were made with, since the tests
// compare the decrypted phrase word for word.
const QString kScryptPhrase = QStringLiteral("legal winner thank year wave sausage worth useful legal winner thank yellow");
// 23 times "abandon " and a final "art" make a phrase of 24 words; the scrypt phrase has 12, so
// both lengths are covered.
const QString kPbkdf2Phrase = QStringLiteral("abandon ").repeated(23) + QStringLiteral("art");
const QString kScryptPassword = QStringLiteral("Keystore#1");
// The letters outside ASCII make the result depend on how the password is turned into bytes before
// the key is derived.
const QString kPbkdf2Password = QString::fromUtf8("pässwörd 2");

QByteArray fixture(const QString &name)
{
    QFile file(QStringLiteral(PELKO_KEYSTORE_FIXTURES_DIR "/") + name);
    // Throwing names the missing file in the test's failure. Returning empty bytes would look like
    // an invalid keystore and could let the error tests pass.
    if (!file.open(QIODevice::ReadOnly))
        throw std::runtime_error("missing fixture " + name.toStdString());
    return file.readAll();
}

class KeystoreImportTest : public OnboardingFixture
{
protected:
    void SetUp() override
    {
        OnboardingFixture::SetUp();
        // Two chains are offered, which is why an imported wallet is later expected to have two
        // accounts.
        state.setSupportedChains({fixtureChain("bitcoin", Chains::Bitcoin), fixtureChain("ethereum", Chains::Ethereum)});
        // The picker is a member of this fixture and is installed by pointer, so TearDown has to
        // take it out before the member is destroyed.
        FilePicker::install(&picker);
    }

    void TearDown() override
    {
        OnboardingFixture::TearDown();
        FilePicker::install(nullptr);
    }

    void openPage(int width)
    {
        ASSERT_TRUE(ui().mountRoute(QStringLiteral("SetupKeystore"), width, 844));
        ASSERT_TRUE(ui().waitFor(QStringLiteral("keystoreFileBox")));
        ui().processEvents(50);
    }

    void openDialog(int width = 1280)
    {
        // The dialog needs a page beneath it. The tests later check that closing the dialog
        // returns to this one.
        ASSERT_TRUE(ui().mountRoute(QStringLiteral("HomeDesktop"), width, 800));
        showSetupKeystoreDesktop();
        ASSERT_TRUE(ui().waitFor(QStringLiteral("keystoreFileBox")));
        ui().processEvents(50);
    }

    // Reaches the model through the view's "ik" property. It is null while the form is not on
    // screen, so call it only after openPage or openDialog.
    ImportKeystoreModel *form()
    {
        QQuickItem *view = ui().find(QStringLiteral("importKeystore"));
        return view ? qobject_cast<ImportKeystoreModel *>(view->property("ik").value<QObject *>()) : nullptr;
    }

    bool validateEnabled() { return ui().actionEnabled(QStringLiteral("keystoreValidateButton")); }

    // A tap on the file box answered by the picker with `name` (or a cancel when empty).
    void pick(const QString &name)
    {
        // The answer is queued before the tap, so it is ready when the page opens the picker.
        if (name.isEmpty())
            picker.queueCancel();
        else
            picker.queue(PickedFile{name, fixture(name)});
        // Counted before the tap: a test may pick several times, and only a higher number shows
        // that this tap reached the picker.
        const int calls = int(picker.calls.size());
        ASSERT_TRUE(ui().click(QStringLiteral("keystoreFileBox")));
        ASSERT_TRUE(ui().waitUntil([&] { return picker.calls.size() > calls; }));
        // The picker has been called by now, but the page still needs some event rounds to take
        // the answer and check the file.
        ui().processEvents(30);
    }

    int storedPasswordRecords()
    {
        // A store without the entry gives empty text, which parses to an empty array, so nothing
        // stored counts as 0.
        return int(QJsonDocument::fromJson(store.entries.value(QStringLiteral("password")).toUtf8()).array().size());
    }

    void shot(const QString &name) { ui().shots("PELKO_ONBOARDING_SHOTS", QStringLiteral("keystore-") + name); }

    FakeFilePicker picker;
};

TEST_F(KeystoreImportTest, FileBoxChecksWhatIsChosen)
{
    openPage(390);
    EXPECT_EQ(ui().text(QStringLiteral("topBarTitle")), QStringLiteral("Upload keystore file"));
    EXPECT_EQ(ui().text(QStringLiteral("keystoreFileLabel")), QStringLiteral("Upload keystore file"));
    EXPECT_TRUE(ui().find(QStringLiteral("keystoreUploadIcon")));
    // Nothing has been picked yet, so the form is empty but not in error. The error appears only
    // after a first answer from the picker, even if that is a cancel.
    EXPECT_FALSE(ui().find(QStringLiteral("keystoreFileError")));
    EXPECT_FALSE(validateEnabled());
    shot(QStringLiteral("page-empty"));

    // Cancelling the first dialog checks the empty starting file.
    pick(QString());
    EXPECT_TRUE(ui().find(QStringLiteral("keystoreFileError")));
    EXPECT_EQ(ui().text(QStringLiteral("keystoreFileError")), QStringLiteral("Invalid keystore file"));
    EXPECT_EQ(ui().text(QStringLiteral("keystoreFileLabel")), QStringLiteral("Upload keystore file"));
    EXPECT_EQ(ui().find(QStringLiteral("keystoreFileBox"))->property("border").value<QObject *>()->property("width").toInt(), 1);

    // Files that are not keystores: the error, and Validate stays off even with a password.
    ASSERT_TRUE(ui().type(QStringLiteral("keystorePasswordFieldInput"), kScryptPassword));
    // A password is already typed, so only the file can be what keeps Validate off.
    for (const char *name : {"not-json.txt", "array.json", "no-id.json"}) {
        pick(QString::fromLatin1(name));
        EXPECT_TRUE(ui().find(QStringLiteral("keystoreFileError"))) << name;
        EXPECT_TRUE(ui().find(QStringLiteral("keystoreUploadIcon"))) << name;
        EXPECT_FALSE(validateEnabled()) << name;
        // The expected ending is cut from the last dot: "not-json.txt" gives ".txt" and
        // "array.json" gives ".json". Only the extension of the chosen name has to survive in the
        // label.
        EXPECT_TRUE(ui().text(QStringLiteral("keystoreFileLabel")).endsWith(QLatin1String(name).mid(QLatin1String(name).lastIndexOf('.'))))
            << name;
    }
    shot(QStringLiteral("page-invalid"));

    // A keystore: the timestamp label, no icon, no error.
    ASSERT_TRUE(ui().type(QStringLiteral("keystorePasswordFieldInput"), QString()));
    // The password was cleared first, so the refusal below has the missing password as its only
    // cause.
    pick(QStringLiteral("scrypt.json"));
    const QString label = ui().text(QStringLiteral("keystoreFileLabel"));
    // At least 16 digits followed by ".json": the picked name "scrypt.json" is not shown.
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^\\d{16,}\\.json$")).match(label).hasMatch()) << label.toStdString();
    EXPECT_FALSE(ui().find(QStringLiteral("keystoreUploadIcon")));
    EXPECT_FALSE(ui().find(QStringLiteral("keystoreFileError")));
    EXPECT_FALSE(validateEnabled()) << "an empty password is refused";
    ASSERT_TRUE(ui().type(QStringLiteral("keystorePasswordFieldInput"), kScryptPassword));
    EXPECT_TRUE(validateEnabled()) << "the alias is not required";
    shot(QStringLiteral("page-valid"));

    // A cancel keeps the chosen file and checks it again.
    pick(QString());
    // The label is the same to the last digit, so a cancel does not give the file a new timestamp.
    EXPECT_EQ(ui().text(QStringLiteral("keystoreFileLabel")), label);
    EXPECT_TRUE(validateEnabled());
    // The form must hold the file's bytes unchanged, since these are what gets decrypted.
    EXPECT_EQ(form()->keystoreFile().bytes(), fixture(QStringLiteral("scrypt.json")));

    // The eye shows and hides the password.
    QQuickItem *input = ui().find(QStringLiteral("keystorePasswordFieldInput"));
    EXPECT_EQ(input->property("echoMode").toInt(), 2); // TextInput.Password
    ui().click(QStringLiteral("keystorePasswordFieldEye"));
    // 0 is TextInput.Normal, so the text is readable.
    EXPECT_EQ(input->property("echoMode").toInt(), 0);
}

// One import from start to end: the file and its secrets, the form it is entered in, and the route
// it must finish on.
struct ImportCase
{
    const char *file;
    QString password;
    QString phrase;
    bool dialog;
    int width;
    const char *home;
};

// Joins the form helpers of the fixture with the parameter, so each case gets a fresh store,
// picker and application state.
class KeystoreImportJourney : public KeystoreImportTest, public ::testing::WithParamInterface<ImportCase>
{
};

// The phone page at 767 ends on Home; the desktop dialog at 768 on HomeDesktop. The wallet takes
// the keystore's password and the phrase it held.
TEST_P(KeystoreImportJourney, BuildsTheWalletAndGoesHome)
{
    const ImportCase &c = GetParam();
    if (c.dialog)
        openDialog(c.width);
    else
        openPage(c.width);
    pick(QString::fromLatin1(c.file));
    ASSERT_TRUE(ui().type(QStringLiteral("keystorePasswordFieldInput"), c.password));
    ASSERT_TRUE(ui().type(QStringLiteral("keystoreAliasFieldInput"), QStringLiteral("Saved")));
    ASSERT_TRUE(validateEnabled());
    ui().click(QStringLiteral("keystoreValidateButton"));
    // Has to be read straight after the click, with no waiting in between: once the import
    // completes, the form and this button are gone.
    EXPECT_TRUE(ui().find(QStringLiteral("keystoreValidateButton"))->property("loading").toBool())
        << "the button shows that the file is being decrypted";
    // On the desktop HomeDesktop already lies under the dialog, so its name alone would not prove
    // an arrival. Asking for a page on top makes sure that the dialog has closed too.
    ASSERT_TRUE(ui().settleUntil([&] {
        return topRoute() == QLatin1String(c.home) && CVRouter::instance()->topKind() == CVRouter::Page;
    }));
    EXPECT_EQ(CVRouter::instance()->depth(), 2) << "the home page replaced the stack, the dialog too";

    // Turns the event loop until the task is done, so the test can read the result directly.
    const auto wallets = QCoro::waitFor(pelko::getWallets(&state));
    ASSERT_EQ(wallets.size(), 1);
    EXPECT_EQ(wallets[0]->alias(), QStringLiteral("Saved"));
    // One account for each of the two chains that SetUp offers.
    EXPECT_EQ(wallets[0]->accounts().size(), 2);
    // Reading the phrase back with the typed password shows two things at once: the wallet's own
    // record opens with that password, and it holds the phrase from the file.
    const auto phrase = QCoro::waitFor(pelko::services::getMnemonicFromKeystore(&state, c.password));
    ASSERT_TRUE(phrase.has_value());
    EXPECT_EQ(*phrase, c.phrase);
    EXPECT_EQ(storedPasswordRecords(), 1);
    EXPECT_TRUE(state.isUnlocked());
    // The wallet ends unlocked, but the password used on the way must no longer be held in the
    // state.
    EXPECT_TRUE(state.tempPassword().isEmpty());
}

// The two cases sit on either side of the width border, and between them cover both file kinds,
// both phrase lengths, and a password outside ASCII.
INSTANTIATE_TEST_SUITE_P(Widths, KeystoreImportJourney,
                         ::testing::Values(ImportCase{"scrypt.json", kScryptPassword, kScryptPhrase, false, 767, "Home"},
                                           ImportCase{"pbkdf2.json", kPbkdf2Password, kPbkdf2Phrase, true, 768, "HomeDesktop"}));

// A wrong password, a file that decrypts to a text that is not a phrase, and one that decrypts to
// raw key bytes: the decrypt-failure dialog, nothing stored, the form as it was.
TEST_F(KeystoreImportTest, DecryptFailuresShowTheMessageAndKeepTheForm)
{
    // One dialog serves all four cases, so each case also proves that the form still works after
    // the failure before it.
    openDialog();
    // The first two passwords differ from the right ones in the last character. The last two cases
    // use the right password, so there it is the decrypted content that is refused.
    const struct { const char *file; QString password; } cases[] = {
        {"scrypt.json", QStringLiteral("Keystore#2")},
        {"pbkdf2.json", QString::fromUtf8("pässwörd 3")},
        {"not-a-phrase.json", kScryptPassword},
        {"private-key.json", kScryptPassword},
    };
    for (const auto &c : cases) {
        pick(QString::fromLatin1(c.file));
        ASSERT_TRUE(ui().type(QStringLiteral("keystorePasswordFieldInput"), c.password));
        ASSERT_TRUE(ui().type(QStringLiteral("keystoreAliasFieldInput"), QStringLiteral("Kept")));
        // Read after the pick, because the label changes with each chosen file and must be
        // compared with this one.
        const QString label = ui().text(QStringLiteral("keystoreFileLabel"));
        ui().click(QStringLiteral("keystoreValidateButton"));
        ASSERT_TRUE(ui().settleFor(QStringLiteral("dialogMessage"))) << c.file;
        EXPECT_EQ(ui().text(QStringLiteral("dialogTitle")), QStringLiteral("Something went wrong")) << c.file;
        EXPECT_EQ(ui().text(QStringLiteral("dialogMessage")), QStringLiteral("Could not decrypt the keystore file with the provided password."));
        // The next step of the import must not have opened: the failure is found before any wallet
        // is derived.
        EXPECT_FALSE(ui().find(QStringLiteral("derivateDialog"))) << c.file;
        if (QLatin1String(c.file) == QLatin1String("scrypt.json"))
            shot(QStringLiteral("dialog-wrong-password"));
        ui().click(QStringLiteral("okButton"));
        // Moves the clock on so that the message has finished closing before the router is
        // examined.
        ui().advance(400);
        // The message was a dialog as well. With it gone, the top entry must still be one, namely
        // the keystore form.
        EXPECT_EQ(CVRouter::instance()->topKind(), CVRouter::Dialog) << "the keystore dialog stays";
        ASSERT_TRUE(ui().find(QStringLiteral("setupKeystoreDialog")));
        EXPECT_EQ(ui().text(QStringLiteral("keystoreFileLabel")), label);
        EXPECT_EQ(form()->keystorePasswordTextController()->text(), c.password);
        EXPECT_EQ(form()->keystoreAliasTextController()->text(), QStringLiteral("Kept"));
        EXPECT_TRUE(validateEnabled()) << "a second try is possible";
    }
    // Checked once after all the cases, since a record left by any of them would still be here.
    EXPECT_TRUE(state.wallets().isEmpty());
    EXPECT_FALSE(store.entries.contains(QStringLiteral("wallet")));
    EXPECT_EQ(storedPasswordRecords(), 0);
    EXPECT_FALSE(state.isUnlocked());
}

// With biometric unlock requested the typed password is stored for the next wallet index before
// the file is decrypted; a refused write stops there, a wrong password leaves the copy in place.
TEST_F(KeystoreImportTest, BiometricCopyComesBeforeDecryption)
{
    pelko::platform::MemoryBiometricStore biometrics;
    // The services take a plain pointer, so the store has to live as long as the form uses it.
    OnboardingServices::current().biometricStore = &biometrics;
    state.setIsBiometricEnabled(true);
    openPage(390);
    // The page sets this flag some time after it opens, so the test waits for it before going on.
    ASSERT_TRUE(ui().waitUntil([&] { return state.biometricsCheckFlag(); }));
    pick(QStringLiteral("scrypt.json"));
    // The refusal comes first, while nothing is stored yet; in the other order the copy from the
    // accepted write would still be there and hide a refused one.
    const struct { bool accepts; const char *title; const char *message; } cases[] = {
        {false, "Error", "BiometricStorage failed."},
        {true, "Something went wrong", "Could not decrypt the keystore file with the provided password."},
    };
    for (const auto &c : cases) {
        biometrics.userAccepts = c.accepts;
        // The password is wrong in both cases. Seeing the storage message in the first one
        // therefore shows that decryption was never reached.
        ASSERT_TRUE(ui().type(QStringLiteral("keystorePasswordFieldInput"), QStringLiteral("Wrong#1")));
        ui().click(QStringLiteral("keystoreValidateButton"));
        ASSERT_TRUE(ui().settleFor(QStringLiteral("dialogMessage")));
        EXPECT_EQ(ui().text(QStringLiteral("dialogTitle")), QLatin1String(c.title));
        EXPECT_EQ(ui().text(QStringLiteral("dialogMessage")), QLatin1String(c.message));
        ui().click(QStringLiteral("okButton"));
        ui().advance(400);
        EXPECT_EQ(biometrics.entries.contains(QLatin1String(pelko::services::kBiometricFile)), c.accepts);
        // The status list follows the write: still empty after the refusal, one true for the first
        // wallet index once it is accepted, although no wallet was built.
        EXPECT_EQ(state.walletsBiometricStatus(), c.accepts ? QList<bool>{true} : QList<bool>{});
    }
    EXPECT_TRUE(state.wallets().isEmpty());
}

// The chevron closes the dialog, leaves the page under it, and the typed password goes with it.
TEST_F(KeystoreImportTest, DialogBackClosesAndForgetsThePassword)
{
    openDialog();
    pick(QStringLiteral("scrypt.json"));
    ASSERT_TRUE(ui().type(QStringLiteral("keystorePasswordFieldInput"), kScryptPassword));
    shot(QStringLiteral("dialog-valid"));
    // Closing the dialog may delete the model and its controller. QPointers turn null in that
    // case, so the checks below can tell it from an object that is still alive.
    QPointer<ImportKeystoreModel> model = form();
    ASSERT_TRUE(model);
    QPointer<CVTextController> password = model->keystorePasswordTextController();
    ASSERT_TRUE(ui().click(QStringLiteral("topBarLeft")));
    ui().advance(400);
    EXPECT_FALSE(ui().find(QStringLiteral("setupKeystoreDialog")));
    EXPECT_EQ(topRoute(), QStringLiteral("HomeDesktop"));
    EXPECT_EQ(CVRouter::instance()->depth(), 2);
    // Either outcome is accepted: the controller is gone, or it is still there with its text
    // emptied.
    EXPECT_TRUE(!password || password->text().isEmpty());
    EXPECT_TRUE(!model || model->isDisposed());
}

// After a failed build an existing locked wallet stays locked and current, nothing new is stored,
// and the page stays.
TEST_F(KeystoreImportTest, FailedBuildLeavesTheLockedWalletLocked)
{
    openPage(390);
    pick(QStringLiteral("scrypt.json"));
    ASSERT_TRUE(ui().type(QStringLiteral("keystorePasswordFieldInput"), kScryptPassword));
    // This first import is only preparation: it leaves one stored wallet, which is then locked and
    // recorded as the state to keep.
    ui().click(QStringLiteral("keystoreValidateButton"));
    ASSERT_TRUE(ui().settleUntil([&] { return topRoute() == QStringLiteral("Home"); }));
    state.setIsUnlocked(false);
    const QString storedWallets = store.entries.value(QStringLiteral("wallet"));
    const WalletStructPtr current = state.currentWallet();

    // Pushed on top of Home instead of replacing it, as when a user adds a second wallet.
    CVRouter::instance()->pushNamed(QStringLiteral("SetupKeystore"));
    ASSERT_TRUE(ui().waitFor(QStringLiteral("keystoreFileBox")));
    pick(QStringLiteral("pbkdf2.json"));
    ASSERT_TRUE(ui().type(QStringLiteral("keystorePasswordFieldInput"), kPbkdf2Password));
    // Makes the write of the wallet list fail. The file and password are right, so the import gets
    // past decryption and fails only when the new wallet is to be stored.
    store.failWrites[QStringLiteral("wallet")] = 1;
    ui().click(QStringLiteral("keystoreValidateButton"));
    ASSERT_TRUE(ui().settleFor(QStringLiteral("dialogMessage")));
    EXPECT_EQ(ui().text(QStringLiteral("dialogMessage")), DerivateModel::kStoreFailed);
    ui().click(QStringLiteral("okButton"));
    ui().advance(400);

    EXPECT_EQ(topRoute(), QStringLiteral("SetupKeystore"));
    // The import works with an unlocked wallet on its way, so the lock has to be back in place
    // once it fails.
    EXPECT_FALSE(state.isUnlocked());
    // Compares the pointers: it must be the very wallet from before, not a reloaded copy.
    EXPECT_EQ(state.currentWallet(), current);
    EXPECT_EQ(state.currentWalletIndex(), 0);
    EXPECT_EQ(state.wallets().size(), 1);
    // The stored text is compared whole, so even a rewrite of the old wallet with other contents
    // would be noticed.
    EXPECT_EQ(store.entries.value(QStringLiteral("wallet")), storedWallets);
    // Still the one record of the first wallet: the password for the failed second wallet must not
    // stay behind.
    EXPECT_EQ(storedPasswordRecords(), 1);
    EXPECT_TRUE(validateEnabled()) << "the form is kept for another try";
}

} // namespace
