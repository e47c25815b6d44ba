#include "corvane/model/corvane_view.h"

#include <QDebug>
#include <QHash>
#include <QMetaType>
#include <QQuickWindow>

namespace {
QHash<QByteArray, CorvaneModelFactory> &factories()
{
    static QHash<QByteArray, CorvaneModelFactory> f;
    return f;
}
} // namespace

void CorvaneView::registerModelType(const QByteArray &name, CorvaneModelFactory factory)
{
    factories().insert(name, std::move(factory));
}

CorvaneModelFactory CorvaneView::factoryFor(const QByteArray &name)
{
    if (auto it = factories().constFind(name); it != factories().constEnd())
        return *it;
    // Any model class registered with QML can be built from its meta-object.
    const QMetaType mt = QMetaType::fromName(name + '*');
    if (const QMetaObject *mo = mt.isValid() ? mt.metaObject() : nullptr) {
        return [mo]() -> CorvaneModel * {
            return qobject_cast<CorvaneModel *>(mo->newInstance());
        };
    }
    return {};
}

CorvaneView::CorvaneView(QQuickItem *parent) : QQuickItem(parent) {}

CorvaneView::~CorvaneView()
{
    m_ending = true;
    if (!m_model)
        return;
    if (m_isPage) {
        m_model->forgetView(this);
        m_model->disposeModel();
    } else if (m_model->ownerView() == this || !m_model->ownerView()) {
        m_model->maybeDispose();
    }
}

void CorvaneView::setModelType(const QString &t)
{
    if (t == m_modelType)
        return;
    m_modelType = t;
    emit modelTypeChanged();
}

void CorvaneView::setIsPage(bool v)
{
    if (v == m_isPage)
        return;
    m_isPage = v;
    emit isPageChanged();
}

void CorvaneView::setViewName(const QString &v)
{
    if (v == m_viewName)
        return;
    m_viewName = v;
    emit viewNameChanged();
}

CorvaneModel *CorvaneView::model()
{
    // QML evaluates a child's bindings and completes it before its parents, so a model handed
    // down by an enclosing WrapWithModel may not exist yet: resolve only once complete.
    if (isComponentComplete())
        ensureModel();
    return m_model.data();
}

WrapWithModel *CorvaneView::pendingWrap() const
{
    for (QQuickItem *o = parentItem(); o; o = o->parentItem()) {
        if (auto *wrap = qobject_cast<WrapWithModel *>(o)) {
            CorvaneModel *m = wrap->model();
            if (!m)
                return wrap;
            if (m->inherits(m_modelType.toLatin1().constData()))
                return nullptr;
        }
    }
    return nullptr;
}

void CorvaneView::ensureModel(bool waitForWrap)
{
    if (m_model || m_creating || m_modelType.isEmpty() || m_ending)
        return;
    // An enclosing wrap still waiting for its parent's model: take that model when it comes
    // (or build one at the first frame if it never does).
    if (waitForWrap) {
        if (WrapWithModel *wrap = pendingWrap()) {
            if (!m_waitingFor) {
                m_waitingFor = wrap;
                connect(wrap, &WrapWithModel::modelChanged, this, [this] {
                    if (m_waitingFor)
                        disconnect(m_waitingFor, &WrapWithModel::modelChanged, this, nullptr);
                    m_waitingFor = nullptr;
                    ensureModel();
                    if (m_model && !m_model->ownerView())
                        m_model->init(this);
                });
            }
            return;
        }
    }
    m_creating = true;
    const QByteArray type = m_modelType.toLatin1();
    CorvaneModelFactory factory = factoryFor(type);
    if (!factory) {
        qWarning().noquote() << "CorvaneView: no model type" << m_modelType;
        factory = [] { return new CorvaneModel; };
    }
    m_model = createModel(this, type, factory);
    m_creating = false;
    if (m_model) {
        connect(m_model, &QObject::destroyed, this, [this] { emit modelChanged(); });
        emit modelChanged();
    }
}

void CorvaneView::componentComplete()
{
    QQuickItem::componentComplete();
    ensureModel();
    // A view whose item was re-parented after creation records itself once it is complete.
    if (m_model && !m_model->ownerView())
        m_model->init(this);
    QPointer<CorvaneView> self(this);
    QMetaObject::invokeMethod(
        this,
        [self] {
            if (!self || self->m_ending)
                return;
            self->ensureModel(false);
            emit self->firstFrame();
            if (self && self->m_model)
                self->refresh();
        },
        Qt::QueuedConnection);
}

void CorvaneView::refresh()
{
    if (m_ending || !m_model)
        return;
    m_model->refresh();
    if (!m_isPage)
        m_model->onUpdate();
}

bool CorvaneView::safeSetState(const QJSValue &change)
{
    if (m_ending || !m_model)
        return false;
    if (change.isCallable()) {
        QJSValue result = QJSValue(change).call();
        if (result.isError())
            qWarning().noquote() << "safeSetState:" << result.toString();
    }
    refresh();
    return true;
}

void CorvaneView::unfocus()
{
    if (QQuickWindow *w = window()) {
        if (QQuickItem *focus = w->activeFocusItem())
            focus->setFocus(false);
        w->contentItem()->forceActiveFocus();
    }
}

WrapWithModel::WrapWithModel(QQuickItem *parent) : QQuickItem(parent) {}

void WrapWithModel::setModel(CorvaneModel *m)
{
    if (m == m_model)
        return;
    m_model = m;
    apply();
    emit modelChanged();
}

void WrapWithModel::setUpdateOnChange(bool v)
{
    if (v == m_updateOnChange)
        return;
    m_updateOnChange = v;
    apply();
    emit updateOnChangeChanged();
}

void WrapWithModel::apply()
{
    if (!m_model)
        return;
    QPointer<WrapWithModel> self(this);
    m_model->setOnUpdate([self] { if (self) emit self->update(); }, m_updateOnChange);
    m_model->setDisposeWithView(false);
}

void WrapWithModel::itemChange(ItemChange change, const ItemChangeData &data)
{
    QQuickItem::itemChange(change, data);
    if (change == ItemChildAddedChange && !m_child)
        trackChild(data.item);
}

void WrapWithModel::trackChild(QQuickItem *child)
{
    m_child = child;
    auto sync = [this] {
        if (!m_child)
            return;
        setImplicitSize(m_child->implicitWidth(), m_child->implicitHeight());
        layoutChild();
    };
    connect(child, &QQuickItem::implicitWidthChanged, this, sync);
    connect(child, &QQuickItem::implicitHeightChanged, this, sync);
    sync();
}

void WrapWithModel::layoutChild()
{
    // Not while the QML around is still being created: sizing the child would remove its own size
    // bindings while the engine is still installing them. A child that binds its own size keeps
    // it: removing that binding from here, while the change that resized this wrapper is still
    // notifying it, leaks the binding in Qt 6.4.
    if (!m_child || !isComponentComplete())
        return;
    if (width() > 0 && !m_child->bindableWidth().hasBinding())
        m_child->setWidth(width());
    if (height() > 0 && !m_child->bindableHeight().hasBinding())
        m_child->setHeight(height());
}

void WrapWithModel::componentComplete()
{
    QQuickItem::componentComplete();
    layoutChild();
}

void WrapWithModel::geometryChange(const QRectF &newGeometry, const QRectF &oldGeometry)
{
    QQuickItem::geometryChange(newGeometry, oldGeometry);
    layoutChild();
}
