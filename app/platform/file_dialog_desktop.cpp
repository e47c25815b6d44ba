#include "file_dialog_desktop.h"

#include "corvane/async/async_result.h"
#include "managers/app_helpers.h"

#include <QCoreApplication>
#include <QCoro/QCoroTimer>
#include <QDir>
#include <QEvent>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QPointer>
#include <QRegularExpression>
#include <QUrl>
#include <QWindow>

#include <private/qguiapplication_p.h>
#include <qpa/qplatformdialoghelper.h>
#include <qpa/qplatformtheme.h>

#include <xcb/xcb.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <memory>

#include <sys/stat.h>

namespace pelko::platform {

bool desktopFileDialogAvailable()
{
    if (QCoreApplication::testAttribute(Qt::AA_DontUseNativeDialogs))
        return false;
    const QPlatformTheme *theme = QGuiApplicationPrivate::platformTheme();
    return theme && theme->usePlatformNativeDialog(QPlatformTheme::FileDialog);
}

ApplicationInputBlock::ApplicationInputBlock()
{
    QCoreApplication::instance()->installEventFilter(this);
    // The user's work in the chooser never reaches the application: it must not be taken for idleness.
    idleDetector()->hold();
}

ApplicationInputBlock::~ApplicationInputBlock()
{
    if (QCoreApplication *app = QCoreApplication::instance())
        app->removeEventFilter(this);
    idleDetector()->release();
}

bool ApplicationInputBlock::eventFilter(QObject *watched, QEvent *event)
{
    if (!watched->isWindowType())
        return false;
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove:
    case QEvent::Wheel:
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
    case QEvent::TabletPress:
    case QEvent::TabletMove:
    case QEvent::TabletRelease:
    case QEvent::NativeGesture:
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::ShortcutOverride:
    case QEvent::InputMethod:
    case QEvent::ContextMenu:
    case QEvent::DragEnter:
    case QEvent::DragMove:
    case QEvent::Drop:
        return true;
    default:
        return false;
    }
}

std::optional<QRect> fitInside(QSize size, QSize minimum, const QRect &room)
{
    if (minimum.width() > room.width() || minimum.height() > room.height())
        return std::nullopt;
    const QSize fitted = size.boundedTo(room.size()).expandedTo(minimum);
    return QRect(room.x() + (room.width() - fitted.width()) / 2, room.y() + (room.height() - fitted.height()) / 2,
                 fitted.width(), fitted.height());
}

namespace {

struct XcbFree
{
    void operator()(void *p) const { std::free(p); }
};
template<typename T>
using XcbReply = std::unique_ptr<T, XcbFree>;

// A top-level window the X server shows as transient for another (a dialog of another toolkit
// opened over it).
struct TransientWindow
{
    xcb_window_t id = 0;
    QRect area;    // on the screen
    QSize minimum; // the smallest size its toolkit allows (its size hints); empty when it names none
};

// Whether `window` names `parent` as the window it is transient for.
bool transientFor(xcb_connection_t *c, xcb_window_t window, xcb_window_t parent)
{
    XcbReply<xcb_get_property_reply_t> property(xcb_get_property_reply(
        c, xcb_get_property(c, 0, window, XCB_ATOM_WM_TRANSIENT_FOR, XCB_ATOM_WINDOW, 0, 1), nullptr));
    return property && property->type == XCB_ATOM_WINDOW && xcb_get_property_value_length(property.get()) == 4
           && *static_cast<const xcb_window_t *>(xcb_get_property_value(property.get())) == parent;
}

// The smallest size in the window's size hints (WM_NORMAL_HINTS: flags, then four fields, then
// the minimum width and height); empty when it names none.
QSize minimumSize(xcb_connection_t *c, xcb_window_t window)
{
    constexpr uint32_t kMinimumSize = 1u << 4;
    XcbReply<xcb_get_property_reply_t> hints(xcb_get_property_reply(
        c, xcb_get_property(c, 0, window, XCB_ATOM_WM_NORMAL_HINTS, XCB_ATOM_WM_SIZE_HINTS, 0, 18), nullptr));
    if (!hints || xcb_get_property_value_length(hints.get()) < 7 * 4)
        return {};
    const auto *fields = static_cast<const uint32_t *>(xcb_get_property_value(hints.get()));
    if (!(fields[0] & kMinimumSize))
        return {};
    return QSize(int(std::min<uint32_t>(fields[5], 1u << 16)), int(std::min<uint32_t>(fields[6], 1u << 16)));
}

// The window's area on the screen, in the X server's pixels.
std::optional<QRect> areaOnScreen(xcb_connection_t *c, xcb_window_t id)
{
    XcbReply<xcb_get_geometry_reply_t> geometry(xcb_get_geometry_reply(c, xcb_get_geometry(c, id), nullptr));
    if (!geometry)
        return std::nullopt;
    XcbReply<xcb_translate_coordinates_reply_t> origin(
        xcb_translate_coordinates_reply(c, xcb_translate_coordinates(c, id, geometry->root, 0, 0), nullptr));
    if (!origin)
        return std::nullopt;
    return QRect(origin->dst_x, origin->dst_y, geometry->width, geometry->height);
}

// The window as the X server shows it; nullopt when it is not shown.
std::optional<TransientWindow> shownWindow(xcb_connection_t *c, xcb_window_t id)
{
    XcbReply<xcb_get_window_attributes_reply_t> attributes(
        xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, id), nullptr));
    if (!attributes || attributes->map_state != XCB_MAP_STATE_VIEWABLE)
        return std::nullopt;
    const std::optional<QRect> area = areaOnScreen(c, id);
    if (!area)
        return std::nullopt;
    return TransientWindow{id, *area, minimumSize(c, id)};
}

