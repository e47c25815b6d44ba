/*
 * Manages the life of view models: creating or finding them, tying them to an owning view, passing
 * on state changes and disposing of them. createModel reuses a model from an enclosing wrapper or
 * builds one, then init prepares it once and records the matching view as owner. State changes
 * through safeSetState need that owner and stop once the model is disposed. For lists, a keyed
 * collection keeps one model per key and drops the unused ones in a deferred cleanup.
 */
#include "corvane/model/corvane_model.h"

#include "corvane/model/corvane_view.h"

#include <QDebug>
#include <QJSEngine>
#include <QQuickItem>
#include <QTimer>

CorvaneModel::CorvaneModel(QObject *parent) : QObject(parent) {}

CorvaneModel::~CorvaneModel() = default;

// Derives the view name from the class name: a class CartModel gives "CartWidget". A class without
// the suffix just gets "Widget" appended, so renaming a model or its view breaks the match used by
// init.
QString CorvaneModel::viewType() const
{
    QString name = QString::fromLatin1(metaObject()->className());
    if (name.endsWith(QLatin1String("Model")))
        name.chop(5);
    return name + QLatin1String("Widget");
}

bool CorvaneModel::viewMatches(const QObject *view, const QString &typeName)
{
    if (!view)
        return false;
    const QVariant declared = view->property("viewName");
    if (declared.isValid() && declared.toString() == typeName)
        return true;
    // QML files become types whose class name is "<File>_QMLTYPE_<n>".
    for (const QMetaObject *mo = view->metaObject(); mo; mo = mo->superClass()) {
        const QString cls = QString::fromLatin1(mo->className());
        // The marker must follow the name directly, so "CartWidget" does not match a type called
        // "CartWidgetRow_QMLTYPE_3".
        if (cls == typeName || cls.startsWith(typeName + QLatin1String("_QMLTYPE_")))
            return true;
    }
    return false;
}

void CorvaneModel::init(QObject *context)
{
    if (!m_isInitialized) {
        initState(context);
        m_isInitialized = true;
        emit initializedChanged();
    }
    // Checked on each call, not just the first. A context of another type may use the model
    // without becoming the owner that safeSetState depends on.
    if (viewMatches(context, viewType()) && m_ownerView != context) {
        m_ownerView = context;
        emit ownerViewChanged();
    }
}

void CorvaneModel::disposeModel()
{
    if (m_disposed)
        return;
    // Set before dispose runs, so a nested call returns at once and state changes made during
    // disposal are refused.
    m_disposed = true;
    dispose();
    emit disposed();
}

// The owner is dropped even when the model is not disposed, so safeSetState refuses changes until
// a matching view calls init again.
void CorvaneModel::maybeDispose()
{
    if (m_disposeWithView)
        disposeModel();
    if (m_ownerView) {
        m_ownerView = nullptr;
        emit ownerViewChanged();
    }
}

void CorvaneModel::forgetView(QObject *view)
{
    // An owner that is already null also passes, so the signal is still sent when the reference
    // was cleared before this call.
    if (m_ownerView == view || !m_ownerView) {
        m_ownerView = nullptr;
        emit ownerViewChanged();
    }
}

void CorvaneModel::onUpdate()
{
    if (m_updateOnChange && m_updateCallback)
        m_updateCallback();
}

CorvaneModel *CorvaneModel::setOnUpdate(std::function<void()> onUpdate, bool updateOnChange)
{
    // An empty function is replaced by one that does nothing, so the stored callback can be
    // called.
    m_updateCallback = onUpdate ? std::move(onUpdate) : [] {};
    m_updateOnChange = updateOnChange;
    return this;
}

// Unlike onUpdate, this ignores m_updateOnChange: the callback runs whenever one is set.
void CorvaneModel::updatePage(const std::function<void()> &change)
{
    if (change)
        change();
    if (m_updateCallback)
        m_updateCallback();
}

void CorvaneModel::refresh()
{
    ++m_revision;
    emit changed();
}

// Returns false without running the change when the model is disposed, has no owner, or its view
// is ending. Callers must not rely on side effects of the change in that case.
bool CorvaneModel::safeSetState(const std::function<void()> &change)
{
    if (m_disposed || !m_ownerView)
        return false;
    if (auto *item = qobject_cast<QQuickItem *>(m_ownerView.data())) {
        auto *view = qobject_cast<CorvaneView *>(item);
        if (view && view->isEnding())
            return false;
    }
    if (change)
        change();
    refresh();
    // The owner is read again because the change may have removed it. A page is the end of the
    // chain, while a component's view passes the update on through the callback.
    if (auto *view = qobject_cast<CorvaneView *>(m_ownerView.data()); view && !view->isPage())
        onUpdate();
    return true;
}

bool CorvaneModel::safeSetState(const QJSValue &change)
{
    return safeSetState([change] {
        if (change.isCallable()) {
            QJSValue result = QJSValue(change).call();
            // A script error is logged and not passed on, so the refresh still follows and the
            // result is still true.
            if (result.isError())
                qWarning().noquote() << "safeSetState:" << result.toString();
        }
    });
}

