/*
 * Carries a held payment's way forward from the question to its end. install() registers a
 * callback that waits until the start has reached a real page and then runs offer(); a confirmed
 * offer either lets the hold go at once or enters cancelRoad(). The cancel claims the account,
 * obtains the phrase, reads the fee, asks for a second confirmation and only then sends, so a
 * refusal at any step before that sends nothing.
 */
#include "pages/send/held_way_forward.h"

#include "app_state.h"
#include "corvane/async/detached.h"
#include "corvane/custom_functions/links.h"
#include "corvane/custom_functions/lookups.h"
#include "corvane/nav/router.h"
#include "corvane/theme/corvane_theme.h"
#include "corvane/toast/toast_overlay_model.h"
#include "custom_code/actions/secret_text.h"
#include "pages/send/send_results.h"
#include "pages/send/send_services.h"
#include "pages/wallets/unlock_bottom_sheet_model.h"
#include "payments/claims.h"
#include "payments/held_words.h"
#include "platform/clipboard.h"

#include <QCoro/QCoroSignal>

#include <memory>

namespace heldwayforward {

using pelko::services::cancelFeeText;
using pelko::services::cancelSentText;
using pelko::services::kCancelSentTitle;
using pelko::services::kCancelTitle;
using pelko::services::kLetGoTitle;
using pelko::services::letGoneText;
using pelko::services::WayForward;

namespace {

// The wallet's phrase for the cancel: the password while unlocked, the unlock sheet while locked.
QCoro::Task<std::optional<QString>> phraseForCancel()
{
    CVAppState *state = SendServices::current().appState();
    if (state->isUnlocked())
        co_return co_await sendresults::phraseByPassword(QStringLiteral("Enter your password to cancel the payment."));
    // The sheet answers only whether it unlocked; the phrase comes through the callback. Both
    // sides share this string, so the callback never writes to a local of a finished coroutine.
    auto phrase = std::make_shared<QString>();
    UnlockRequest request;
    request.setTempMnemonic = false;
    request.onUnlocked = [phrase](QString unlocked) -> QCoro::Task<> {
        pelko::services::wipeText(*phrase);
        *phrase = unlocked;
        pelko::services::wipeText(unlocked);
        co_return;
    };
    const bool unlocked = co_await UnlockBottomSheetModel::open(std::move(request));
    // An unlock that delivered no phrase counts as a refusal, just like a closed sheet.
    if (!unlocked || phrase->isEmpty()) {
        pelko::services::wipeText(*phrase);
        co_return std::nullopt;
    }
    std::optional<QString> out(*phrase);
    pelko::services::wipeText(*phrase);
    co_return out;
}

// The fee asset of a cancel: the account's network asset.
ChainDataStructPtr feeRecord(const WayForward &way)
{
    // The network's own asset is looked up first, and the payment's chain stands in when the list
    // has no such record. The result can still be null, so callers check it before use.
    const auto &chains = SendServices::current().appState()->supportedChains();
    auto record = getSupportedChainfromId(way.network, chains);
    return record ? record : getSupportedChainfromId(way.chain, chains);
}

void showCancelSent(const WayForward &way, const SendResultStruct &sent)
{
    const ChainDataStructPtr record = feeRecord(way);
    AlertToast toast;
    toast.title = kCancelSentTitle;
    toast.description = cancelSentText(way.words, sent.hash());
    toast.color = CorvaneTheme::instance()->warning();
    toast.offerTransaction(sent.hash(), explorerUrl(record ? record->scannerPrefix() : QString(), sent.hash()),
                           [](const QString &text) { SendServices::current().clipboardOrSystem()->setText(text); });
    ToastOverlayModel::instance()->showCustomToast(std::move(toast), 12);
    // The balance read runs detached: the toast and the end of the cancel do not wait for it, and
    // a failure is only logged.
    if (record)
        corvane::async::runDetached(SendServices::current().runUpdateBalancesAfterSend(*record),
                                    corvane::async::logErrorSink(QStringLiteral("Balances after a cancel: ")));
}

// The cancel: the password, the most it costs, then the payment of 0 at the held one's nonce.
QCoro::Task<> cancelRoad(WayForward way)
{
    using pelko::services::PaymentClaims;
    const SendServices &services = SendServices::current();
    // One payment per account is built at a time: the cancel is one.
    const auto busy = PaymentClaims::broadcasts().holder(way.network, way.address);
    // A holder among the broadcasts leaves the claim null without asking for the road. Otherwise
    // the road is claimed, and a null claim then means that another road has the account. The
    // claim stays in this local across every await below, up to the end of the cancel.
    const auto claim = busy ? nullptr
                            : PaymentClaims::roads().claim(way.network, way.address, pelko::services::PaymentKind::send);
    if (!claim) {
        sendresults::showHold(pelko::services::paymentInProgressText(
            busy ? *busy : *PaymentClaims::roads().holder(way.network, way.address)));
        co_return;
    }
    std::optional<QString> phrase = co_await phraseForCancel();
    if (!phrase)
        co_return;
    pelko::services::SecretUtf8 secret(*phrase);
    pelko::services::wipeText(*phrase);
    QString fee;
    try {
        // The fee is read once. The text shown for confirmation is built from it and the same
        // value goes to runCancelHeldPayment(), so the user confirms the figure that is handed on.
        fee = co_await services.runGetCancelFee(way, QString::fromUtf8(secret.str()));
    } catch (const std::exception &e) {
        sendresults::showFailure(QString::fromUtf8(e.what()));
        co_return;
    }
    const ChainDataStructPtr record = feeRecord(way);
    const QString shown = fee + QLatin1Char(' ') + (record ? record->abbreviation() : QString());
    const bool confirmed =
        co_await services.runConfirmHeld(kCancelTitle, cancelFeeText(way.words, shown), QStringLiteral("Confirm"),
                                         QStringLiteral("Back"));
    if (!confirmed)
        co_return;
    SendResultStruct sent;
    try {
        sent = co_await services.runCancelHeldPayment(way, QString::fromUtf8(secret.str()), fee);
    } catch (const std::exception &e) {
        // An exception becomes the result's error, so thrown and returned failures share the
        // branches below.
        sent.setError(QString::fromUtf8(e.what()));
    }
    // The hash is tested first: a result that carries one is shown as sent whatever its error text
    // says.
    if (sent.hasHash()) {
        showCancelSent(way, sent);
    } else if (pelko::services::isWentThroughText(sent.error())) {
        // Nothing failed: the payment itself went through.
        AlertToast toast;
        toast.title = pelko::services::kNothingCancelledTitle;
        toast.description = sent.error();
        toast.color = CorvaneTheme::instance()->warning();
        ToastOverlayModel::instance()->showCustomToast(std::move(toast), 12);
    } else {
        sendresults::showFailure(sent.error());
    }
}

} // namespace

QCoro::Task<> offer(QString title, QString text, WayForward way)
{
    const QString risk = pelko::services::wayForwardText(way);
    // Both parts are joined by one space: "A." and "B." give "A. B.", while an empty text leaves
    // the risk alone, without a leading space.
    const QString message = text.isEmpty() ? risk : text + QLatin1Char(' ') + risk;
    const bool take = co_await SendServices::current().runConfirmHeld(title, message,
                                                                      pelko::services::wayForwardAction(way), kNotNow);
    if (!take)
        co_return;
    // Only the cancel kind goes on to the phrase and the fee; any other kind is let go below
    // without a password.
    if (way.kind == WayForward::Kind::cancel) {
        co_await cancelRoad(std::move(way));
        co_return;
    }
    SendServices::current().runLetGo(way);
    AlertToast toast;
    toast.title = kLetGoTitle;
    toast.description = letGoneText(way);
    toast.color = CorvaneTheme::instance()->warning();
    ToastOverlayModel::instance()->showCustomToast(std::move(toast), 8);
}

void install()
{
    pelko::services::setWayForwardUi([](QString title, QString text, WayForward way) -> QCoro::Task<> {
        // Offered over the first page the start leads to, not over the Load page it leaves.
        auto *router = CVRouter::instance();
        const auto starting = [router] {
            const QString top = router->topRouteName();
            return top.isEmpty() || top == QLatin1String("_initialize") || top == QLatin1String("Load");
        };
        // The test is repeated after each stack change, because one change may only lead from one
        // start page to the next: from _initialize to Load the wait goes on, from Load to Home it
        // ends. If a page is already up, nothing is awaited.
        while (starting())
            co_await qCoro(router, &CVRouter::stackChanged);
        co_await offer(std::move(title), std::move(text), std::move(way));
    });
}

} // namespace heldwayforward
