#include "corvane/toast/toast_overlay_model.h"

#include "corvane/theme/corvane_theme.h"
#include "corvane/timer/corvane_clock.h"
#include "corvane/util/corvane_util.h"

#include <algorithm>
#include <functional>

#include <QDebug>
#include <QJSEngine>
#include <QQuickItem>
#include <QQuickWindow>

ToastOverlayModel *ToastOverlayModel::instance()
{
    static ToastOverlayModel *service = [] {
        auto *s = new ToastOverlayModel;
        QJSEngine::setObjectOwnership(s, QJSEngine::CppOwnership);
        return s;
    }();
    return service;
}

namespace {
// Whether two toasts read and look alike: the same words, colour, buttons and mark.
bool alike(const AlertToast &a, const AlertToast &b)
{
    return a.title == b.title && a.description == b.description && a.color == b.color && a.showCopy == b.showCopy
           && a.showViewDetails == b.showViewDetails && a.showErrorIcon == b.showErrorIcon
           && a.showSuccessIcon == b.showSuccessIcon;
}
} // namespace

int ToastOverlayModel::add(Kind kind, AlertToast alert, const QString &notice, int seconds)
{
    // A toast like one on screen is not stacked under it: the one shown takes the new one's
    // actions and starts its time again.
    if (kind == Alert || kind == Loading) {
        for (Item &item : m_items) {
            if (item.kind != kind || !alike(item.alert, alert))
                continue;
            item.alert = std::move(alert);
            ++item.shownTimes;
            closeAfter(item.id, seconds);
            return item.id;
        }
    }
    const int id = m_nextId++;
    beginInsertRows({}, int(m_items.size()), int(m_items.size()));
    m_items.append(Item{id, kind, std::move(alert), notice});
    endInsertRows();
    emit countChanged();
    closeAfter(id, seconds);
    emit shown(id);
    return id;
}

void ToastOverlayModel::closeAfter(int id, int seconds)
{
    const int row = indexOf(id);
    if (seconds <= 0 || row < 0)
        return;
    const int shownTimes = m_items[row].shownTimes;
    CorvaneClock::instance()->singleShot(seconds * 1000, this, [this, id, shownTimes] {
        const int at = indexOf(id);
        if (at >= 0 && m_items[at].shownTimes == shownTimes)
            dismiss(id);
    });
}

int ToastOverlayModel::showCustomToast(AlertToast toast, int seconds)
{
    return add(Alert, std::move(toast), QString(), seconds);
}

int ToastOverlayModel::showLoadingToast()
{
    return add(Loading, AlertToast{}, QString(), 5);
}

int ToastOverlayModel::showNotice(const QString &notice)
{
    return add(Notice, AlertToast{}, notice, 0);
}

int ToastOverlayModel::showMessage(const QString &text)
{
    for (int row = int(m_items.size()) - 1; row >= 0; --row)
        if (m_items[row].kind == Message)
            dismiss(m_items[row].id);
    AlertToast message;
    message.title = text;
    return add(Message, std::move(message), QString(), 4);
}

void ToastOverlayModel::dismiss(int id)
{
    const int row = indexOf(id);
    if (row < 0)
        return;
    beginRemoveRows({}, row, row);
    m_items.removeAt(row);
    endRemoveRows();
    emit countChanged();
}

void ToastOverlayModel::clear()
{
    if (m_items.isEmpty())
        return;
    beginResetModel();
    m_items.clear();
    endResetModel();
    emit countChanged();
}

void ToastOverlayModel::setBottomBar(QObject *bar, qreal height)
{
    if (!bar)
        return;
    const qreal before = bottomBarHeight();
    if (height > 0) {
        if (!m_bottomBars.contains(bar))
            connect(bar, &QObject::destroyed, this, [this, bar] { setBottomBar(bar, 0); });
        m_bottomBars.insert(bar, height);
    } else if (m_bottomBars.remove(bar)) {
        disconnect(bar, nullptr, this, nullptr);
    }
    if (bottomBarHeight() != before)
        emit bottomBarHeightChanged();
}

qreal ToastOverlayModel::bottomBarHeight() const
{
    qreal h = 0;
    for (qreal v : m_bottomBars)
        h = std::max(h, v);
    return h;
}

void ToastOverlayModel::markTitle(QQuickItem *item, bool title)
{
    m_titles.removeAll(item);
    if (item && title)
        m_titles.append(item);
}

void ToastOverlayModel::markNext(QQuickItem *item, bool next)
{
    m_nextControls.removeAll(item);
    if (item && next)
        m_nextControls.append(item);
}

