/*
 * Keeps the navigation stack as a list model whose row 0 is the root entry, with pages, dialogs
 * and sheets above it. Opening one builds an entry, and appendEntry gives it an id and inserts its
 * row. Closing one goes through leave, which marks the row, finishes the pending result and has a
 * timer remove the row later, so lookups of the top entry, address and depth must skip leaving
 * rows. Page parameters travel as encoded text that CVParameters decodes for QML; in-memory ones
 * stay out of both the address and the decoded values.
 */
#include "corvane/nav/router.h"

#include "corvane/nav/route_codec.h"
#include "corvane/shell/user_input.h"
#include "corvane/timer/corvane_clock.h"

#include <QDebug>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJSEngine>
#include <QQuickItem>
#include <QUrlQuery>

#include <QCoro/QCoroSignal>

// The first result stands and later calls do nothing. The flag and the value are stored before the
// signal, so a listener can read the result and a nested finish returns at once.
void CVPending::finish(std::optional<QVariant> value)
{
    if (m_finished)
        return;
    m_finished = true;
    m_hasValue = value.has_value();
    m_value = value.value_or(QVariant());
    emit finished();
}

// Runs the callback exactly once: immediately if the result is already there, otherwise when it
// arrives. Without a value the callback is called with no argument, so QML sees undefined.
void CVPending::then(const QJSValue &callback)
{
    if (!callback.isCallable())
        return;
    auto call = [this, callback] {
        QJSValue fn = callback;
        QJSValueList args;
        if (m_hasValue) {
            if (QJSEngine *engine = qjsEngine(this))
                args << engine->toScriptValue(m_value);
        }
        QJSValue r = fn.call(args);
        if (r.isError())
            qWarning().noquote() << "result callback:" << r.toString();
    };
    if (m_finished)
        call();
    else
        connect(this, &CVPending::finished, this, call, Qt::SingleShotConnection);
}

// Takes a raw pointer but guards it at once, because the object may be deleted while the coroutine
// is suspended. A null or deleted pending gives no value, just like one that finished without a
// result.
QCoro::Task<std::optional<QVariant>> CVPending::wait(CVPending *raw)
{
    QPointer<CVPending> pending(raw);
    if (!pending)
        co_return std::nullopt;
    if (!pending->isFinished())
        co_await qCoro(pending.data(), &CVPending::finished);
    // Checked again after the wait: resuming does not prove that the object still exists.
    if (!pending)
        co_return std::nullopt;
    co_return pending->result();
}

CVParameters::CVParameters(QList<std::pair<QString, QString>> query, QVariantMap extra, QObject *parent)
    : QObject(parent), m_query(std::move(query)), m_extra(std::move(extra))
{
}

// In-memory values take precedence over the query. No value comes back when the name is missing or
// its text does not decode for the kind.
std::optional<QVariant> CVParameters::getParam(const QString &name, RouteParamKind kind,
                                               const QString &typeName) const
{
    if (m_extra.contains(name)) {
        const QVariant v = m_extra.value(name);
        // Only text needs decoding; a value of another type is already in its final form and is
        // returned unchanged. The string "5" asked for as Int therefore becomes the number 5.
        if (v.typeId() == QMetaType::QString)
            return routecodec::decode(v.toString(), kind, typeName);
        return v;
    }
    std::optional<QString> text;
    for (const auto &[k, v] : m_query)
        if (k == name)
            text = v; // a repeated name: the later value wins
    if (!text)
        return std::nullopt;
    return routecodec::decode(*text, kind, typeName);
}

// Gives an invalid variant for a name that decodeFor left out: absent, undecodable or in-memory
// only.
QVariant CVParameters::param(const QString &name) const
{
    return m_decoded.value(name);
}

// Rebuilds the values that QML can read. It has to run after construction, as the constructor only
// stores the raw texts.
void CVParameters::decodeFor(const CVRoute &route)
{
    m_decoded.clear();
    for (const CVRouteParam &p : route.params) {
        if (p.inMemoryOnly)
            continue; // secrets stay on the C++ side, away from QML
        auto v = getParam(p.name, p.kind, p.typeName);
        if (!v)
            continue;
        // QML sees a record as its stored map.
        if (p.kind == RouteParamKind::DataStruct) {
            // Encoding the decoded record again gives the JSON of a valid record, which is then
            // parsed into the map.
            const QString text = routecodec::encode(*v, p.kind, p.typeName);
            v = QJsonDocument::fromJson(text.toUtf8()).object().toVariantMap();
        }
        m_decoded.insert(p.name, *v);
    }
}

