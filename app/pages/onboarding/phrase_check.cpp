/*
 * Validates the recovery phrase in a text field, either a set delay after the last edit or at once
 * on submit. Both ways report through the same callback, though a submit reports only a failure
 * there and returns the words on success. A generation counter decides whether a delayed check may
 * still report.
 */
#include "pages/onboarding/phrase_check.h"

#include "corvane/async/detached.h"
#include "corvane/model/text_controller.h"
#include "custom_code/actions/recovery_phrase.h"
#include "custom_code/actions/secret_text.h"

PhraseCheck::PhraseCheck(CVTextController *phrase, int delayMs, std::function<void()> started,
                         std::function<void(bool valid)> finished, QObject *parent)
    : QObject(parent),
      m_phrase(phrase),
      m_delayMs(delayMs),
      m_started(std::move(started)),
      m_finished(std::move(finished))
{
}

void PhraseCheck::edited()
{
    CorvaneClock::instance()->cancel(m_timer);
    m_timer = CorvaneClock::instance()->singleShot(m_delayMs, this, [this] {
        // The number goes up as the delay ends, not at the keystroke: a check already running may
        // still report until the next one begins.
        corvane::async::runDetached(run(QPointer<PhraseCheck>(this), ++m_generation),
                                    corvane::async::logErrorSink(QStringLiteral("Phrase check failed: ")));
    });
}

void PhraseCheck::cancel()
{
    CorvaneClock::instance()->cancel(m_timer);
    // Stopping the timer does not reach a check that is already waiting for its answer; the new
    // number makes that one drop its result.
    ++m_generation;
}

QCoro::Task<> PhraseCheck::run(QPointer<PhraseCheck> self, int generation)
{
    if (self->m_started)
        self->m_started();
    const bool valid = co_await pelko::services::validateMnemonic(self->m_phrase->text().trimmed());
    // The object may have been destroyed during the wait, so the pointer is tested before the
    // counter is read.
    if (!self || generation != self->m_generation)
        co_return;
    self->m_finished(valid);
}

QCoro::Task<QStringList> PhraseCheck::wordsIfValid(QPointer<PhraseCheck> self)
{
    QString phrase = self->m_phrase->text().trimmed();
    const bool valid = co_await pelko::services::validateMnemonic(phrase);
    QStringList words;
    if (self && valid)
        words = phrase.split(QLatin1Char(' '));
    pelko::services::wipeText(phrase);
    if (self && !valid)
        self->m_finished(false);
    co_return words;
}
