/*
 * Shows a text in a modal QML panel over the application window and suspends the caller until that
 * panel is gone. share() compiles the embedded QML, hands it the text, the window's content item
 * and a host object, then opens it and waits for the host's done signal. The panel reaches C++
 * only through that host: Copy puts the text on the clipboard and closes, and closing by whatever
 * route ends the wait. A separate process-wide pointer holds the sheet in use.
 */
#include "share_sheet.h"

#include "clipboard.h"
#include "file_dialog.h"

#include <QCoro/QCoroSignal>
#include <QPointer>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QUrl>
#include <QWindow>

#include <memory>

namespace pelko::platform {

namespace {
// Null until install() is called; the sheet is borrowed and never deleted here.
ShareSheet *g_sheet = nullptr;

// In the application's own font, colours and buttons: it is part of this application, even if it
// stands in for the system sheet other platforms show.
constexpr char kPanelQml[] = R"(
import QtQuick
import QtQuick.Controls.Basic
import Pelko
Popup {
    id: panel
    objectName: "sharePanel"
    property string shareText
    property QtObject host
    property Item windowContent
    parent: windowContent
    modal: true
    closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutside
    x: parent ? Math.round((parent.width - width) / 2) : 0
    y: parent ? Math.round((parent.height - height) / 2) : 0
    width: parent ? Math.min(360, parent.width - 32) : 360
    padding: 20
    background: Rectangle { radius: 12; color: CorvaneTheme.primaryBackground }
    contentItem: Column {
        spacing: 16
        CVText { text: "Share"; style: CorvaneTheme.titleMedium }
        CVText {
            objectName: "sharePanelText"
            width: parent.width
            text: panel.shareText
            style: CorvaneTheme.bodyMedium
            wrapMode: Text.WrapAnywhere
        }
        Row {
            anchors.right: parent.right
            spacing: 8
            CVButtonWidget {
                objectName: "sharePanelClose"
                text: "Close"
                showLoadingIndicator: false
                options: CVButtonOptions {
                    height: 40; color: "transparent"; borderRadius: 20; paddingLeft: 16; paddingRight: 16
                    textStyle: CorvaneTheme.override(CorvaneTheme.titleSmall, { color: CorvaneTheme.secondaryText })
                }
                action: function () { panel.close(); }
            }
            CVButtonWidget {
                objectName: "sharePanelCopy"
                text: "Copy"
                showLoadingIndicator: false
                options: CVButtonOptions {
                    height: 40; color: CorvaneTheme.primary; borderRadius: 20; paddingLeft: 20; paddingRight: 20
                    textStyle: CorvaneTheme.override(CorvaneTheme.titleSmall, { color: "white" })
                }
                action: function () { if (panel.host) panel.host.copy(); panel.close(); }
            }
        }
    }
    onClosed: if (host) host.finish()
}
)";

// What the panel calls back: its Copy button and its closing.
class PanelHost : public QObject
{
    Q_OBJECT
public:
    PanelHost(Clipboard *clipboard, QString text) : m_clipboard(clipboard), m_text(std::move(text)) {}
    Q_INVOKABLE void copy()
    {
        // With no clipboard nothing is copied, but the panel still closes, since the button's
        // action calls close() separately.
        if (m_clipboard)
            m_clipboard->setText(m_text);
    }
    // Reached from the panel's onClosed and from its destruction, so it can run more than once;
    // the wait in share() ends at the first signal.
    Q_INVOKABLE void finish() { emit done(); }
signals:
    void done();

private:
    Clipboard *m_clipboard;
    QString m_text;
};
} // namespace

ShareSheet *ShareSheet::current()
{
    return g_sheet;
}

void ShareSheet::install(ShareSheet *sheet)
{
    g_sheet = sheet;
}

QCoro::Task<> PanelShareSheet::share(QString text, std::optional<QRectF> origin)
{
    // The panel is centred in the window; a system sheet would anchor at `origin`.
    Q_UNUSED(origin);
    QWindow *window = applicationWindow(m_engine);
    // Read as a property because QWindow itself has no content item; a window without one ends in
    // the same error as no window at all.
    QObject *content = window ? window->property("contentItem").value<QObject *>() : nullptr;
    if (!content)
        throw ShareError("No application window to show the share panel in");
    QQmlComponent component(m_engine);
    // The QML comes from memory; the URL serves as its base address and names it in error
    // messages.
    component.setData(QByteArray(kPanelQml), QUrl(QStringLiteral("qrc:/pelko/SharePanel.qml")));
    // Lives in the coroutine frame, so it stays valid across the wait. The panel is deleted later
    // than the host, which is why the QML tests host before calling it.
    PanelHost host(m_clipboard, text);
    std::unique_ptr<QObject, void (*)(QObject *)> panel(
        component.createWithInitialProperties({{QStringLiteral("shareText"), text},
                                               {QStringLiteral("host"), QVariant::fromValue<QObject *>(&host)},
                                               {QStringLiteral("windowContent"), QVariant::fromValue(content)}}),
        [](QObject *o) {
            // Deferred because the wait can end inside the panel's own closed handler, where
            // deleting it directly would pull the object out from under running QML.
            if (o)
                o->deleteLater();
        });
    if (!panel)
        throw ShareError("The share panel cannot be created: " + component.errorString().trimmed().toStdString());
    // The unique_ptr owns the panel, so the QML garbage collector must not delete it as well.
    QQmlEngine::setObjectOwnership(panel.get(), QQmlEngine::CppOwnership);
    // A window that goes away takes the panel with it; the caller must not wait forever.
    QObject::connect(panel.get(), &QObject::destroyed, &host, &PanelHost::finish);
    QMetaObject::invokeMethod(panel.get(), "open");
    // A panel that never became visible would never emit closed, and the wait below would not end.
    if (!panel->property("visible").toBool())
        throw ShareError("The share panel was not shown");
    // Points at the panel only while share() waits, and is cleared before the panel is released.
    m_open = panel.get();
    co_await qCoro(&host, &PanelHost::done);
    m_open = nullptr;
}

} // namespace pelko::platform

#include "share_sheet.moc"
