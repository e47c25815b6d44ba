#pragma once

#include <QString>

#include <optional>

namespace pelko::platform {

class Clipboard
{
public:
    virtual ~Clipboard() = default;
    // The plain text on the clipboard; none when it holds no text.
    virtual std::optional<QString> text() const = 0;
    virtual void setText(const QString &text) = 0;
};

// The application clipboard; needs a QGuiApplication.
class SystemClipboard : public Clipboard
{
public:
    std::optional<QString> text() const override;
    void setText(const QString &text) override;
};

class MemoryClipboard : public Clipboard
{
public:
    std::optional<QString> content;
    std::optional<QString> text() const override { return content; }
    void setText(const QString &text) override { content = text; }
};

} // namespace pelko::platform