std::optional<QString> CVParameters::takeSecret(const QString &name)
{
    if (!m_extra.contains(name))
        return std::nullopt;
    // take removes the value, so a second call for the same name finds nothing.
    QString v = m_extra.take(name).toString();
    return v;
}

AppStateNotifier *AppStateNotifier::instance()
{
    static AppStateNotifier *n = [] {
        auto *o = new AppStateNotifier;
        // A parentless object that reaches QML could otherwise be claimed and deleted by the
        // JavaScript engine.
        QJSEngine::setObjectOwnership(o, QJSEngine::CppOwnership);
        return o;
    }();
    return n;
}

void AppStateNotifier::stopShowingSplashImage()
{
    if (!m_showSplashImage)
        return;
    m_showSplashImage = false;
    emit changed();
}

// Keeps the order and any repeated names, and drops only entries without a value, so such a
// parameter is absent from the address instead of present and empty.
RouteParams withoutNulls(const RouteParams &params)
{
    RouteParams out;
    for (const auto &[k, v] : params)
        if (v.isValid() && !v.isNull())
            out.emplace_back(k, v);
    return out;
}

CVRouter::CVRouter(QObject *parent) : QAbstractListModel(parent)
{
    reset();
}

CVRouter *CVRouter::instance()
{
    static CVRouter *r = [] {
        auto *o = new CVRouter;
        QJSEngine::setObjectOwnership(o, QJSEngine::CppOwnership);
        return o;
    }();
    return r;
}

// Drops every entry at once, without the leaving phase, and starts over with a lone root. Results
// still awaited finish without a value, so no waiter is left hanging.
void CVRouter::reset()
{
    beginResetModel();
    for (Entry &e : m_entries) {
        if (e.pending)
            e.pending->finish(std::nullopt);
        if (e.parameters)
            e.parameters->deleteLater();
    }
    m_entries.clear();
    Entry root;
    // Ids go on counting across resets. A removal timer started before the reset therefore finds
    // no entry with its id and does nothing.
    root.id = m_nextId++;
    root.kind = Root;
    root.routeName = QStringLiteral("_initialize");
    root.address = QStringLiteral("/");
    m_entries.append(root);
    endResetModel();
    emit stackChanged();
}

QString CVRouter::encodeValue(const QVariant &value, RouteParamKind kind, const QString &typeName)
{
    return routecodec::encode(value, kind, typeName);
}

// With declared parameters a and b, path "send" and the values b="x y", a=1, x=2, the result is
// "/send?a=1&b=x%20y&x=2".
QString CVRouter::addressFor(const CVRoute &route, const RouteParams &params)
{
    QUrlQuery query;
    // The query follows the route's declared parameter order; undeclared names are appended.
    const RouteParams present = withoutNulls(params);
    QList<std::pair<QString, QString>> items;
    // Searches in-memory parameters too. The first loop skips them and the second sees them as
    // declared, so they never reach the address.
    auto kindOf = [&](const QString &name) -> const CVRouteParam * {
        for (const CVRouteParam &p : route.params)
            if (p.name == name)
                return &p;
        return nullptr;
    };
    for (const CVRouteParam &p : route.params) {
        if (p.inMemoryOnly)
            continue;
        for (const auto &[k, v] : present)
            if (k == p.name)
                items.append({k, encodeValue(v, p.kind, p.typeName)});
    }
    for (const auto &[k, v] : present)
        if (!kindOf(k))
            items.append({k, encodeValue(v, RouteParamKind::String)});
    QString address = QLatin1Char('/') + route.path;
    if (!items.isEmpty()) {
        QStringList parts;
        // Names and values are encoded separately, so an & or = inside a value cannot split the
        // query.
        for (const auto &[k, v] : items)
            parts << QString::fromUtf8(QUrl::toPercentEncoding(k)) + QLatin1Char('=')
                    + QString::fromUtf8(QUrl::toPercentEncoding(v));
        address += QLatin1Char('?') + parts.join(QLatin1Char('&'));
    }
    return address;
}

