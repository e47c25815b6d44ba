// Closing the window while a payment is being sent asks first, through the application's own
// confirmation dialog; the send's Confirm holds the application-wide flag until the send answers.

#include "send_fixture.h"

#include "corvane/async/detached.h"
#include "pages/send/close_prompt.h"
#include "pages/send/transaction_info_model.h"
#include "payments/in_flight.h"
#include "platform/file_picker.h"
#include "platform/share_sheet.h"

#include <QWindow>

#include <functional>

namespace {

class ClosePromptTest : public SendTest
{
protected:
    QString dialogMessage() { return ui().text(QStringLiteral("dialogMessage")); }
    // The questions on screen.
    int prompts()
    {
        int n = 0;
        std::function<void(QQuickItem *)> walk = [&](QQuickItem *item) {
            if (!item->isVisible())
                return;
            if (item->objectName() == u"closePrompt")
                ++n;
            for (QQuickItem *child : item->childItems())
                walk(child);
        };
        walk(ui().window()->contentItem());
        return n;
    }
};

TEST_F(ClosePromptTest, ACloseWhileASendRunsAsksAndCancelKeepsTheWindow)
{
    addWallet();
    ASSERT_TRUE(ui().mountRoute(QStringLiteral("Contacts"), 390, 844));
    QQuickWindow *window = ui().window();
    ClosePrompt::install(window);
    // A second window of this application, to see what a confirmed close does.
    QWindow spare;
    spare.resize(200, 200);
    spare.show();
    ClosePrompt::install(&spare);

    // Nothing is being sent: it closes without a question.
    EXPECT_FALSE(pelko::PaymentsInFlight::instance()->active());
    EXPECT_TRUE(spare.close());
    EXPECT_FALSE(spare.isVisible());
    spare.show();

    // The send is held on its way: the flag stands while it runs.
    corvane::async::AsyncResult<SendResultStruct> held;
    heldSends.push_back(held);
    QStringList outcome;
    TransactionInfoRequest r;
    r.onBack = []() -> QCoro::Task<> { co_return; };
    r.account = getAccountFromCurrentWallet(Chains::Bitcoin, state->currentWallet());
    r.address = kAliceBtc;
    r.chain = chain(Chains::Bitcoin);
    r.amount = QStringLiteral("0.1");
    r.onSuccess = [&outcome](QString hash, bool) -> QCoro::Task<> {
        outcome << hash;
        co_return;
    };
    r.onError = [&outcome](QString error) -> QCoro::Task<> {
        outcome << error;
        co_return;
    };
    r.mnemonic = kPhrase;
    TransactionInfoModel::showSheet(std::move(r));
    ASSERT_TRUE(ui().waitUntil([&] { return ui().actionEnabled(QStringLiteral("transactionConfirm")); }));
    ASSERT_TRUE(ui().click(QStringLiteral("transactionConfirm")));
    ASSERT_TRUE(ui().waitUntil([&] { return ui().find(QStringLiteral("transactionProcessing")) != nullptr; }));
    EXPECT_TRUE(pelko::PaymentsInFlight::instance()->active());

    // The close asks and does not close; asked again meanwhile, it still asks once.
    EXPECT_FALSE(window->close());
    ASSERT_TRUE(ui().settleFor(QStringLiteral("secondaryButton")));
    EXPECT_EQ(ui().text(QStringLiteral("dialogTitle")), ClosePrompt::kTitle);
    EXPECT_EQ(dialogMessage(), QStringLiteral("A payment is being sent. Close anyway?"));
    EXPECT_EQ(ui().text(QStringLiteral("primaryButton")), QStringLiteral("Close"));
    EXPECT_EQ(ui().text(QStringLiteral("secondaryButton")), QStringLiteral("Cancel"));
    EXPECT_FALSE(window->close());
    settle();
    EXPECT_EQ(prompts(), 1);
    EXPECT_TRUE(window->isVisible());
    ui().shots("PELKO_SEND_SHOTS", QStringLiteral("close-prompt"));

    // Cancel keeps the window and the send.
    ASSERT_TRUE(ui().click(QStringLiteral("secondaryButton")));
    ASSERT_TRUE(ui().settleGone(QStringLiteral("secondaryButton")));
    EXPECT_TRUE(window->isVisible());
    EXPECT_NE(ui().find(QStringLiteral("transactionProcessing")), nullptr);
    EXPECT_TRUE(outcome.isEmpty());

    // "Close" closes.
    EXPECT_FALSE(spare.close());
    ASSERT_TRUE(ui().settleFor(QStringLiteral("primaryButton")));
    ASSERT_TRUE(ui().click(QStringLiteral("primaryButton")));
    ASSERT_TRUE(ui().waitUntil([&] { return !spare.isVisible(); }));
    EXPECT_TRUE(window->isVisible());

    // Once the send has answered, the flag is down.
    SendResultStruct result;
    result.setHash(QStringLiteral("0xsent"));
    held.setValue(result);
    ASSERT_TRUE(ui().waitUntil([&] { return outcome.size() == 1; }));
    EXPECT_EQ(outcome, QStringList{QStringLiteral("0xsent")});
    EXPECT_FALSE(pelko::PaymentsInFlight::instance()->active());
}

// Whatever the window shows when a close comes during a payment (a dialog of the router, the file
// dialog, the share panel), the question stands above it and takes the answer: Cancel keeps the
// window and what was open, and the next close asks again. Escape is a Cancel too.
TEST_F(ClosePromptTest, EveryCloseDuringAPaymentIsAskedOverWhateverIsOpen)
{
    addWallet();
    for (const QSize size : {QSize(390, 844), QSize(1280, 800)}) {
        SCOPED_TRACE(size.width());
        harness.reset();
        ASSERT_TRUE(ui().mountRoute(QStringLiteral("Contacts"), size.width(), size.height()));
        QQuickWindow *window = ui().window();
        ClosePrompt::install(window);
        pelko::PaymentInFlight payment;
        pelko::platform::MemoryClipboard clipboard;
        pelko::platform::PanelShareSheet share(ui().engine(), &clipboard);
        pelko::platform::DialogFilePicker picker(ui().engine());
        const QStringList filters{QStringLiteral("Keystore files (*.json)")};
        const std::function<QCoro::Task<>()> pickAFile = [&picker, filters]() -> QCoro::Task<> { co_await picker.pickFile(filters); };
        struct Opened
        {
            const char *what;
            std::function<QCoro::Task<>()> open;
            const char *shown;   // an item of it
            const char *dismiss; // its own way out
        };
        const Opened cases[] = {
            {"a dialog", [] { return appSwapUi().showInfoDialog(QStringLiteral("Title"), QStringLiteral("Message")); }, "okButton", "okButton"},
            {"the file dialog",
             pickAFile,
             "fileDialogList", "fileDialogCancel"},
            {"the share panel", [&share] { return share.share(QStringLiteral("bc1qshared"), std::nullopt); }, "sharePanelCopy", "sharePanelClose"},
        };
        for (const Opened &c : cases) {
            SCOPED_TRACE(c.what);
            bool closed = false;
            corvane::async::runDetached(
                [](std::function<QCoro::Task<>()> open, bool *closed) -> QCoro::Task<> {
                    co_await open();
                    *closed = true;
                }(c.open, &closed),
                corvane::async::logErrorSink({}));
            ASSERT_TRUE(ui().settleFor(QString::fromLatin1(c.shown)));
            ui().advance(400);
            for (const bool escape : {false, true}) {
                EXPECT_FALSE(window->close());
                ASSERT_TRUE(ui().settleFor(QStringLiteral("secondaryButton"))) << "no question";
                ui().advance(400);
                EXPECT_EQ(ui().text(QStringLiteral("dialogTitle")), ClosePrompt::kTitle);
                EXPECT_EQ(prompts(), 1);
                // Answered with the pointer, as a user does: nothing beneath may hold it.
                if (escape)
                    QTest::keyClick(window, Qt::Key_Escape);
                else
                    ASSERT_TRUE(ui().pointAndClick(QStringLiteral("secondaryButton")));
                ASSERT_TRUE(ui().settleGone(QStringLiteral("secondaryButton"), 5000)) << "the question took no answer";
                EXPECT_TRUE(window->isVisible());
                EXPECT_TRUE(ui().find(QString::fromLatin1(c.shown))) << "what was open went with the question";
                EXPECT_FALSE(closed);
            }
            // What was open closes as it does.
            ASSERT_TRUE(ui().pointAndClick(QString::fromLatin1(c.dismiss)));
            ASSERT_TRUE(ui().settleUntil([&] { return closed; }, 10000)) << "it did not close";
            ui().advance(400);
        }
    }
}

} // namespace