namespace {

// Where `shown` is on screen in `overlay`'s coordinates; empty when it is not: hidden, of no size,
// faded out (a page leaving, or not yet shown), or cut away by a clipping ancestor.
QRectF onScreen(QQuickItem *shown, QQuickItem *overlay)
{
    if (shown->window() != overlay->window() || !shown->isVisible() || shown->width() <= 0 || shown->height() <= 0)
        return {};
    QRectF rect = shown->mapRectToItem(overlay, shown->boundingRect());
    qreal opacity = 1;
    for (QQuickItem *item = shown; item && !rect.isEmpty(); item = item->parentItem()) {
        opacity *= item->opacity();
        if (item != shown && item->clip())
            rect &= item->mapRectToItem(overlay, item->boundingRect());
    }
    return opacity > 0.05 ? rect : QRectF();
}

// The marked items' rectangles on screen (the list forgets those that are gone).
QList<QRectF> rectsOnScreen(QList<QPointer<QQuickItem>> &items, QQuickItem *overlay)
{
    QList<QRectF> rects;
    if (!overlay)
        return rects;
    items.removeAll(nullptr);
    for (const QPointer<QQuickItem> &item : std::as_const(items))
        if (const QRectF rect = onScreen(item, overlay); !rect.isEmpty())
            rects.append(rect);
    return rects;
}

} // namespace

QList<QRectF> ToastOverlayModel::titleRects(QQuickItem *overlay) const
{
    return rectsOnScreen(m_titles, overlay);
}

QList<QRectF> ToastOverlayModel::nextRects(QQuickItem *overlay) const
{
    // A control that declares `toastKeepOutNamed` (a word, as "amount" on the fields a refusal's
    // "Try another amount" sends the user back to) is pressed next only after a toast that names
    // it: it counts while one on screen does.
    const auto named = [this](const QString &word) {
        return std::any_of(m_items.cbegin(), m_items.cend(), [&word](const Item &item) {
            return item.alert.title.contains(word, Qt::CaseInsensitive)
                   || item.alert.description.value_or(QString()).contains(word, Qt::CaseInsensitive)
                   || item.notice.contains(word, Qt::CaseInsensitive);
        });
    };
    m_nextControls.removeAll(nullptr);
    QList<QPointer<QQuickItem>> counted;
    for (const QPointer<QQuickItem> &item : std::as_const(m_nextControls)) {
        const QString word = item->property("toastKeepOutNamed").toString();
        if (word.isEmpty() || named(word))
            counted.append(item);
    }
    return rectsOnScreen(counted, overlay);
}

QRectF ToastOverlayModel::typingRect(QQuickItem *overlay)
{
    QQuickItem *field = overlay && overlay->window() ? overlay->window()->activeFocusItem() : nullptr;
    if (!field || !(field->inherits("QQuickTextInput") || field->inherits("QQuickTextEdit")))
        return {};
    return onScreen(field, overlay);
}

qreal ToastOverlayModel::clearTop(QQuickItem *overlay, qreal x, qreal width, qreal height, qreal top, qreal bottom,
                                  const QVariant &avoid) const
{
    // What must stay in sight, and besides it the card, which a toast leaves clear where it can.
    QList<QRectF> kept = titleRects(overlay) + nextRects(overlay);
    if (const QRectF typing = typingRect(overlay); !typing.isEmpty())
        kept.append(typing);
    QList<QRectF> all = kept;
    if (const QRectF card = avoid.toRectF(); avoid.isValid() && !card.isEmpty())
        all.append(card);
    const auto clearOf = [&](const QList<QRectF> &obstacles, qreal y) {
        const QRectF column(x, y, width, height);
        return y >= top && y + height <= bottom
               && std::none_of(obstacles.cbegin(), obstacles.cend(), [&](const QRectF &o) { return o.intersects(column); });
    };
    // The highest place clear of all of it: the top, or just below one of them.
    QList<qreal> below{top};
    for (const QRectF &o : std::as_const(all))
        below.append(o.bottom() + 8);
    std::sort(below.begin(), below.end());
    for (const qreal y : std::as_const(below))
        if (clearOf(all, y))
            return y;
    // Else over the card, as low as leaves the rest in sight: the bottom, or just above or below
    // one of them.
    QList<qreal> over{bottom - height};
    for (const QRectF &o : std::as_const(kept))
        over << o.top() - 8 - height << o.bottom() + 8;
    std::sort(over.begin(), over.end(), std::greater<>());
    for (const qreal y : std::as_const(over))
        if (clearOf(kept, y))
            return y;
    return -1;
}

void ToastKeepOut::setTitle(bool title)
{
    if (title == m_title)
        return;
    m_title = title;
    ToastOverlayModel::instance()->markTitle(qobject_cast<QQuickItem *>(parent()), title);
    emit titleChanged();
}

void ToastKeepOut::setNext(bool next)
{
    if (next == m_next)
        return;
    m_next = next;
    ToastOverlayModel::instance()->markNext(qobject_cast<QQuickItem *>(parent()), next);
    emit nextChanged();
}

int ToastOverlayModel::indexOf(int id) const
{
    for (int i = 0; i < m_items.size(); ++i)
        if (m_items[i].id == id)
            return i;
    return -1;
}

const AlertToast *ToastOverlayModel::alertAt(int row) const
{
    if (row < 0 || row >= m_items.size())
        return nullptr;
    return &m_items[row].alert;
}

