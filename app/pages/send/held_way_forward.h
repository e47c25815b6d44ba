#pragma once
// The way forward from a hold the application cannot settle, on the screens of both layouts:
// offered in one dialog that says what it risks, with one action and "Not now". Letting go
// drops the held payment (or the records that did not read); the cancel of an EVM payment asks for
// the password (the unlock sheet while locked), shows the most it costs and is sent and held like
// any payment. What the way forward is and its words are the hold's (payments/way_forward.h).

#include "payments/way_forward.h"

#include <QCoro/QCoroTask>
#include <QString>

namespace heldwayforward {

inline const QString kNotNow = QStringLiteral("Not now");

// Offers `way` under `title`: `text` (what keeps the user waiting; may be empty), then what the
// way forward risks. Completes when the user has chosen and what they chose has run.
QCoro::Task<> offer(QString title, QString text, pelko::services::WayForward way);

// Makes offer() the services' way forward (the start's offers included): the shell calls it once.
void install();

} // namespace heldwayforward
