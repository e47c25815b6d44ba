#pragma once

#include "corvane/timer/corvane_clock.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QPointer>
#include <QStringList>

#include <functional>

class CVTextController;

// Checks a typed recovery phrase a moment after the last keystroke, reading the field as it is
// then. Only the latest check reports: one that answers after cancel() or after a newer check has
// begun is dropped, so a slow early answer cannot overwrite a later one.
class PhraseCheck : public QObject
{
public:
    // `started` (may be empty) runs as a check begins; `finished` gets the verdict.
    PhraseCheck(CVTextController *phrase, int delayMs, std::function<void()> started,
                std::function<void(bool valid)> finished, QObject *parent);

    // The field changed: the delay starts again.
    void edited();
    // Stops the delay and drops a check on its way.
    void cancel();
    // At submit: the field as it is now, checked again (the last check may predate an edit). Its
    // words when valid; otherwise an empty list, the verdict having gone to `finished`. Empty too
    // when the check is gone by then.
    static QCoro::Task<QStringList> wordsIfValid(QPointer<PhraseCheck> self);

private:
    static QCoro::Task<> run(QPointer<PhraseCheck> self, int generation);

    CVTextController *m_phrase;
    int m_delayMs;
    std::function<void()> m_started;
    std::function<void(bool)> m_finished;
    CorvaneClock::TimerId m_timer = 0;
    int m_generation = 0;
};
