#pragma once
// The way forward from a hold the app cannot settle, offered to the user where they meet it: a
// held payment no node shows (even after its re-post) once its family's depth has passed since it
// was signed, let go or, where the family offers it (EVM), cancelled at its nonce; or the stored
// records that do not read, let go. What it is and its words live here; the screens offer it.

#include "backend/schema/enums/enums.h"

#include <QCoro/QCoroTask>
#include <QString>

#include <functional>
#include <optional>
#include <string>

class CVAppState;

namespace pelko::services {

struct PaymentCheck;

struct WayForward
{
    enum class Kind { letGo, cancel, letGoUnreadable };
    Kind kind = Kind::letGo;
    Chains chain = Chains::Ethereum;   // the held payment's asset
    Chains network = Chains::Ethereum; // its account's network
    QString address;
    QString hash;
    QString words;                     // the held payment in the user's words (heldPaymentWords)
    bool operator==(const WayForward &) const = default;
};

// The way forward from the account's held payment that its last check found stuck (held no more,
// or none: nothing).
std::optional<WayForward> heldWayForward(CVAppState &state, Chains network, const QString &address);
// The way forward from the account's held payment `hash`, when `check` found it stuck and nothing a
// node shows keeps the account waiting besides.
std::optional<WayForward> wayForwardFrom(CVAppState &state, Chains network, const QString &address,
                                         const PaymentCheck &check, const std::string &hash);
// The way forward from the stored records that do not read.
WayForward unreadableWay();

// What the user reads of a way forward (what it risks), and the caption of its one action.
QString wayForwardText(const WayForward &way);
QString wayForwardAction(const WayForward &way);
// The user lets go what the way forward names: the held payment, or the records that did not
// read (logged; nothing is posted or signed).
void letGo(CVAppState *state, const WayForward &way);
inline const QString kLetGoTitle = QStringLiteral("Payment let go");
// What the user reads once it is let go: "<Words> is no longer held.", or that the unreadable
// record was let go.
QString letGoneText(const WayForward &way);
inline const QString kCancelTitle = QStringLiteral("Cancel the payment?");
inline const QString kCancelSentTitle = QStringLiteral("Cancel sent");
// "The cancel costs at most 0.00042 ETH. Once it is confirmed, <words> can never arrive."
QString cancelFeeText(const QString &words, const QString &fee);
// After the cancel went out: "The cancel of <words> was sent (0xab12…cd34). Once it is confirmed,
// that payment can never arrive."
QString cancelSentText(const QString &words, const QString &hash);

// The screens' side of a way forward: offers it under `title` with `text` (what keeps the user
// waiting, then wayForwardText) and runs it when the user takes it. The shell sets it.
using WayForwardUi = std::function<QCoro::Task<>(QString title, QString text, WayForward way)>;
void setWayForwardUi(WayForwardUi ui);
// The start's offers go through it, one after the other; without one they are only logged.
QCoro::Task<> offerWayForward(QString title, QString text, WayForward way);

} // namespace pelko::services
