#pragma once

#include "corvane/timer/corvane_clock.h"

#include <QObject>
#include <QString>

#include <functional>

// Text-field debounces keyed application-wide by tag (by convention "_model." and the field's
// controller name): a call under a tag replaces the one pending under it, wherever that came from.
// Runs on CorvaneClock, so tests move it with the manual clock.
namespace corvane {

void debounce(const QString &tag, int ms, QObject *context, std::function<void()> fn);
// Drops the call pending under `tag` when `context` scheduled it (a closing field leaves the calls
// of other fields alone).
void cancelDebounce(const QString &tag, const QObject *context);
bool debouncePending(const QString &tag);

} // namespace corvane
