/*
 * Keeps a local copy of the ticked options in step with the attached controller. A tick changes
 * the copy first and then the controller, whose change signal comes back through
 * controllerValueChanged and is passed on as selectionChanged.
 */
#include "corvane/components/checkbox_group_model.h"

void CorvaneCheckboxGroupModel::setController(FormFieldController *controller)
{
    if (controller == m_controller)
        return;
    disconnect(m_listener);
    m_controller = controller;
    m_checkboxValues = controller ? controller->value() : QStringList();
    if (controller)
        m_listener = connect(controller, &FormFieldController::valueChanged, this,
                             &CorvaneCheckboxGroupModel::controllerValueChanged);
    emit controllerChanged();
    refresh();
}

void CorvaneCheckboxGroupModel::controllerValueChanged()
{
    const QStringList selected = selectedValues();
    if (m_checkboxValues != selected) {
        m_checkboxValues = selected;
        refresh();
    }
    emit selectionChanged(selected);
}

void CorvaneCheckboxGroupModel::reportInitial(bool initialized)
{
    if (!initialized && !m_checkboxValues.isEmpty())
        emit selectionChanged(m_checkboxValues);
}

void CorvaneCheckboxGroupModel::toggle(const QString &option, bool ticked)
{
    if (ticked)
        m_checkboxValues.append(option);
    else
        m_checkboxValues.removeOne(option);
    // The copy is already updated here, so the returning signal finds it equal and skips its own
    // refresh; the one below covers the tick.
    if (m_controller)
        m_controller->setValue(m_checkboxValues);
    refresh();
}

void CorvaneCheckboxGroupModel::dispose()
{
    disconnect(m_listener);
}
