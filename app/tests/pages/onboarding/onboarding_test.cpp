// The onboarding screens on the phone layout, through the real application with a fresh memory
// secure store and fixture chains.

#include "onboarding_support.h"
#include "ui_harness.h"

#include "app_state.h"
#include "corvane/async/detached.h"
#include "corvane/model/text_controller.h"
#include "corvane/nav/router.h"
#include "corvane/theme/corvane_theme.h"
#include "corvane/timer/corvane_clock.h"
#include "corvane/toast/toast_overlay_model.h"
#include "custom_code/actions/chain_gateway.h"
#include "custom_code/actions/update_balances.h"
#include "custom_code/actions/wallet_keystore.h"
#include "managers/app_helpers.h"
#include "pages/onboarding/derivate_model.h"
#include "pages/onboarding/mnemonic_info_model.h"
#include "pages/onboarding/onboarding_flows.h"
#include "pages/onboarding/onboarding_services.h"
#include "pages/onboarding/phrase_check.h"
#include "pages/onboarding/privacy_policy_model.h"
#include "pages/onboarding/setup_password_model.h"
#include "pages/sync/sync_flows.h"
#include "platform/clipboard.h"
#include "platform/deployment.h"

#include <QCoro/QCoroTask>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>

#include <gtest/gtest.h>

#include <stdexcept>

namespace {

// The lines sit in a function-local static because a Qt message handler is a plain function
// pointer and can't carry a fixture with it. SetUp empties the list, so each test built on
// OnboardingTest sees just its own lines.
QStringList &logLines()
{
    static QStringList lines;
    return lines;
}

// Keeps the text alone and passes nothing on to the handler it replaced, so Qt messages aren't
// printed while a test runs.
void captureLog(QtMsgType, const QMessageLogContext &, const QString &message)
{
    logLines() << message;
}

// Reads one JSON file below the directory that the build passes in as a string literal. Text that
// doesn't parse gives an empty object, so the lookups that follow come out empty and the
// comparisons fail.
QJsonObject chainlibFixture(const QString &relative)
{
    QFile file(QStringLiteral(PELKO_CHAINLIB_PEERS_DIR "/") + relative);
    // A throw, since gtest's ASSERT macros work only in functions that return void. The exception
    // fails the running test and names the file.
    if (!file.open(QIODevice::ReadOnly))
        throw std::runtime_error("missing fixture " + relative.toStdString());
    return QJsonDocument::fromJson(file.readAll()).object();
}

// Blocks in a nested event loop until the task ends, then hands back its result. It suits tasks
// that end by themselves; one that waits for a tap has to go through startCheck.
template<typename T>
T awaitTask(QCoro::Task<T> task)
{
    return QCoro::waitFor(std::move(task));
}

class OnboardingTest : public OnboardingFixture
{
protected:
    // The order matters. The log handler goes in first, so that messages from setting up the state
    // are caught as well. The counting hooks go in last, because the base SetUp replaces the
    // services with fresh ones and would wipe them out.
    void SetUp() override
    {
        logLines().clear();
        m_previousHandler = qInstallMessageHandler(captureLog);
        OnboardingFixture::SetUp();
        auto &services = OnboardingServices::current();
        services.getFiatPrice = [this](QList<ChainDataStructPtr> chains) -> QCoro::Task<> {
            // Counted before the possible throw, so a failed refresh counts too: with failPrices
            // set, one build still gives priceCalls 1.
            ++priceCalls;
            pricedChains = int(chains.size());
            // The flag is read when the hook runs, so a test can set it after SetUp. As the lambda
            // is a coroutine, the exception is kept in the task and reaches whoever awaits it.
            if (failPrices)
                throw std::runtime_error("market data unreachable");
            co_return;
        };
        services.syncWalletConfigs = [this](QString) -> QCoro::Task<> {
            ++syncCalls;
            if (failSync)
                throw std::runtime_error("backend unreachable");
            co_return;
        };
    }

    // The base goes first, so messages sent while the harness is torn down still land in the list;
    // only then does the former handler come back.
    void TearDown() override
    {
        OnboardingFixture::TearDown();
        qInstallMessageHandler(m_previousHandler);
    }

    // Runs one of the onboarding checks as its callers do, without waiting; `*done` once it ends.
    static void startCheck(QCoro::Task<> (*check)(), bool *done)
    {
        // The lambda takes its values as parameters and captures nothing: parameters are copied
        // into the coroutine frame, while captures would die with the temporary closure. `done`
        // has to outlive the check, which is why the tests wait for it before they return. If the
        // check throws, `*done` stays false and the wait fails.
        corvane::async::runDetached([](QCoro::Task<> (*c)(), bool *d) -> QCoro::Task<> {
            co_await c();
            *d = true;
        }(check, done), corvane::async::logErrorSink({}));
    }

