#pragma once

#include <QCoro/QCoroTask>
#include <QRectF>
#include <QString>

#include <optional>
#include <stdexcept>

class QObject;
class QQmlEngine;

namespace pelko::platform {

class Clipboard;

// A share sheet that cannot be shown. The text is for the log, not for the user.
class ShareError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

// The platform's share sheet: offers a text to the user's other applications. share() completes
// when the sheet has closed; `origin` is the on-screen box of the control that opened it (where
// a sheet anchors), none when it could not be measured. Throws ShareError when nothing is shown.
class ShareSheet
{
public:
    virtual ~ShareSheet() = default;
    virtual QCoro::Task<> share(QString text, std::optional<QRectF> origin) = 0;

    // The sheet in use; none until the application installs one.
    static ShareSheet *current();
    static void install(ShareSheet *sheet);
};

// This platform has no system share sheet: a small modal panel of our own in the application
// window shows the text with a "Copy" button (which puts the text on `clipboard` and closes the
// panel) and a "Close" button; a tap outside or Escape also closes it.
class PanelShareSheet : public ShareSheet
{
public:
    PanelShareSheet(QQmlEngine *engine, Clipboard *clipboard) : m_engine(engine), m_clipboard(clipboard) {}
    QCoro::Task<> share(QString text, std::optional<QRectF> origin) override;

    // The panel on screen while share() waits (tests press its buttons); null otherwise.
    QObject *openPanel() const { return m_open; }

private:
    QQmlEngine *m_engine;
    Clipboard *m_clipboard;
    QObject *m_open = nullptr;
};

} // namespace pelko::platform
