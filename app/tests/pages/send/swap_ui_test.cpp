// The application's swap UI context: the shared dialogs over the router, the window's width and
// route pushes; the homes' swap offer reaches it.

#include "send_fixture.h"

#include "pages/home/home_services.h"

namespace {

class SwapUiTest : public SendTest
{
protected:
    // Runs the task detached and returns a shared slot that stays empty until the task finishes.
    // For T = std::optional<bool> the slot has two levels: the outer one says the dialog has
    // ended, the inner one carries the answer.
    template<typename T>
    std::shared_ptr<std::optional<T>> start(QCoro::Task<T> task)
    {
        auto out = std::make_shared<std::optional<T>>();
        // Task and slot go in as parameters because a coroutine keeps its parameters in its own
        // frame, while captures would die with this temporary lambda at the end of the statement.
        [](QCoro::Task<T> t, std::shared_ptr<std::optional<T>> out) -> QCoro::Task<> {
            T value = co_await std::move(t);
            *out = value;
        }(std::move(task), out);
        return out;
    }
};

TEST_F(SwapUiTest, DialogsAnswerAsTheUserDidAndRoutesArePushed)
{
    addWallet();
    ASSERT_TRUE(ui().mountRoute(QStringLiteral("Contacts"), 390, 844));
    AppSwapUi &swapUi = appSwapUi();
    EXPECT_EQ(swapUi.windowWidth(), 390);
    EXPECT_EQ(swapUi.errorColor(), CorvaneTheme::instance()->error());

    struct Case
    {
        const char *press; // nullptr: tapped away
        std::optional<bool> answer;
    };
    for (const Case &c : {Case{"primaryButton", true}, Case{"secondaryButton", false}, Case{nullptr, std::nullopt}}) {
        auto answer = start(swapUi.showConfirmDialog(QStringLiteral("Swap to send"), QStringLiteral("Swap?"),
                                                     QStringLiteral("Go to swap"), QStringLiteral("Cancel")));
        ASSERT_TRUE(ui().settleFor(QStringLiteral("primaryButton")));
        EXPECT_EQ(ui().text(QStringLiteral("primaryButton")), "Go to swap");
        EXPECT_EQ(ui().text(QStringLiteral("dialogTitle")), "Swap to send");
        // With no button to press, the dialog is dismissed by id: the router's last row is the
        // entry on top, and EntryIdRole gives its id.
        if (c.press)
            ASSERT_TRUE(ui().pointAndClick(QString::fromLatin1(c.press)));
        else
            CVRouter::instance()->dismiss(CVRouter::instance()->data(CVRouter::instance()->index(CVRouter::instance()->rowCount() - 1),
                                                                     CVRouter::EntryIdRole).toInt());
        // Tests the outer optional only, so a dismissed dialog, whose answer is nullopt, still
        // counts as finished.
        ASSERT_TRUE(ui().settleUntil([&] { return answer->has_value(); }));
        // The first * goes through the shared_ptr, the second through the outer optional, leaving
        // the inner optional to compare: true, false or nullopt.
        EXPECT_EQ(**answer, c.answer);
        // The next pass waits for the same button name, so the old dialog must be gone or its
        // button would be found instead.
        ASSERT_TRUE(ui().settleGone(QStringLiteral("primaryButton")));
    }

    swapUi.pushRoute(QStringLiteral("Swap"), {{QStringLiteral("initialTokenAmount"), QStringLiteral("12.0")},
                                               {QStringLiteral("initialFromToken"), QStringLiteral("Solana")}});
    EXPECT_EQ(CVRouter::instance()->topRouteName(), "Swap");
    EXPECT_EQ(CVRouter::instance()->currentAddress(), "/swap?initialTokenAmount=12.0&initialFromToken=Solana");
}

TEST_F(SwapUiTest, TheHomesOfferReachesTheApplicationsDialogs)
{
    addWallet();
    ASSERT_TRUE(ui().mountRoute(QStringLiteral("Contacts"), 390, 844));
    bool done = false;
    // The coroutine writes through a pointer to a local of the test, so it has to finish while the
    // test body is still running.
    [](bool *done) -> QCoro::Task<> {
        co_await HomeServices::current().runTrySwapToSend(kAliceBtc, Chains::Bitcoin, QStringLiteral("2"));
        *done = true;
    }(&done);
    // No funded asset can be swapped into Bitcoin here: the "Balance" information.
    ASSERT_TRUE(ui().settleFor(QStringLiteral("okButton")));
    EXPECT_EQ(ui().text(QStringLiteral("dialogTitle")), "Balance");
    EXPECT_EQ(ui().text(QStringLiteral("dialogMessage")), "Not enough balance to make this transaction.");
    ASSERT_TRUE(ui().pointAndClick(QStringLiteral("okButton")));
    ASSERT_TRUE(ui().settleUntil([&] { return done; }));
}

} // namespace
