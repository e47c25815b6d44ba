#pragma once

#include <QHash>
#include <QJSValue>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <functional>

// Base of every page and component model. A model holds the transient state and the decisions of
// its view; the view only binds to it. A model outlives rebuilds of its view and, when a parent
// handed it down with WrapWithModel, also outlives the view itself.
class CorvaneModel : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Models are created by their views")
    Q_PROPERTY(bool isInitialized READ isInitialized NOTIFY initializedChanged)
    Q_PROPERTY(int revision READ revision NOTIFY changed)
    Q_PROPERTY(QObject *ownerView READ ownerView NOTIFY ownerViewChanged)

public:
    explicit CorvaneModel(QObject *parent = nullptr);
    ~CorvaneModel() override;

    bool isInitialized() const { return m_isInitialized; }
    QObject *ownerView() const { return m_ownerView.data(); }
    bool disposeWithView() const { return m_disposeWithView; }
    void setDisposeWithView(bool v) { m_disposeWithView = v; }
    bool updateOnChange() const { return m_updateOnChange; }
    bool isDisposed() const { return m_disposed; }
    int revision() const { return m_revision; }

    // Creates the models of embedded components and other resources; runs once per model.
    virtual void initState(QObject *context) { Q_UNUSED(context); }
    // Releases what the model holds. Called at most once (through disposeModel).
    virtual void dispose() {}
    // The view type this model belongs to; by convention the model name with "Model" -> "Widget".
    virtual QString viewType() const;

    // Runs initState at most once and records the view at `context` as owner when it is of the
    // model's view type.
    void init(QObject *context);
    // Disposes once; later calls do nothing.
    void disposeModel();
    Q_INVOKABLE void maybeDispose();
    Q_INVOKABLE void onUpdate();
    CorvaneModel *setOnUpdate(std::function<void()> onUpdate, bool updateOnChange = false);
    void updatePage(const std::function<void()> &change);
    // Plain refresh: every view bound to this model re-reads it.
    Q_INVOKABLE void refresh();
    // Applies `change` and refreshes only while a view still shows the model; returns whether it
    // did. Awaited work that resumes after its view has gone must go through this.
    bool safeSetState(const std::function<void()> &change = {});
    Q_INVOKABLE bool safeSetState(const QJSValue &change);

    // Called by the view state when it ends; clears the owner if it is that view.
    void forgetView(QObject *view);

    static bool viewMatches(const QObject *view, const QString &typeName);

signals:
    void changed();
    void initializedChanged();
    void ownerViewChanged();
    void disposed();

private:
    bool m_isInitialized = false;
    QPointer<QObject> m_ownerView;
    bool m_disposeWithView = true;
    bool m_updateOnChange = false;
    std::function<void()> m_updateCallback = [] {};
    bool m_disposed = false;
    int m_revision = 0;
};

using CorvaneModelFactory = std::function<CorvaneModel *()>;

// Finds the nearest model of `typeName` handed down by an enclosing WrapWithModel, else builds one
// with `factory` (owned by `owner`, or by `context` when no owner is given); then initialises it.
CorvaneModel *createModel(QObject *context, const QByteArray &typeName,
                          const CorvaneModelFactory &factory, QObject *owner = nullptr);

template<class T>
T *createModel(QObject *context, QObject *owner = nullptr,
               std::function<T *()> factory = [] { return new T; })
{
    return static_cast<T *>(createModel(context, T::staticMetaObject.className(),
                                        [&] { return static_cast<CorvaneModel *>(factory()); },
                                        owner));
}

// The model of a frame (a desktop dialog card or panel) around one inner view: it creates the
// inner model, handed down to the inner view, and disposes it with itself, so the inner state
// lives and ends with the frame. A subclass names the inner model's type and its property.
class CorvaneFrameModel : public CorvaneModel
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("A base of frame models")

public:
    using CorvaneModel::CorvaneModel;
    void initState(QObject *context) override;
    void dispose() override;

signals:
    void embeddedChanged();

protected:
    virtual CorvaneModel *createInner(QObject *context) = 0;
    template<class T>
    T *inner() const { return static_cast<T *>(m_inner.data()); }

private:
    QPointer<CorvaneModel> m_inner;
};

// Refreshes a view only while it exists; returns whether the change ran.
namespace ScreenStateExt {
bool safeSetState(const QPointer<CorvaneModel> &model, const std::function<void()> &change);
}

// Per-row models of a list: a row keeps its model while it is shown and the model is dropped once
// no shown row asks for its key any more.
class CorvaneDynamicModels : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Created by a parent model")
    Q_PROPERTY(int count READ count NOTIFY countChanged)

public:
    explicit CorvaneDynamicModels(CorvaneModelFactory factory, QObject *parent = nullptr);
    ~CorvaneDynamicModels() override;

    // The model for `key`, created on first use. Keys asked for in one pass of the event loop are
    // kept; at the end of the pass every key that neither was asked for nor is held by a live row
    // is dropped.
    Q_INVOKABLE CorvaneModel *getModel(const QString &key, int index);
    // As getModel, but the key stays held while `row` lives or until the row asks for another key.
    Q_INVOKABLE CorvaneModel *acquire(const QString &key, int index, QObject *row);
    Q_INVOKABLE void release(QObject *row);
    // Runs the pending clean-up at once.
    Q_INVOKABLE void flush();
    void dispose();

    int count() const { return int(m_order.size()); }
    bool contains(const QString &key) const { return m_models.contains(key); }
    CorvaneModel *modelFor(const QString &key) const { return m_models.value(key); }
    int indexOf(const QString &key) const { return m_indexes.value(key, -1); }
    QStringList keys() const { return m_order; }

signals:
    void countChanged();

private:
    void markActive(const QString &key);
    void scheduleCleanup();
    void cleanup();

    CorvaneModelFactory m_factory;
    QHash<QString, CorvaneModel *> m_models;
    QStringList m_order;
    QHash<QString, int> m_indexes;
    QSet<QString> m_activeKeys;
    bool m_hasActive = false;
    QHash<QObject *, QString> m_rowKeys;
    bool m_cleanupScheduled = false;
};
