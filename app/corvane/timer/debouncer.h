#pragma once

#include "corvane/timer/corvane_clock.h"

#include <QObject>
#include <QString>

#include <functional>

// Text-field debounces: a call replaces the one its field has pending. A field is its tag (by
// convention "_model." and the field's controller name) within its context, so fields of two
// screens that share a controller name never cancel each other's waits. Runs on CorvaneClock, so
// tests move it with the manual clock.
namespace corvane {

void debounce(const QString &tag, int ms, QObject *context, std::function<void()> fn);
// Drops the call pending for that field.
void cancelDebounce(const QString &tag, const QObject *context);
bool debouncePending(const QString &tag, const QObject *context);

} // namespace corvane
