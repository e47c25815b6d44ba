#pragma once

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

// The text of one text field, held by a model so that it outlives rebuilds of the field's view.
class CVTextController : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Created by a model")
    Q_PROPERTY(QString text READ text WRITE setText NOTIFY textChanged)

public:
    explicit CVTextController(QObject *parent = nullptr) : QObject(parent) {}
    QString text() const { return m_text; }
    void setText(const QString &text)
    {
        if (text == m_text)
            return;
        m_text = text;
        emit textChanged();
    }

signals:
    void textChanged();

private:
    QString m_text;
};

// Keyboard focus of one text field: the model asks for or drops focus, the field reports it.
class CVFocusNode : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Created by a model")
    Q_PROPERTY(bool hasFocus READ hasFocus WRITE setHasFocus NOTIFY hasFocusChanged)

public:
    explicit CVFocusNode(QObject *parent = nullptr) : QObject(parent) {}
    bool hasFocus() const { return m_hasFocus; }
    void setHasFocus(bool v)
    {
        if (v == m_hasFocus)
            return;
        m_hasFocus = v;
        emit hasFocusChanged();
    }
    Q_INVOKABLE void requestFocus() { emit focusRequested(); }
    Q_INVOKABLE void unfocus() { emit unfocusRequested(); }

signals:
    void hasFocusChanged();
    void focusRequested();
    void unfocusRequested();

private:
    bool m_hasFocus = false;
};

namespace TextControllerExt {
// The controller's text, or "" while there is no controller yet.
inline QString text(const CVTextController *controller)
{
    return controller ? controller->text() : QString();
}
} // namespace TextControllerExt