// The shown window below `under` (at most `depth` levels: a window manager puts each top-level
// window into a frame of its own) that is transient for `parent`.
std::optional<TransientWindow> findTransient(xcb_connection_t *c, xcb_window_t under, xcb_window_t parent, int depth)
{
    XcbReply<xcb_query_tree_reply_t> tree(xcb_query_tree_reply(c, xcb_query_tree(c, under), nullptr));
    if (!tree)
        return std::nullopt;
    const xcb_window_t *children = xcb_query_tree_children(tree.get());
    for (int i = xcb_query_tree_children_length(tree.get()) - 1; i >= 0; --i) {
        const xcb_window_t child = children[i];
        if (child == parent)
            continue;
        if (transientFor(c, child, parent)) {
            if (auto shown = shownWindow(c, child))
                return shown;
            continue;
        }
        if (depth > 1)
            if (auto found = findTransient(c, child, parent, depth - 1))
                return found;
    }
    return std::nullopt;
}

xcb_connection_t *x11Connection()
{
    auto *x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    return x11 ? x11->connection() : nullptr;
}

// The window shown over `parent`, searched from the screen's root.
std::optional<TransientWindow> shownOver(xcb_connection_t *c, xcb_window_t parent)
{
    XcbReply<xcb_get_geometry_reply_t> geometry(xcb_get_geometry_reply(c, xcb_get_geometry(c, parent), nullptr));
    if (!geometry)
        return std::nullopt;
    return findTransient(c, geometry->root, parent, 2);
}

// While the chooser is open, its window is kept inside the application's: as it comes, GTK's is
// 1,124 x 822 pixels, off a smaller screen with its buttons, and GTK asks for that size again as
// its content changes. Nothing is done where the X server cannot be asked (another platform).
QCoro::Task<> keepInside(QPointer<QWindow> window, QPointer<QObject> chooser, corvane::async::AsyncResult<bool> answered)
{
    using namespace std::chrono_literals;
    xcb_window_t found = 0; // once seen, only that window is asked about
    while (!answered.isDone() && chooser && window && window->handle()) {
        xcb_connection_t *c = x11Connection();
        if (!c)
            co_return;
        const auto parent = xcb_window_t(window->winId());
        std::optional<TransientWindow> shown = found ? shownWindow(c, found) : shownOver(c, parent);
        found = shown ? shown->id : 0;
        const std::optional<QRect> room = areaOnScreen(c, parent);
        if (shown && room && !room->contains(shown->area)) {
            const std::optional<QRect> place = fitInside(shown->area.size(), shown->minimum, *room);
            if (!place)
                throw ChooserDoesNotFit(QStringLiteral("The desktop's chooser (at least %1 x %2) does not fit in the window (%3 x %4)")
                                            .arg(shown->minimum.width())
                                            .arg(shown->minimum.height())
                                            .arg(room->width())
                                            .arg(room->height())
                                            .toStdString());
            const uint32_t values[] = {uint32_t(place->x()), uint32_t(place->y()), uint32_t(place->width()), uint32_t(place->height())};
            xcb_configure_window(c, shown->id,
                                 XCB_CONFIG_WINDOW_X | XCB_CONFIG_WINDOW_Y | XCB_CONFIG_WINDOW_WIDTH | XCB_CONFIG_WINDOW_HEIGHT, values);
            xcb_flush(c);
        }
        co_await QCoro::sleepFor(100ms);
    }
}

} // namespace