namespace {
ToastAction fromJs(const QVariant &v)
{
    const QJSValue fn = v.value<QJSValue>();
    if (!fn.isCallable())
        return {};
    return [fn]() -> QCoro::Task<void> {
        QJSValue r = QJSValue(fn).call();
        if (r.isError())
            qWarning().noquote() << "toast action:" << r.toString();
        co_return;
    };
}
} // namespace

int ToastOverlayModel::showAlert(const QVariantMap &o)
{
    AlertToast t;
    t.title = o.value(QStringLiteral("title")).toString();
    if (o.contains(QStringLiteral("description")) && !o.value(QStringLiteral("description")).isNull())
        t.description = o.value(QStringLiteral("description")).toString();
    t.color = o.value(QStringLiteral("color")).value<QColor>();
    t.showCopy = o.value(QStringLiteral("showCopy")).toBool();
    t.copyAction = fromJs(o.value(QStringLiteral("copyAction")));
    t.shareAction = fromJs(o.value(QStringLiteral("shareAction")));
    t.showViewDetails = o.value(QStringLiteral("showViewDetails")).toBool();
    t.viewDetailsAction = fromJs(o.value(QStringLiteral("viewDetailsAction")));
    t.showErrorIcon = o.value(QStringLiteral("showErrorIcon")).toBool();
    t.showSuccessIcon = o.value(QStringLiteral("showSuccessIcon")).toBool();
    const int seconds = o.value(QStringLiteral("seconds"), 5).toInt();
    return showCustomToast(std::move(t), seconds);
}

QCoro::Task<void> ToastOverlayModel::runAction(const ToastAction *source)
{
    // Copied before the first suspension: the toast may close while the action runs.
    const ToastAction action = source ? *source : ToastAction{};
    if (!action)
        co_return;
    try {
        co_await action();
    } catch (const std::exception &e) {
        qWarning().noquote() << "toast action failed:" << e.what();
    } catch (...) {
        qWarning().noquote() << "toast action failed";
    }
}

QCoro::QmlTask ToastOverlayModel::runCopy(int id)
{
    const int row = indexOf(id);
    return runAction(row >= 0 ? &m_items[row].alert.copyAction : nullptr);
}

QCoro::QmlTask ToastOverlayModel::runViewDetails(int id)
{
    const int row = indexOf(id);
    return runAction(row >= 0 ? &m_items[row].alert.viewDetailsAction : nullptr);
}

int ToastOverlayModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_items.size());
}

QVariant ToastOverlayModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_items.size())
        return {};
    const Item &it = m_items[index.row()];
    switch (role) {
    case IdRole: return it.id;
    case KindRole: return int(it.kind);
    case TitleRole: return it.alert.title.isEmpty() ? QStringLiteral("Title") : it.alert.title;
    case DescriptionRole: return it.alert.description.value_or(QStringLiteral("Description"));
    case HasDescriptionRole: return !it.alert.description || !it.alert.description->isEmpty();
    case ColorRole: return it.alert.color;
    case ShowCopyRole: return it.alert.showCopy;
    case ShowViewDetailsRole: return it.alert.showViewDetails;
    case ShowErrorIconRole: return it.alert.showErrorIcon && !it.alert.showSuccessIcon;
    case ShowSuccessIconRole: return it.alert.showSuccessIcon;
    case NoticeRole: return it.notice;
    }
    return {};
}

QHash<int, QByteArray> ToastOverlayModel::roleNames() const
{
    return {{IdRole, "toastId"},
            {KindRole, "kind"},
            {TitleRole, "title"},
            {DescriptionRole, "description"},
            {HasDescriptionRole, "hasDescription"},
            {ColorRole, "titleColor"},
            {ShowCopyRole, "showCopy"},
            {ShowViewDetailsRole, "showViewDetails"},
            {ShowErrorIconRole, "showErrorIcon"},
            {ShowSuccessIconRole, "showSuccessIcon"},
            {NoticeRole, "notice"}};
}

int showErrorToast(const QString &title, const QString &text, int seconds)
{
    AlertToast t;
    t.title = title;
    t.description = text;
    t.color = CorvaneTheme::instance()->error();
    t.showErrorIcon = true;
    return ToastOverlayModel::instance()->showCustomToast(std::move(t), seconds);
}

int showErrorToast(const QString &text)
{
    return showErrorToast(QStringLiteral("Error"), text);
}

void AlertToast::offerTransaction(const QString &hash, const QString &link, std::function<void(const QString &)> copy)
{
    showCopy = true;
    copyAction = [hash, copy = std::move(copy)]() -> QCoro::Task<> {
        copy(hash);
        co_return;
    };
    // A link that leads nowhere is not offered.
    showViewDetails = !link.isEmpty();
    if (!showViewDetails)
        return;
    viewDetailsAction = [link]() -> QCoro::Task<> {
        const QString failure = corvane::launchURL(link);
        if (!failure.isEmpty())
            qWarning().noquote() << failure;
        co_return;
    };
}
