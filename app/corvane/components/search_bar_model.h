#pragma once

#include "corvane/model/corvane_model.h"
#include "corvane/model/text_controller.h"
#include "corvane/timer/corvane_clock.h"

#include <QPointer>

// The one search field. It filters nothing: the embedding view reads `query()` and is refreshed
// 100 ms after the last keystroke through onUpdate. Each search bar has its own debounce timer, so
// two fields on one screen never cancel each other's refresh.
class SearchBarModel : public CorvaneModel
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Created by its view")
    Q_PROPERTY(CVTextController *textController READ textController NOTIFY controllersChanged)
    Q_PROPERTY(CVFocusNode *focusNode READ focusNode NOTIFY controllersChanged)
    Q_PROPERTY(QString query READ query NOTIFY changed)

public:
    static constexpr int kDebounceMs = 100;

    Q_INVOKABLE explicit SearchBarModel(QObject *parent = nullptr) : CorvaneModel(parent) {}
    ~SearchBarModel() override;

    CVTextController *textController() const { return m_textController.data(); }
    CVFocusNode *focusNode() const { return m_focusNode.data(); }
    // The query as the embedding view filters with it; "" before the field first existed.
    QString query() const { return TextControllerExt::text(m_textController); }

    // The view state's creation: makes the controller and focus node unless the model holds them.
    Q_INVOKABLE void ensureControllers();
    // A change of the field's text: (re)starts this field's debounce.
    Q_INVOKABLE void textEdited(const QString &text);
    bool debouncePending() const;

    void dispose() override;

signals:
    void controllersChanged();

private:
    void debounced();
    QPointer<CVTextController> m_textController;
    QPointer<CVFocusNode> m_focusNode;
    CorvaneClock::TimerId m_debounce = 0;
};