// Builds the entry without inserting it; id and pending result are still unset and come from the
// caller or appendEntry.
CVRouter::Entry CVRouter::makePage(const CVRoute &route, const RouteParams &params)
{
    Entry e;
    e.kind = Page;
    e.routeName = route.name;
    e.address = addressFor(route, params);
    e.source = route.page;
    QList<std::pair<QString, QString>> query;
    QVariantMap extra;
    for (const auto &[k, v] : withoutNulls(params)) {
        const CVRouteParam *decl = nullptr;
        for (const CVRouteParam &p : route.params)
            if (p.name == k)
                decl = &p;
        // In-memory values keep their type and go into the extra map. The others are stored as
        // text, the same form in which an address delivers them.
        if (decl && decl->inMemoryOnly)
            extra.insert(k, v);
        else
            query.append({k, decl ? encodeValue(v, decl->kind, decl->typeName) : encodeValue(v, RouteParamKind::String)});
    }
    e.parameters = new CVParameters(query, extra, this);
    e.parameters->decodeFor(route);
    return e;
}

// Every entry above the root enters the list here. The id is assigned at this point, and a pending
// result is created if the caller brought none, so leave can finish any entry in the same way.
int CVRouter::appendEntry(Entry e)
{
    e.id = m_nextId++;
    if (!e.pending)
        e.pending = new CVPending(this);
    // The router deletes these objects itself once the row is removed, so the JavaScript engine
    // must not own them.
    QJSEngine::setObjectOwnership(e.pending, QJSEngine::CppOwnership);
    if (e.parameters)
        QJSEngine::setObjectOwnership(e.parameters, QJSEngine::CppOwnership);
    const int row = int(m_entries.size());
    beginInsertRows({}, row, row);
    m_entries.append(e);
    endInsertRows();
    // The second press of the double press that opened it never reaches it.
    CVUserInput::instance()->noteOpened();
    notifyCovered();
    emit stackChanged();
    return e.id;
}

// With root, a page and a leaving dialog this gives row 1, not 2. The root never leaves, so -1
// would need an empty list.
int CVRouter::topLogicalRow() const
{
    for (int i = int(m_entries.size()) - 1; i >= 0; --i)
        if (!m_entries[i].leaving)
            return i;
    return -1;
}

// Marks the row as leaving and keeps it in the model for kLeaveMs. The root, rows out of range and
// rows already leaving are refused, so an entry closes once and its first result counts.
void CVRouter::leave(int row, std::optional<QVariant> result)
{
    if (row <= 0 || row >= m_entries.size() || m_entries[row].leaving)
        return;
    Entry &e = m_entries[row];
    e.leaving = true;
    const QModelIndex idx = index(row);
    emit dataChanged(idx, idx, {LeavingRole});
    notifyCovered();
    // Copied out before stackChanged, since a listener may change the list and invalidate the
    // reference e.
    QPointer<CVPending> pending = e.pending;
    const int id = e.id;
    emit stackChanged();
    // Captures the id and not the row, because rows shift when others are removed in the meantime.
    CorvaneClock::instance()->singleShot(kLeaveMs, this, [this, id] { removeEntryNow(id); });
    // Finished last: a callback may navigate at once, and by then the entry no longer counts as
    // the top.
    if (pending)
        pending->finish(std::move(result));
}

void CVRouter::removeEntryNow(int id)
{
    for (int i = 0; i < m_entries.size(); ++i) {
        if (m_entries[i].id != id)
            continue;
        beginRemoveRows({}, i, i);
        Entry e = m_entries.takeAt(i);
        endRemoveRows();
        // Deferred deletion lets handlers that are still running on these objects return first.
        if (e.parameters)
            e.parameters->deleteLater();
        if (e.pending)
            e.pending->deleteLater();
        notifyCovered();
        return;
    }
}