QCoro::Task<std::optional<DesktopChoice>> runDesktopFileDialog(QWindow *parent, FileDialogModel::Options options)
{
    const QPlatformTheme *theme = QGuiApplicationPrivate::platformTheme();
    std::unique_ptr<QPlatformDialogHelper, void (*)(QPlatformDialogHelper *)> helper(
        theme ? theme->createPlatformDialogHelper(QPlatformTheme::FileDialog) : nullptr,
        [](QPlatformDialogHelper *h) {
            if (h) {
                h->hide();
                h->deleteLater();
            }
        });
    QPointer<QPlatformFileDialogHelper> chooser = qobject_cast<QPlatformFileDialogHelper *>(helper.get());
    if (!chooser)
        throw FileDialogError("The desktop offers no file chooser");

    auto opts = QFileDialogOptions::create();
    opts->setWindowTitle(options.title);
    opts->setAcceptMode(options.save ? QFileDialogOptions::AcceptSave : QFileDialogOptions::AcceptOpen);
    opts->setFileMode(options.save ? QFileDialogOptions::AnyFile : QFileDialogOptions::ExistingFile);
    opts->setNameFilters(options.nameFilters);
    if (!options.nameFilters.isEmpty())
        opts->setInitiallySelectedNameFilter(options.nameFilters.first());
    const QString folder = QFileInfo(options.folder).isDir() ? options.folder : FileDialogModel::startFolder();
    opts->setInitialDirectory(QUrl::fromLocalFile(folder));
    if (options.save && !options.fileName.isEmpty())
        opts->setInitiallySelectedFiles({QUrl::fromLocalFile(QDir(folder).filePath(options.fileName))});
    chooser->setOptions(opts);

    corvane::async::AsyncResult<bool> answered;
    QObject::connect(chooser, &QPlatformDialogHelper::accept, chooser, [answered]() mutable { answered.setValue(true); });
    QObject::connect(chooser, &QPlatformDialogHelper::reject, chooser, [answered]() mutable { answered.setValue(false); });
    // A chooser that goes away unanswered is left.
    QObject::connect(chooser, &QObject::destroyed, [answered]() mutable { answered.setValue(false); });
    const QPointer<QWindow> window(parent);
    ApplicationInputBlock block;
    if (!chooser->show(Qt::Dialog, Qt::ApplicationModal, parent))
        throw FileDialogError("The desktop's file chooser was not shown");
    co_await keepInside(window, chooser.data(), answered);
    const bool accepted = co_await answered;
    if (!accepted || !chooser)
        co_return std::nullopt;
    const QList<QUrl> chosen = chooser->selectedFiles();
    if (chosen.isEmpty() || !chosen.first().isLocalFile())
        co_return std::nullopt;
    const QString path = chosen.first().toLocalFile();
    // The chooser hands names over as UTF-8 text: one that is not valid UTF-8 arrives with
    // replacement characters and would lead to another file, or to none.
    if (path.contains(QChar::ReplacementCharacter))
        throw FileDialogError("The desktop's chooser named a file whose name is not valid UTF-8");
    DesktopChoice choice{QFile::encodeName(path), false};
    if (!options.save)
        co_return choice;
    // A name saved without an extension takes the one of the filter in force, as the application's
    // own dialog does; the chooser asked about the name typed, not about that one.
    bool named = true;
    if (QFileInfo(path).suffix().isEmpty()) {
        static const QRegularExpression single(QStringLiteral("\\(\\*(\\.[^ )*]+)\\)"));
        const auto match = single.match(chooser->selectedNameFilter());
        if (match.hasMatch()) {
            choice.path += QFile::encodeName(match.captured(1));
            named = false;
        }
    }
    // The chooser asks before naming a file that is there, as it finds it through links; a link to
    // nowhere, and anything at the extended name, it never saw.
    struct stat st;
    const bool entry = ::lstat(choice.path.constData(), &st) == 0;
    const bool asked = named && ::stat(choice.path.constData(), &st) == 0;
    choice.unasked = entry && !asked;
    co_return choice;
}

} // namespace pelko::platform
