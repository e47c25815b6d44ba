#pragma once
// The short error text that the pure helpers raise ("Unknown chain", "No provider data found");
// callers catch it and report it as the screen or service decides.

#include <QString>

#include <stdexcept>

class HelperError : public std::runtime_error
{
public:
    explicit HelperError(const QString &text) : std::runtime_error(text.toStdString()), m_text(text) {}
    const QString &text() const { return m_text; }

private:
    QString m_text;
};