// Batches may nest; only the end of the outermost one sends the update, and only if one was
// requested meanwhile.
CVRouter::CoverBatch::~CoverBatch()
{
    if (--m_router->m_coverBatches == 0 && m_router->m_coverPending)
        m_router->notifyCovered();
}

// Inside a batch the request is only remembered. Otherwise all rows are announced, since covered
// and blocked depend on the rows above each one.
void CVRouter::notifyCovered()
{
    m_coverPending = m_coverBatches > 0;
    if (m_coverPending)
        return;
    if (!m_entries.isEmpty())
        emit dataChanged(index(0), index(int(m_entries.size()) - 1), {CoveredRole, BlockedRole});
}

// Accepts an address with or without the leading slash: "send?a=1" is read as "/send?a=1", with
// path "send".
void CVRouter::go(const QString &address)
{
    const QUrl url(address.startsWith(QLatin1Char('/')) ? address : QLatin1Char('/') + address);
    const QString path = url.path().mid(1);
    // Without the batch, views would be told to re-read their covered state after the old pages
    // leave and again when the new one arrives, briefly showing the root in between.
    const CoverBatch batch(this);
    // Everything above the root leaves, dialogs and sheets included.
    for (int i = int(m_entries.size()) - 1; i > 0; --i)
        leave(i, std::nullopt);
    const CVRoute *route = path.isEmpty() ? nullptr : findRouteByPath(path);
    if (!route) {
        emit stackChanged();
        return; // "/" and unknown addresses show the root page
    }
    RouteParams params;
    const QUrlQuery q(url);
    for (const auto &[k, v] : q.queryItems(QUrl::FullyDecoded))
        params.emplace_back(k, v);
    // Called without parameters only for the route's fixed fields; its parameters and address are
    // replaced below.
    Entry e = makePage(*route, {});
    // Keep the address as given (its texts are already encoded values).
    QList<std::pair<QString, QString>> query;
    for (const auto &[k, v] : params)
        query.append({k, v.toString()});
    e.parameters->deleteLater();
    // The extra map stays empty, so takeSecret finds nothing on a page opened by address.
    e.parameters = new CVParameters(query, {}, this);
    e.parameters->decodeFor(*route);
    e.address = QLatin1Char('/') + route->path + (url.hasQuery() ? QLatin1Char('?') + url.query(QUrl::FullyEncoded) : QString());
    appendEntry(e);
}

// The name is checked before anything leaves, so an unknown one keeps the stack as it is, whereas
// go falls back to the root.
void CVRouter::goNamed(const QString &name, const RouteParams &params)
{
    const CVRoute *route = findRouteByName(name);
    if (!route) {
        qWarning().noquote() << "No route named" << name;
        return;
    }
    const CoverBatch batch(this);
    for (int i = int(m_entries.size()) - 1; i > 0; --i)
        leave(i, std::nullopt);
    appendEntry(makePage(*route, params));
}

// The returned object belongs to the router and is deleted after the entry's row is removed; hold
// it in a QPointer if it is kept for longer.
CVPending *CVRouter::pushNamed(const QString &name, const RouteParams &params)
{
    const CVRoute *route = findRouteByName(name);
    if (!route) {
        qWarning().noquote() << "No route named" << name;
        // An already finished result lets the caller attach a callback as usual. It is deleted
        // once control returns to the event loop, so it must be used right away.
        auto *p = new CVPending(this);
        p->finish(std::nullopt);
        p->deleteLater();
        return p;
    }
    Entry e = makePage(*route, params);
    e.pending = new CVPending(this);
    CVPending *pending = e.pending;
    appendEntry(e);
    return pending;
}

// On the root nothing can leave, so this acts as a plain push. A replaced entry finishes without a
// value.
CVPending *CVRouter::replaceNamed(const QString &name, const RouteParams &params)
{
    const CoverBatch batch(this);
    const int top = topLogicalRow();
    if (top > 0)
        leave(top, std::nullopt);
    return pushNamed(name, params);
}

// An invalid variant stands for closing without a result, which waiters can tell apart from a
// value.
void CVRouter::pop(const QVariant &result)
{
    popWith(result.isValid() ? std::optional(result) : std::nullopt);
}

