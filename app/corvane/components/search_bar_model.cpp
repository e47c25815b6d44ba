/*
 * Holds a search field's text and focus objects and delays the refresh after typing. Each edit
 * stores the text at once and restarts the timer, so query() is current immediately while the
 * changed signal waits for a pause: edits at 0, 60 and 120 ms give one refresh at 220.
 */
#include "corvane/components/search_bar_model.h"

SearchBarModel::~SearchBarModel()
{
    CorvaneClock::instance()->cancel(m_debounce);
}

void SearchBarModel::ensureControllers()
{
    bool made = false;
    if (!m_textController) {
        m_textController = new CVTextController(this);
        made = true;
    }
    if (!m_focusNode) {
        m_focusNode = new CVFocusNode(this);
        made = true;
    }
    if (made)
        emit controllersChanged();
}

void SearchBarModel::textEdited(const QString &text)
{
    ensureControllers();
    m_textController->setText(text);
    auto *clock = CorvaneClock::instance();
    clock->cancel(m_debounce);
    m_debounce = clock->singleShot(kDebounceMs, this, [this] { debounced(); });
}

bool SearchBarModel::debouncePending() const
{
    return m_debounce && CorvaneClock::instance()->isPending(m_debounce);
}

void SearchBarModel::debounced()
{
    m_debounce = 0;
    // The field may have gone while the timer ran: then nothing is refreshed.
    safeSetState();
}

void SearchBarModel::dispose()
{
    CorvaneClock::instance()->cancel(m_debounce);
    m_debounce = 0;
    // Deleting first clears the QPointers, so bindings that read them again on controllersChanged
    // get null.
    delete m_focusNode.data();
    delete m_textController.data();
    emit controllersChanged();
}
