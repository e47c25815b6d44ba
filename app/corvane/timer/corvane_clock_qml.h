#pragma once

#include "corvane/timer/corvane_clock.h"

#include <QtQml/qqmlregistration.h>

class QQmlEngine;
class QJSEngine;

// The clock as the QML singleton `CorvaneClock`; the clock itself is built with the state library.
struct CorvaneClockForeign
{
    Q_GADGET
    QML_FOREIGN(CorvaneClock)
    QML_NAMED_ELEMENT(CorvaneClock)
    QML_SINGLETON

public:
    static CorvaneClock *create(QQmlEngine *, QJSEngine *) { return CorvaneClock::instance(); }
};