void CVRouter::popWith(std::optional<QVariant> result)
{
    const int top = topLogicalRow();
    if (top > 0)
        leave(top, std::move(result));
}

bool CVRouter::canPop() const
{
    return topLogicalRow() > 0;
}

// When nothing above the root is open, going to "/" leaves the root on top and still announces the
// stack.
void CVRouter::safePop()
{
    if (canPop())
        popWith(std::nullopt);
    else
        go(QStringLiteral("/"));
}

// A dialog has no route, address or parameters, so currentAddress keeps reporting the page beneath
// it. The result finishes however the dialog closes, without a value when it is dismissed.
CVPending *CVRouter::showDialog(const QUrl &source, const QVariantMap &properties, bool dismissible, bool dimmed)
{
    Entry e;
    e.kind = Dialog;
    e.source = source;
    e.properties = properties;
    e.dismissible = dismissible;
    e.dimmed = dimmed;
    e.pending = new CVPending(this);
    CVPending *p = e.pending;
    appendEntry(e);
    return p;
}

CVPending *CVRouter::showSheet(const QUrl &source, const QVariantMap &properties, bool dismissible)
{
    Entry e;
    e.kind = Sheet;
    e.source = source;
    e.properties = properties;
    e.dismissible = dismissible;
    e.pending = new CVPending(this);
    CVPending *p = e.pending;
    appendEntry(e);
    return p;
}

// Closes regardless of the dismissible flag. The search starts at 1, so the root's id matches
// nothing.
void CVRouter::closeEntry(int entryId, std::optional<QVariant> result)
{
    for (int i = 1; i < m_entries.size(); ++i)
        if (m_entries[i].id == entryId) {
            leave(i, std::move(result));
            return;
        }
}

// Lets a view close itself without knowing its id: the nearest ancestor, or the item itself, with
// a positive cvEntryId decides which entry closes.
void CVRouter::closeFor(QQuickItem *item, const QVariant &result)
{
    for (QQuickItem *it = item; it; it = it->parentItem()) {
        const QVariant id = it->property("cvEntryId");
        if (id.isValid() && id.toInt() > 0) {
            closeEntry(id.toInt(), result.isValid() ? std::optional(result) : std::nullopt);
            return;
        }
    }
    qWarning() << "closeFor: the item is not inside a router entry";
}

void CVRouter::setDismissibleFor(QQuickItem *item, bool dismissible)
{
    for (QQuickItem *it = item; it; it = it->parentItem()) {
        const QVariant id = it->property("cvEntryId");
        if (!id.isValid() || id.toInt() <= 0)
            continue;
        for (int i = 1; i < m_entries.size(); ++i)
            if (m_entries[i].id == id.toInt() && m_entries[i].dismissible != dismissible) {
                m_entries[i].dismissible = dismissible;
                emit dataChanged(index(i), index(i), {DismissibleRole});
            }
        // Stops at the nearest entry, even when its flag already had the requested value.
        return;
    }
}

// Unlike closeEntry, this respects the dismissible flag and does nothing for an entry that forbids
// it.
void CVRouter::dismiss(int entryId)
{
    for (int i = 1; i < m_entries.size(); ++i)
        if (m_entries[i].id == entryId && m_entries[i].dismissible) {
            leave(i, std::nullopt);
            return;
        }
}

namespace {
// A map is sorted by key, so undeclared parameters from QML appear in the address in that order.
RouteParams fromMap(const QVariantMap &m)
{
    RouteParams out;
    for (auto it = m.cbegin(); it != m.cend(); ++it)
        out.emplace_back(it.key(), *it);
    return out;
}
} // namespace

void CVRouter::goNamedQml(const QString &name, const QVariantMap &params)
{
    goNamed(name, fromMap(params));
}

CVPending *CVRouter::pushNamedQml(const QString &name, const QVariantMap &params)
{
    return pushNamed(name, fromMap(params));
}

CVPending *CVRouter::showDialogQml(const QString &source, const QVariantMap &properties, bool dismissible)
{
    // A colon marks a complete URL, such as one starting with "qrc:"; other text is resolved by
    // cvQmlUrl.
    const QUrl url = source.contains(QLatin1Char(':')) ? QUrl(source) : cvQmlUrl(source);
    return showDialog(url, properties, dismissible);
}