CorvaneModel *createModel(QObject *context, const QByteArray &typeName,
                          const CorvaneModelFactory &factory, QObject *owner)
{
    CorvaneModel *found = nullptr;
    // Items follow the visual parent first, since it can differ from the QObject parent; other
    // objects use the latter.
    auto parentOf = [](QObject *o) -> QObject * {
        if (auto *item = qobject_cast<QQuickItem *>(o); item && item->parentItem())
            return item->parentItem();
        return o->parent();
    };
    // The search starts above the context, so a wrapper passed as the context does not supply its
    // own model. The nearest wrapper holding a matching type or subclass wins.
    for (QObject *o = context ? parentOf(context) : nullptr; o && !found; o = parentOf(o)) {
        if (auto *wrap = qobject_cast<WrapWithModel *>(o)) {
            CorvaneModel *m = wrap->model();
            if (m && m->inherits(typeName.constData()))
                found = m;
        }
    }
    if (!found) {
        found = factory();
        if (!found)
            return nullptr;
        if (!found->parent())
            found->setParent(owner ? owner : context);
        // Keeps the QML engine from garbage-collecting the model; its QObject parent decides when
        // it is deleted.
        QJSEngine::setObjectOwnership(found, QJSEngine::CppOwnership);
    }
    // Reused models pass through here too: initState is not repeated, but the owner may change.
    found->init(context);
    return found;
}

namespace ScreenStateExt {
bool safeSetState(const QPointer<CorvaneModel> &model, const std::function<void()> &change)
{
    return model && model->safeSetState(change);
}
} // namespace ScreenStateExt

CorvaneDynamicModels::CorvaneDynamicModels(CorvaneModelFactory factory, QObject *parent)
    : QObject(parent), m_factory(std::move(factory))
{
}

CorvaneDynamicModels::~CorvaneDynamicModels()
{
    // The handlers for destroyed rows use m_rowKeys, which is gone before the QObject base drops
    // its connections, so they are cut here.
    for (auto it = m_rowKeys.keyBegin(); it != m_rowKeys.keyEnd(); ++it)
        disconnect(*it, nullptr, this, nullptr);
}

void CorvaneDynamicModels::markActive(const QString &key)
{
    m_activeKeys.insert(key);
    if (!m_hasActive) {
        m_hasActive = true;
        scheduleCleanup();
    }
}

void CorvaneDynamicModels::scheduleCleanup()
{
    if (m_cleanupScheduled)
        return;
    m_cleanupScheduled = true;
    // Queued so that several requests in one pass of the event loop share one cleanup. The flag is
    // tested again because flush may have done the work already.
    QMetaObject::invokeMethod(this, [this] { if (m_cleanupScheduled) cleanup(); }, Qt::QueuedConnection);
}

CorvaneModel *CorvaneDynamicModels::getModel(const QString &key, int index)
{
    // Protects the key until the next cleanup. After that the model survives only if a row holds
    // the key or it has been requested again.
    markActive(key);
    m_indexes.insert(key, index);
    if (CorvaneModel *m = m_models.value(key))
        return m;
    CorvaneModel *m = m_factory ? m_factory() : nullptr;
    if (!m)
        return nullptr;
    m->setParent(this);
    QJSEngine::setObjectOwnership(m, QJSEngine::CppOwnership);
    m_models.insert(key, m);
    m_order.append(key);
    emit countChanged();
    return m;
}

CorvaneModel *CorvaneDynamicModels::acquire(const QString &key, int index, QObject *row)
{
    if (row) {
        if (!m_rowKeys.contains(row))
            connect(row, &QObject::destroyed, this, [this](QObject *gone) {
                m_rowKeys.remove(gone);
                scheduleCleanup();
            });
        const QString previous = m_rowKeys.value(row);
        m_rowKeys.insert(row, key);
        // A row reused for another key may leave its old one without a holder, so unused models
        // are looked for.
        if (previous != key)
            scheduleCleanup();
    }
    return getModel(key, index);
}

void CorvaneDynamicModels::release(QObject *row)
{
    if (!row || !m_rowKeys.contains(row))
        return;
    // acquire connects any row it does not know, so leaving this connection would double it when
    // the row comes back.
    disconnect(row, nullptr, this, nullptr);
    m_rowKeys.remove(row);
    scheduleCleanup();
}

void CorvaneDynamicModels::flush()
{
    if (m_cleanupScheduled)
        cleanup();
}

void CorvaneDynamicModels::cleanup()
{
    m_cleanupScheduled = false;
    // Keys survive if requested since the last cleanup or held by a row. With a held, b requested
    // and c neither, c goes now and b goes at the next cleanup unless requested again.
    QSet<QString> keep = m_activeKeys;
    for (const QString &k : std::as_const(m_rowKeys))
        keep.insert(k);
    for (auto it = m_indexes.begin(); it != m_indexes.end();) {
        if (!keep.contains(it.key()))
            it = m_indexes.erase(it);
        else
            ++it;
    }
    bool removed = false;
    // A copy, because the loop removes entries from m_order.
    const QStringList order = m_order;
    for (const QString &k : order) {
        if (keep.contains(k))
            continue;
        CorvaneModel *m = m_models.take(k);
        m_order.removeOne(k);
        removed = true;
        if (!m)
            continue;
        m->maybeDispose();
        // Nothing references a dropped model any more: release its resources too, even when a
        // row had been handed it (a wrapped model is otherwise never disposed).
        m->disposeModel();
        // Deletion waits for the event loop, so code still running with the pointer can finish.
        m->deleteLater();
    }
    m_activeKeys.clear();
    // Lets the next request schedule a cleanup again.
    m_hasActive = false;
    if (removed)
        emit countChanged();
}

// Disposes the models without deleting them; they remain children of this object and are deleted
// with it.
void CorvaneDynamicModels::dispose()
{
    for (const QString &k : std::as_const(m_order))
        if (CorvaneModel *m = m_models.value(k))
            m->disposeModel();
}

void CorvaneFrameModel::initState(QObject *context)
{
    m_inner = createInner(context);
    emit embeddedChanged();
}

void CorvaneFrameModel::dispose()
{
    // The inner model is missing if disposal comes before initState.
    if (m_inner)
        m_inner->disposeModel();
}