    // With PELKO_ONBOARDING_SHOTS set to a folder, pictures of the window at both sizes and in both
    // themes, for looking at the screens.
    void shot(const QString &name)
    {
        // Without the folder nothing is resized and no events are processed, so the assertions
        // around a call must hold with and without pictures.
        if (qEnvironmentVariable("PELKO_ONBOARDING_SHOTS").isEmpty())
            return;
        for (const QSize &size : {QSize(390, 844), QSize(1280, 800)}) {
            ui().window()->resize(size);
            // The page background fades to the theme's colour in 200 ms.
            ui().shots("PELKO_ONBOARDING_SHOTS", name, 700);
        }
        // Back to the phone size, because the tests go on clicking and typing in that layout.
        ui().window()->resize(390, 844);
        ui().processEvents(350);
    }

    // gtest builds a new fixture object for each test, so the counters and switches start from
    // these values without a reset in SetUp.
    int priceCalls = 0;
    int pricedChains = 0;
    int syncCalls = 0;
    bool failPrices = false;
    bool failSync = false;

private:
    // What qInstallMessageHandler returned in SetUp; TearDown puts it back.
    QtMessageHandler m_previousHandler = nullptr;
};

// Each failing row but the empty one breaks a single part of the rule, so a failure points to the
// part that changed.
TEST(PasswordRule, ExactlyAsItsPattern)
{
    struct Case { const char *password; bool passes; };
    const Case cases[] = {
        {"Abcdef1!", true},     // exactly 8
        {"abcdef1!", false},    // no upper-case letter
        {"ABCDEF1!", false},    // no lower-case letter
        {"Abcdefg!", false},    // no digit
        {"Abcdefg1", false},    // no symbol
        {"Abcde1!", false},     // 7
        {"Abcdef 1", true},     // a blank is a symbol
        {"Abcdef%1", true},
        {"Abcdéf1x", true},     // a non-ASCII letter is a symbol too
        {"", false},
    };
    // fromUtf8 matters for the row with the accented letter: it has eight characters but nine
    // bytes, and the length is to be counted in characters.
    for (const Case &c : cases)
        EXPECT_EQ(SetupPasswordModel::passwordPassesRule(QString::fromUtf8(c.password)), c.passes) << c.password;
}

// The deployment's policy text is used only if it splits into exactly eleven paragraphs, one for
// each heading; otherwise the built-in text stands in. In both, the support address is filled in
// where there is one.
TEST(PrivacyPolicyTexts, ComeFromTheDeployment)
{
    QStringList deployed;
    // The single line break inside each paragraph shows that only blank lines separate paragraphs:
    // the first body must come back with its break intact.
    for (int i = 1; i <= 11; ++i)
        deployed << QStringLiteral("Paragraph %1,\nstill paragraph %1.").arg(i);
    // The placeholder in the last paragraph shows that the address is filled into deployed text
    // too, not just into the built-in one.
    deployed.last() = QStringLiteral("Write to {supportEmail} with questions.");
    const QString builtInFirst = PrivacyPolicyModel::builtInParagraphs().first();
    // Rows: neither text nor address; an address with blanks around it, which must be trimmed; a
    // full text with untidy separators; and a text that lost its first paragraph, leaving ten.
    const struct
    {
        QString text;
        QString email;
        QString firstBody;
        QString lastBody;
    } cases[] = {
        {{}, {}, builtInFirst,
         QStringLiteral("If you have any questions about this Privacy Policy, please contact the support of the publisher of this app.")},
        {{}, QStringLiteral(" help@pelko.example "), builtInFirst,
         QStringLiteral("If you have any questions about this Privacy Policy, please contact us at help@pelko.example.")},
        // Windows line ends, blanks on the separating lines and around the whole text.
        {QStringLiteral("\r\n ") + deployed.join(QStringLiteral("\r\n \r\n")) + QStringLiteral("\n\n"),
         QStringLiteral("help@pelko.example"), deployed.first(), QStringLiteral("Write to help@pelko.example with questions.")},
        // Ten paragraphs would put texts under the wrong headings: the built-in policy instead.
        {deployed.mid(1).join(QStringLiteral("\n\n")), QStringLiteral("help@pelko.example"), builtInFirst,
         QStringLiteral("If you have any questions about this Privacy Policy, please contact us at help@pelko.example.")},
    };
    for (const auto &c : cases) {
        // An environment of its own, empty at first, so variables set on the machine that runs the
        // tests have no influence.
        QProcessEnvironment env;
        if (!c.text.isEmpty())
            env.insert(QStringLiteral("PELKO_PRIVACY_POLICY_TEXT"), c.text);
        if (!c.email.isEmpty())
            env.insert(QStringLiteral("PELKO_SUPPORT_EMAIL"), c.email);
        const auto deployment = pelko::Deployment::load({}, env);
        // Holds for the ten-paragraph row as well: loading reports no problem for it, and the
        // fallback shows only in the sections.
        ASSERT_TRUE(deployment.problems().isEmpty());
        // Fresh services for each row, so that no text or address is left from the row before.
        OnboardingServices::current() = OnboardingServices{};
        OnboardingServices::current().applyDeployment(deployment);
        const QVariantList sections = PrivacyPolicyModel::sections();
        ASSERT_EQ(sections.size(), 11);
        const auto body = [&](qsizetype i) { return sections.at(i).toMap().value(QStringLiteral("body")).toString(); };
        EXPECT_EQ(sections.first().toMap().value(QStringLiteral("heading")).toString(), QStringLiteral("Introduction"));
        EXPECT_EQ(sections.last().toMap().value(QStringLiteral("heading")).toString(), QStringLiteral("Contact Us"));
        EXPECT_EQ(body(0), c.firstBody) << c.text.toStdString();
        EXPECT_EQ(body(10), c.lastBody) << c.text.toStdString();
    }
    // A plain TEST has no TearDown, so the global services are put back by hand.
    OnboardingServices::current() = OnboardingServices{};
}

// Three promises of the delayed check: an edit restarts the delay, cancel drops a pending check,
// and destroying the owner drops it too.
TEST(PhraseCheck, RunsAfterTheLastKeystrokeOnTheFieldAsItIsThen)
{
    UiHarness::resetGlobals(); // the manual clock
    const QString vector = QStringLiteral("abandon abandon abandon abandon abandon abandon abandon abandon abandon abandon abandon about");
    // Moves the manual clock, then delivers the events that this queued. No real time passes, so
    // the limits can be tested to the millisecond.
    auto advance = [](int ms) {
        CorvaneClock::instance()->advance(ms);
        QCoreApplication::processEvents();
    };
    CVTextController phrase;
    int started = 0;
    QList<bool> verdicts;
    auto owner = std::make_unique<QObject>();
    // The check belongs to `owner`, which is why it is a raw pointer. The first callback marks the
    // start of a check, the second receives its verdict.
    auto *check = new PhraseCheck(&phrase, 500, [&] { ++started; }, [&](bool valid) { verdicts << valid; }, owner.get());

    // Each edit starts the delay again; the check reads the field when it runs, trimmed.
    phrase.setText(QStringLiteral("abandon"));
    check->edited();
    advance(400);
    phrase.setText(QStringLiteral(" ") + vector + QStringLiteral("\n"));
    check->edited();
    // 899 ms after the first edit but only 499 ms after the second. Had the second edit not
    // restarted the delay, the check would have run at 500 ms, on the first edit's timer.
    advance(499);
    EXPECT_EQ(started, 0);
    advance(1);
    EXPECT_EQ(started, 1);
    // The vector was set with a blank before it and a line break after it, so a valid verdict also
    // shows the trimming.
    EXPECT_EQ(verdicts, QList<bool>{true});

    // Cancelled within the delay: no check.
    phrase.setText(QStringLiteral("abandon"));
    check->edited();
    check->cancel();
    advance(1000);
    EXPECT_EQ(started, 1);

    // A later edit checks again; one pending as its owner goes runs nothing.
    check->edited();
    // The field still holds the single word from the cancelled edit, which is no valid phrase,
    // hence the added false.
    advance(500);
    EXPECT_EQ(verdicts, (QList<bool>{true, false}));
    check->edited();
    // Takes the check with it while its delay is running; `check` must not be used from here on.
    owner.reset();
    advance(1000);
    EXPECT_EQ(started, 2);
}

// One journey from the password page to the home page. The steps build on each other: the password
// typed first must open the key store at the end, and the copied phrase must be what comes out of
// it.
TEST_F(OnboardingTest, CreateOnThePhone)
{
    ASSERT_TRUE(ui().mountRoute(QStringLiteral("/setupPassword?setupNewWallet=true"), 390, 844));
    ASSERT_EQ(topRoute(), QStringLiteral("SetupPassword"));

    // The privacy-policy check, as the wallet menu runs it.
    bool checked = false;
    // Started without waiting, because the check ends only after a button is tapped, and the test
    // has to do the tapping.
    startCheck(&privacyPolicyCheck, &checked);
    ASSERT_TRUE(ui().waitFor(QStringLiteral("acceptButton")));
    shot(QStringLiteral("privacy"));
    ASSERT_TRUE(ui().click(QStringLiteral("acceptButton")));
    ASSERT_TRUE(ui().waitUntil([&] { return checked; }));
    ui().advance(400);
    shot(QStringLiteral("password-empty"));
    EXPECT_TRUE(state.hasAcceptedPrivacyPolicy());

    // Step 1: too short, then a missing class, then a good one. Continue right after the last
    // keystroke: the verdict stays until the user types again.
    EXPECT_TRUE(ui().find(QStringLiteral("passwordFieldInput"))->hasActiveFocus());
    ASSERT_TRUE(ui().type(QStringLiteral("passwordFieldInput"), QStringLiteral("abc")));
    ui().click(QStringLiteral("continueButton"));
    ui().processEvents();
    EXPECT_EQ(ui().text(QStringLiteral("passwordErrorText")), SetupPasswordModel::kTooShort);
    ui().advance(400);
    EXPECT_EQ(ui().text(QStringLiteral("passwordErrorText")), SetupPasswordModel::kTooShort);
    EXPECT_TRUE(ui().find(QStringLiteral("passwordErrorLine"))->isVisible());
    shot(QStringLiteral("password-too-short"));
    EXPECT_FALSE(ui().actionEnabled(QStringLiteral("continueButton")));
    ASSERT_TRUE(ui().type(QStringLiteral("passwordFieldInput"), QStringLiteral("abcdefgh")));
    ui().advance(200);
    // Eight characters are enough to enable the button, although this text has no upper-case
    // letter, digit or symbol. Those are judged on the click, so an enabled button doesn't mean a
    // good password.
    EXPECT_TRUE(ui().actionEnabled(QStringLiteral("continueButton")));
    ui().click(QStringLiteral("continueButton"));
    ui().processEvents();
    EXPECT_EQ(ui().text(QStringLiteral("passwordErrorText")), SetupPasswordModel::kMissingClass);
    shot(QStringLiteral("password-missing-class"));
    const QString password = QStringLiteral("Abcdef1!");
    // type replaces what the field held: the key store opens with exactly this password later on.
    ASSERT_TRUE(ui().type(QStringLiteral("passwordFieldInput"), password));
    ui().advance(200);
    ui().click(QStringLiteral("continueButton"));
    ui().processEvents();
    ASSERT_TRUE(ui().find(QStringLiteral("confirmPasswordFieldInput")));

    // Step 2: its field takes the keys at once; a wrong repetition sent with Enter, then the
    // right one.
    ui().processEvents();
    EXPECT_TRUE(ui().find(QStringLiteral("confirmPasswordFieldInput"))->hasActiveFocus());
    // The keys go to the window instead of the field, so they arrive only if the field really has
    // the focus. The text passes the password rule and differs from the first entry in its last
    // character alone, so nothing but the mismatch can reject it.
    for (QChar c : QStringLiteral("Abcdef1?"))
        QTest::keyClick(ui().window(), c.toLatin1());
    EXPECT_EQ(ui().text(QStringLiteral("confirmPasswordFieldInput")), QStringLiteral("Abcdef1?")) << "nothing typed is lost";
    QTest::keyClick(ui().window(), Qt::Key_Return);
    ui().processEvents();
    EXPECT_EQ(ui().text(QStringLiteral("passwordErrorText")), QStringLiteral("Passwords do not match. Please try again."));
    ui().advance(400);
    EXPECT_TRUE(ui().find(QStringLiteral("passwordErrorLine"))->isVisible()) << "the verdict stays";
    shot(QStringLiteral("password-mismatch"));
    ASSERT_TRUE(ui().type(QStringLiteral("confirmPasswordFieldInput"), password));
    ui().advance(200);
    ui().click(QStringLiteral("continueButton"));
    ASSERT_TRUE(ui().waitUntil([&] { return topRoute() == QStringLiteral("NewMnemonic"); }));
    // The password passes from page to page outside the address, where it would be readable in the
    // route.
    EXPECT_FALSE(CVRouter::instance()->currentAddress().contains(password));

    // The safety notice counts down on the manual clock.
    ASSERT_TRUE(ui().waitFor(QStringLiteral("mnemonicInfoContinue")));
    ui().processEvents();
    auto caption = [&] { return ui().text(QStringLiteral("mnemonicInfoContinue")); };
    ASSERT_TRUE(ui().waitUntil([&] { return caption() == QStringLiteral("Wait 10s to continue"); }));
    EXPECT_FALSE(ui().actionEnabled(QStringLiteral("mnemonicInfoContinue")));
    shot(QStringLiteral("notice-counting"));
    // Nine steps of one second take the caption from 9 to 1; the tenth second, after the loop,
    // turns it into Continue.
    for (int s = 9; s >= 1; --s) {
        ui().advance(1000);
        EXPECT_EQ(caption(), QStringLiteral("Wait %1s to continue").arg(s));
    }
    ui().advance(1000);
    EXPECT_EQ(caption(), QStringLiteral("Continue"));
    shot(QStringLiteral("notice-ready"));
    ASSERT_TRUE(ui().click(QStringLiteral("mnemonicInfoContinue")));
    ui().advance(400);
    EXPECT_EQ(CVRouter::instance()->topKind(), CVRouter::Page);
    // The alias is still empty, so a tap that fell through to the page would have raised this
    // error.
    EXPECT_FALSE(ui().find(QStringLiteral("aliasError"))) << "the notice's tap does not reach the page's Continue";

    // 24 pills; copy puts the words on the clipboard.
    ASSERT_TRUE(ui().find(QStringLiteral("pill_24")));
    shot(QStringLiteral("phrase"));
    // Learn more opens its sheet; its close button closes it.
    QObject *phraseModel = ui().find(QStringLiteral("newMnemonicPage"))->property("nm").value<QObject *>();
    ASSERT_NE(phraseModel, nullptr);
    QMetaObject::invokeMethod(phraseModel, "learnMore");
    ASSERT_TRUE(ui().waitFor(QStringLiteral("learnMoreClose")));
    shot(QStringLiteral("learn-more"));
    ui().click(QStringLiteral("learnMoreClose"));
    ui().advance(400);
    EXPECT_EQ(CVRouter::instance()->topKind(), CVRouter::Page);
    // Together with the pill_24 found above, this pins the count at exactly 24.
    EXPECT_FALSE(ui().find(QStringLiteral("pill_25")));
    ui().click(QStringLiteral("copyButton"));
    ASSERT_TRUE(clipboard.content.has_value());
    const QString phrase = *clipboard.content;
    // split keeps empty parts, so a doubled blank between two words would give 25 and fail here.
    EXPECT_EQ(phrase.split(QLatin1Char(' ')).size(), 24);
    EXPECT_EQ(phrase, phrase.trimmed());

    // No alias: the message and nothing else.
    ui().click(QStringLiteral("continueButton"));
    ui().processEvents();
    EXPECT_EQ(ui().text(QStringLiteral("aliasError")), QStringLiteral("Give your wallet an alias"));
    shot(QStringLiteral("phrase-alias-error"));
    EXPECT_EQ(CVRouter::instance()->topKind(), CVRouter::Page);

    ASSERT_TRUE(ui().type(QStringLiteral("aliasFieldInput"), QStringLiteral("Main")));
    ui().click(QStringLiteral("continueButton"));
    ASSERT_TRUE(ui().waitFor(QStringLiteral("derivateTitle")));
    EXPECT_EQ(ui().text(QStringLiteral("derivateTitle")), QStringLiteral("Creating your wallet"));
    shot(QStringLiteral("building"));
    ASSERT_TRUE(ui().settleUntil([&] { return topRoute() == QStringLiteral("Home"); }));

    // The stores.
    const auto wallets = awaitTask(pelko::getWallets(&state));
    ASSERT_EQ(wallets.size(), 1);
    EXPECT_EQ(wallets[0]->alias(), QStringLiteral("Main"));
    // One account for each of the four fixture chains.
    EXPECT_EQ(wallets[0]->accounts().size(), 4);
    const auto decrypted = awaitTask(pelko::services::getMnemonicFromKeystore(&state, password));
    ASSERT_TRUE(decrypted.has_value());
    EXPECT_EQ(*decrypted, phrase);
    const QStringList words = phrase.split(QLatin1Char(' '));
    // Three words in a row: short enough to find a phrase stored or logged in part, long enough
    // not to match ordinary text by chance.
    const QString fragment = words.mid(0, 3).join(QLatin1Char(' '));
    // Looks through whatever was written, under any key, so an entry added later is covered
    // without a change here. A failure prints the key and not the value.
    for (auto it = store.entries.cbegin(); it != store.entries.cend(); ++it) {
        EXPECT_FALSE(it.value().contains(fragment)) << it.key().toStdString();
        EXPECT_FALSE(it.value().contains(password)) << it.key().toStdString();
    }
    for (const QString &line : logLines())
        EXPECT_FALSE(line.contains(fragment) || line.contains(password)) << line.toStdString();
    // The entry is a JSON array of key stores; one build must add exactly one.
    EXPECT_EQ(QJsonDocument::fromJson(store.entries.value(QStringLiteral("password")).toUtf8()).array().size(), 1);
    EXPECT_TRUE(state.hasSetupWallet());
    EXPECT_TRUE(state.isUnlocked());
    // The password handed between the pages must be gone from the state once the wallet is built.
    EXPECT_TRUE(state.tempPassword().isEmpty());
    EXPECT_EQ(priceCalls, 1);
    EXPECT_EQ(pricedChains, 4);
    EXPECT_EQ(syncCalls, 1);
}

class ImportTest : public OnboardingTest
{
protected:
    // The temporary password has to be in the state before the page is mounted, because the page
    // takes it over as it opens and empties the state's copy.
    void openImportPage()
    {
        state.setTempPassword(QStringLiteral("Abcdef1!"));
        ASSERT_TRUE(ui().mountRoute(QStringLiteral("ImportFromMnemonic"), 390, 844));
        ui().processEvents(50);
    }
    // Sets the text in one go, then moves the clock by the 500 ms the check waits. After a second
    // phrase the line found may still carry the earlier verdict, so a test that expects a change
    // waits for the new text.
    void typePhrase(const QString &phrase)
    {
        QQuickItem *area = ui().find(QStringLiteral("mnemonicInput"));
        ASSERT_NE(area, nullptr);
        area->setProperty("text", phrase);
        ui().advance(500);
        ASSERT_TRUE(ui().waitFor(QStringLiteral("mnemonicCheckText")));
    }
    // Must match the phrase in the peer fixtures word for word, since their addresses are looked
    // up by it.
    const QString kVector = QStringLiteral("abandon abandon abandon abandon abandon abandon abandon abandon abandon abandon abandon about");
};

TEST_F(ImportTest, ImportOnThePhoneDerivesThePeersAddresses)
{
    openImportPage();
    EXPECT_TRUE(state.tempPassword().isEmpty()) << "the page holds the password now";
    EXPECT_FALSE(ui().actionEnabled(QStringLiteral("validateButton")));
    EXPECT_FALSE(ui().find(QStringLiteral("mnemonicCheckText"))) << "no line before the first check";

    // One changed word fails the checksum.
    typePhrase(QStringLiteral("abandon abandon abandon abandon abandon abandon abandon abandon abandon abandon abandon abandon"));
    EXPECT_EQ(ui().text(QStringLiteral("mnemonicCheckText")), QStringLiteral("Invalid Secret Phrase"));
    shot(QStringLiteral("import-invalid"));
    typePhrase(QStringLiteral("  \n") + kVector + QStringLiteral(" \n"));
    ASSERT_TRUE(ui().waitUntil([&] { return ui().text(QStringLiteral("mnemonicCheckText")) == QStringLiteral("Valid Secret Phrase"); }));

    // Two characters leave the button disabled and three enable it. The limit is the button's: the
    // Enter key in the field also accepts an empty alias.
    ASSERT_TRUE(ui().type(QStringLiteral("aliasFieldInput"), QStringLiteral("ab")));
    ui().advance(200);
    EXPECT_FALSE(ui().actionEnabled(QStringLiteral("validateButton")));
    ASSERT_TRUE(ui().type(QStringLiteral("aliasFieldInput"), QStringLiteral("abc")));
    ui().advance(200);
    ASSERT_TRUE(ui().actionEnabled(QStringLiteral("validateButton")));
    shot(QStringLiteral("import-valid"));
    ui().click(QStringLiteral("validateButton"));
    ASSERT_TRUE(ui().settleUntil([&] { return topRoute() == QStringLiteral("Home"); }));
    EXPECT_EQ(CVRouter::instance()->depth(), 2) << "the home page replaced the stack";

    // The expected addresses come from the fixture files instead of being written out here. This
    // one is taken by position, so the next line makes sure that it belongs to the same phrase.
    const auto btc = chainlibFixture(QStringLiteral("bitcoin/fixtures/bitcoin.json"))[QStringLiteral("keys")].toArray()[0].toObject();
    ASSERT_EQ(btc[QStringLiteral("phrase")].toString(), kVector);
    // Found by phrase, not by position. If no entry matches, the string stays empty and the
    // comparison with the derived address fails.
    QString evm;
    for (const auto &k : chainlibFixture(QStringLiteral("evm/fixtures/fixtures.json"))[QStringLiteral("keys")].toArray())
        if (k[QStringLiteral("phrase")] == kVector)
            evm = k[QStringLiteral("address")].toString();
    const auto sol = chainlibFixture(QStringLiteral("solana/fixtures/solana.json"))[QStringLiteral("keys")].toArray()[0].toObject();
    QString rune;
    // The list holds accounts of several chains, so both the chain and the phrase have to match.
    for (const auto &a : chainlibFixture(QStringLiteral("cosmos/fixtures/cosmos.json"))[QStringLiteral("accounts")].toArray())
        if (a[QStringLiteral("chain")] == QStringLiteral("rune") && a[QStringLiteral("mnemonic")] == kVector)
            rune = a[QStringLiteral("address")].toString();

    const auto wallets = awaitTask(pelko::getWallets(&state));
    ASSERT_EQ(wallets.size(), 1);
    const auto &accounts = wallets[0]->accounts();
    ASSERT_EQ(accounts.size(), 4);
    EXPECT_EQ(wallets[0]->alias(), QStringLiteral("abc"));
    // The accounts follow the order in which the fixture set the supported chains: bitcoin,
    // ethereum, solana, thor.
    EXPECT_EQ(accounts[0]->address(), btc[QStringLiteral("bitcoin")][QStringLiteral("address")].toString());
    EXPECT_EQ(accounts[1]->address(), evm);
    EXPECT_EQ(accounts[2]->address(), sol[QStringLiteral("address")].toString());
    EXPECT_EQ(accounts[3]->address(), rune);
    // The phrase was typed with blanks and line breaks around it; what is stored is the trimmed
    // one.
    EXPECT_EQ(*awaitTask(pelko::services::getMnemonicFromKeystore(&state, QStringLiteral("Abcdef1!"))), kVector);
}

TEST_F(ImportTest, AFailingStoreClosesTheDialogWithAnErrorAndStoresNothing)
{
    // Makes a single write of this entry fail. The first build uses that up, so the second try at
    // the end can succeed.
    store.failWrites[QStringLiteral("wallet")] = 1;
    openImportPage();
    typePhrase(kVector);
    ASSERT_TRUE(ui().type(QStringLiteral("aliasFieldInput"), QStringLiteral("abc")));
    ui().advance(200);
    ui().click(QStringLiteral("validateButton"));
    ASSERT_TRUE(ui().settleFor(QStringLiteral("dialogMessage")));
    EXPECT_EQ(ui().text(QStringLiteral("dialogMessage")), DerivateModel::kStoreFailed);
    ui().advance(400);
    EXPECT_FALSE(ui().find(QStringLiteral("derivateDialog")));
    shot(QStringLiteral("building-failed"));
    ui().click(QStringLiteral("okButton"));
    ui().advance(400);
    EXPECT_EQ(topRoute(), QStringLiteral("ImportFromMnemonic")) << "stays";
    EXPECT_FALSE(store.entries.contains(QStringLiteral("wallet")));
    // Zero both for a missing entry and for an empty array: either way no key store is left behind
    // without its wallet.
    EXPECT_EQ(QJsonDocument::fromJson(store.entries.value(QStringLiteral("password")).toUtf8()).array().size(), 0);
    EXPECT_FALSE(state.hasSetupWallet());
    EXPECT_FALSE(state.isUnlocked());
    EXPECT_TRUE(state.wallets().isEmpty());
    // Synchronisation comes only after the wallet is stored, so a failed build must not reach it.
    EXPECT_EQ(syncCalls, 0);

    // The page kept its password: a second try builds the wallet once.
    ui().click(QStringLiteral("validateButton"));
    ASSERT_TRUE(ui().settleUntil([&] { return topRoute() == QStringLiteral("Home"); }));
    EXPECT_EQ(awaitTask(pelko::getWallets(&state)).size(), 1);
}

// Prices and synchronisation are extras: when both fail, the wallet is still built and unlocked,
// and each failure is told once.
TEST_F(ImportTest, AFailingPriceServiceStillBuildsAndAliasSubmitBuildsOnce)
{
    failPrices = true;
    failSync = true;
    // The failure episode is global, so it is closed first; one left open would keep the
    // synchronisation message from being shown.
    flows::endFailureEpisode();
    bool shown = false;
    int syncToasts = 0;
    auto *toasts = ToastOverlayModel::instance();
    // The receiver is the overlay itself, which outlives this test, while the lambda refers to
    // locals. It therefore has to be disconnected before the test ends.
    QObject::connect(toasts, &ToastOverlayModel::shown, toasts, [&](int id) {
        const AlertToast *t = toasts->alertAt(toasts->indexOf(id));
        shown = shown || (t && t->description == DerivateModel::kPricesFailed);
        syncToasts += t && t->description == DerivateModel::kSyncFailed;
    });
    openImportPage();
    typePhrase(kVector);
    // The send key of the alias field: an empty alias is handed on, the page stays.
    QQuickItem *alias = ui().find(QStringLiteral("aliasFieldInput"));
    ASSERT_NE(alias, nullptr);
    alias->forceActiveFocus();
    QTest::keyClick(ui().window(), Qt::Key_Return);
    // Waits for both: an unlocked state alone could be seen while the building dialog is still
    // open.
    ASSERT_TRUE(ui().settleUntil([&] { return state.isUnlocked() && !ui().find(QStringLiteral("derivateDialog")); }));
    EXPECT_EQ(topRoute(), QStringLiteral("ImportFromMnemonic"));
    EXPECT_TRUE(shown) << "the failed price refresh is shown";
    // The build has already reported this failure, so reporting it again must not count as a new
    // beginning.
    EXPECT_FALSE(pelko::services::pricesFailureBegins(&state, true))
        << "the refresh after building does not show the same failure a second time";
    // The failed synchronisation is told once, and counts as told for the other roads.
    EXPECT_EQ(syncToasts, 1);
    EXPECT_FALSE(flows::firstFailureOfEpisode());
    // A second send builds nothing more.
    alias->forceActiveFocus();
    QTest::keyClick(ui().window(), Qt::Key_Return);
    // The condition is never true, so this runs for its full 1500 ms and gives a wrong second
    // build time to show. The result is of no interest.
    ui().settleUntil([] { return false; }, 1500);
    const auto wallets = awaitTask(pelko::getWallets(&state));
    ASSERT_EQ(wallets.size(), 1);
    EXPECT_EQ(wallets[0]->alias(), QString());
    EXPECT_EQ(priceCalls, 1);
    // Ends the connection while the captured locals still exist.
    QObject::disconnect(toasts, &ToastOverlayModel::shown, toasts, nullptr);
}

// The fresh state holds no temporary password, which is just the case of reaching this page
// without the password step.
TEST_F(OnboardingTest, PhrasePageWithoutAPasswordShowsTheErrorThenLoad)
{
    ASSERT_TRUE(ui().mountRoute(QStringLiteral("NewMnemonic"), 390, 844));
    ASSERT_TRUE(ui().waitFor(QStringLiteral("dialogMessage")));
    EXPECT_EQ(ui().text(QStringLiteral("dialogMessage")), QStringLiteral("No password entered for new wallet."));
    shot(QStringLiteral("phrase-no-password"));
    EXPECT_FALSE(ui().find(QStringLiteral("pill_1"))) << "no phrase is made";
    ui().click(QStringLiteral("okButton"));
    ASSERT_TRUE(ui().waitUntil([&] { return topRoute() == QStringLiteral("Load"); }));
}

TEST_F(OnboardingTest, BiometricsCheckAndOffer)
{
    ASSERT_TRUE(ui().mountRoute(QStringLiteral("Home"), 390, 844));
    // The setting on: the flag is set, nothing is shown.
    state.setIsBiometricEnabled(true);
    // Can be awaited directly, as no offer opens and the check ends by itself. The rounds below
    // need a tap and use startCheck.
    awaitTask(enableBiometricsCheck());
    EXPECT_TRUE(state.biometricsCheckFlag());
    EXPECT_EQ(CVRouter::instance()->topKind(), CVRouter::Page);

    // The setting off on this platform: the flag is cleared and no offer opens.
    state.setIsBiometricEnabled(false);
    awaitTask(enableBiometricsCheck());
    EXPECT_FALSE(state.biometricsCheckFlag());
    EXPECT_EQ(CVRouter::instance()->topKind(), CVRouter::Page);

    // Where the platform offers it: closing leaves the flag off, Enable turns it on.
    OnboardingServices::current().isMac = [] { return true; };
    // Closing comes first: the flag is off from the step above and must stay off, so the true
    // after the second round can only come from the Enable button.
    for (const bool enable : {false, true}) {
        bool done = false;
        startCheck(&enableBiometricsCheck, &done);
        ASSERT_TRUE(ui().waitFor(QStringLiteral("enableBiometricsButton")));
        if (enable)
            shot(QStringLiteral("biometrics-offer"));
        if (enable)
            ui().click(QStringLiteral("enableBiometricsButton"));
        else
            ui().click(QStringLiteral("topBarRight"));
        ASSERT_TRUE(ui().waitUntil([&] { return done; }));
        EXPECT_EQ(state.biometricsCheckFlag(), enable);
    }
}

// Closing counts as a refusal, just like Reject: neither is remembered as consent, and the next
// check asks again.
TEST_F(OnboardingTest, PrivacyPolicyAcceptRejectAndClose)
{
    ASSERT_TRUE(ui().mountRoute(QStringLiteral("Home"), 390, 844));
    // The accepting step has to come last, because once the policy is accepted the check no longer
    // opens it.
    const struct { const char *button; bool accepted; } steps[] = {
        {"privacyClose", false}, {"rejectButton", false}, {"acceptButton", true}};
    for (const auto &step : steps) {
        bool done = false;
        startCheck(&privacyPolicyCheck, &done);
        ASSERT_TRUE(ui().waitFor(QString::fromLatin1(step.button))) << step.button;
        ui().click(QString::fromLatin1(step.button));
        ASSERT_TRUE(ui().waitUntil([&] { return done; }));
        EXPECT_EQ(state.hasAcceptedPrivacyPolicy(), step.accepted) << step.button;
        ui().advance(400);
        // Loads the state again from the same store, so the next line tests what was written and
        // not what was still in memory.
        QCoro::waitFor(state.initializePersistedState(&store));
        EXPECT_EQ(state.hasAcceptedPrivacyPolicy(), step.accepted) << "stored";
        if (step.accepted) {
            awaitTask(privacyPolicyCheck());
            EXPECT_EQ(CVRouter::instance()->topKind(), CVRouter::Page) << "nothing shown once accepted";
        }
    }
}

TEST_F(OnboardingTest, PrivacyAcceptIsTheAccentWithAWhiteCaptionInBothThemes)
{
    ASSERT_TRUE(ui().mountRoute(QStringLiteral("Home"), 390, 844));
    bool done = false;
    startCheck(&privacyPolicyCheck, &done);
    ASSERT_TRUE(ui().waitFor(QStringLiteral("acceptButton")));
    auto *theme = CorvaneTheme::instance();
    // The sheet stays open while the theme changes, so this also covers the colours following a
    // switch, not only those at opening.
    for (const auto mode : {CorvaneTheme::Light, CorvaneTheme::Dark}) {
        theme->setThemeMode(mode);
        ui().processEvents(100);
        QQuickItem *accept = ui().find(QStringLiteral("acceptButton"));
        ASSERT_NE(accept, nullptr);
        EXPECT_EQ(accept->property("fillColor").value<QColor>(), theme->primary()) << int(mode);
        EXPECT_EQ(accept->property("captionColor").value<QColor>(), QColor(Qt::white)) << int(mode);
    }
    // The theme is a global instance, so it is set back to Light for whatever runs next.
    theme->setThemeMode(CorvaneTheme::Light);
    // The started check still points to `done`; rejecting lets it finish before the variable goes
    // away.
    ui().click(QStringLiteral("rejectButton"));
    ASSERT_TRUE(ui().waitUntil([&] { return done; }));
}

} // namespace
