#pragma once

#include "corvane/model/corvane_model.h"

#include <QPointer>
#include <QStringList>

// A value holder that tells its listeners whenever its value is set to a different value. The
// owning screen keeps it in its model between openings of the view that edits it.
class FormFieldController : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QStringList value READ value WRITE setValue NOTIFY valueChanged)
    Q_PROPERTY(QStringList initialValue READ initialValue CONSTANT)

public:
    explicit FormFieldController(QStringList initialValue = {}, QObject *parent = nullptr)
        : QObject(parent), m_initial(initialValue), m_value(std::move(initialValue))
    {
    }
    QStringList initialValue() const { return m_initial; }
    QStringList value() const { return m_value; }
    void setValue(const QStringList &value)
    {
        if (value == m_value)
            return;
        m_value = value;
        emit valueChanged();
    }

signals:
    void valueChanged();

private:
    const QStringList m_initial;
    QStringList m_value;
};

// A list of options with a checkbox each; the ticked options, in the order they were ticked, live
// in the screen's FormFieldController. The group starts from the controller's current value, so a
// controller kept between openings keeps the earlier choices.
class CorvaneCheckboxGroupModel : public CorvaneModel
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Created by its view")
    Q_PROPERTY(FormFieldController *controller READ controller WRITE setController NOTIFY controllerChanged)
    Q_PROPERTY(QStringList selectedValues READ selectedValues NOTIFY changed)

public:
    Q_INVOKABLE explicit CorvaneCheckboxGroupModel(QObject *parent = nullptr) : CorvaneModel(parent) {}
    QString viewType() const override { return QStringLiteral("CorvaneCheckboxGroup"); }

    FormFieldController *controller() const { return m_controller.data(); }
    // Attaches to the screen's controller and starts from its current value.
    void setController(FormFieldController *controller);
    // The controller's value; empty without a controller.
    QStringList selectedValues() const { return m_controller ? m_controller->value() : QStringList(); }
    QStringList checkboxValues() const { return m_checkboxValues; }
    Q_INVOKABLE bool isTicked(const QString &option) const { return selectedValues().contains(option); }

    // After the first frame: a group that is not `initialized` reports its current choice once.
    Q_INVOKABLE void reportInitial(bool initialized);
    // The user ticks (appended) or unticks (first occurrence removed) an option.
    Q_INVOKABLE void toggle(const QString &option, bool ticked);

    void dispose() override;

signals:
    void controllerChanged();
    // Every change of the ticked options, with the new list.
    void selectionChanged(const QStringList &values);

private:
    void controllerValueChanged();
    QPointer<FormFieldController> m_controller;
    QMetaObject::Connection m_listener;
    QStringList m_checkboxValues;
};