CVPending *CVRouter::showSheetQml(const QString &source, const QVariantMap &properties, bool dismissible)
{
    const QUrl url = source.contains(QLatin1Char(':')) ? QUrl(source) : cvQmlUrl(source);
    return showSheet(url, properties, dismissible);
}

// With the root, a page at "/send?a=1" and a dialog on top, the result is "/send?a=1".
QString CVRouter::currentAddress() const
{
    for (int i = int(m_entries.size()) - 1; i >= 0; --i) {
        const Entry &e = m_entries[i];
        if (!e.leaving && (e.kind == Page || e.kind == Root))
            return e.address;
    }
    return QStringLiteral("/");
}

// Counts the root, so a stack with nothing open has depth 1.
int CVRouter::depth() const
{
    int n = 0;
    for (const Entry &e : m_entries)
        if (!e.leaving)
            ++n;
    return n;
}

CVRouter::EntryKind CVRouter::topKind() const
{
    const int row = topLogicalRow();
    return row < 0 ? Root : m_entries[row].kind;
}

QString CVRouter::topRouteName() const
{
    for (int i = int(m_entries.size()) - 1; i >= 0; --i)
        if (!m_entries[i].leaving && (m_entries[i].kind == Page || m_entries[i].kind == Root))
            return m_entries[i].routeName;
    return QString();
}

QList<CVRouter::EntryKind> CVRouter::kinds() const
{
    QList<EntryKind> out;
    for (const Entry &e : m_entries)
        if (!e.leaving)
            out << e.kind;
    return out;
}

// Here row counts only entries that stay, so it can differ from the model row: with root, a
// leaving A and B, row 1 is B. Null for the root, dialogs and sheets.
CVParameters *CVRouter::parametersOf(int row) const
{
    int n = 0;
    for (const Entry &e : m_entries) {
        if (e.leaving)
            continue;
        if (n++ == row)
            return e.parameters;
    }
    return nullptr;
}

int CVRouter::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_entries.size());
}

QVariant CVRouter::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_entries.size())
        return {};
    const Entry &e = m_entries[index.row()];
    switch (role) {
    case EntryIdRole: return e.id;
    case KindRole: return int(e.kind);
    case RouteNameRole: return e.routeName;
    case AddressRole: return e.address;
    case SourceRole: return e.source;
    case PropertiesRole: {
        QVariantMap props = e.properties;
        // Pages receive their route data on top of their own properties; these keys replace
        // properties of the same name.
        if (e.kind == Page) {
            props.insert(QStringLiteral("routeName"), e.routeName);
            props.insert(QStringLiteral("routeParams"),
                         e.parameters ? e.parameters->values() : QVariantMap());
            props.insert(QStringLiteral("parameters"), QVariant::fromValue<QObject *>(e.parameters.data()));
        }
        return props;
    }
    case LeavingRole: return e.leaving;
    case DismissibleRole: return e.dismissible;
    case DimmedRole: return e.dimmed;
    // Any later entry that stays blocks this one, dialogs and sheets included. A page under a
    // dialog is thus blocked but not covered, and remains visible.
    case BlockedRole: {
        for (int i = index.row() + 1; i < m_entries.size(); ++i)
            if (!m_entries[i].leaving)
                return true;
        return false;
    }
    case CoveredRole: {
        // A page is hidden under a later opaque page that stays.
        for (int i = index.row() + 1; i < m_entries.size(); ++i)
            if (!m_entries[i].leaving && m_entries[i].kind == Page)
                return true;
        return false;
    }
    }
    return {};
}

QHash<int, QByteArray> CVRouter::roleNames() const
{
    return {{EntryIdRole, "entryId"},   {KindRole, "kind"},
            {RouteNameRole, "routeName"}, {AddressRole, "address"},
            {SourceRole, "source"},     {PropertiesRole, "properties"},
            {LeavingRole, "leaving"},   {DismissibleRole, "dismissible"},
            {CoveredRole, "covered"},   {DimmedRole, "dimmed"},
            {BlockedRole, "blocked"}};
}
