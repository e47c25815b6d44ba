#pragma once

#include "corvane/model/corvane_model.h"

#include <QPointer>
#include <QQuickItem>
#include <QtQml/qqmlregistration.h>

class WrapWithModel;

// The view state of a page or component: obtains its model with createModel when it is created,
// announces its first frame once, and at its end disposes its model (pages) or calls maybeDispose
// (components). QML pages and components derive from it and bind to `model`.
class CorvaneView : public QQuickItem
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString modelType READ modelType WRITE setModelType NOTIFY modelTypeChanged)
    Q_PROPERTY(bool isPage READ isPage WRITE setIsPage NOTIFY isPageChanged)
    Q_PROPERTY(QString viewName READ viewName WRITE setViewName NOTIFY viewNameChanged)
    Q_PROPERTY(CorvaneModel *model READ model NOTIFY modelChanged)

public:
    explicit CorvaneView(QQuickItem *parent = nullptr);
    ~CorvaneView() override;

    QString modelType() const { return m_modelType; }
    void setModelType(const QString &t);
    bool isPage() const { return m_isPage; }
    void setIsPage(bool v);
    QString viewName() const { return m_viewName; }
    void setViewName(const QString &v);
    CorvaneModel *model();
    bool isEnding() const { return m_ending; }

    // Refreshes the view; a component then forwards to its model's onUpdate.
    Q_INVOKABLE void refresh();
    Q_INVOKABLE bool safeSetState(const QJSValue &change);
    Q_INVOKABLE void unfocus();

    // How model types named in QML are built; registered once per model class.
    static void registerModelType(const QByteArray &name, CorvaneModelFactory factory);
    static CorvaneModelFactory factoryFor(const QByteArray &name);

signals:
    void modelTypeChanged();
    void isPageChanged();
    void viewNameChanged();
    void modelChanged();
    // Once, after the first frame: load actions start here.
    void firstFrame();

protected:
    void componentComplete() override;

private:
    void ensureModel(bool waitForWrap = true);
    WrapWithModel *pendingWrap() const;
    QString m_modelType;
    bool m_isPage = false;
    QString m_viewName;
    QPointer<CorvaneModel> m_model;
    bool m_creating = false;
    bool m_ending = false;
    QPointer<WrapWithModel> m_waitingFor;
};

// Hands a parent-held model down to the view below it, so that the child's createModel finds it;
// the parent stays responsible for disposing the model.
class WrapWithModel : public QQuickItem
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(CorvaneModel *model READ model WRITE setModel NOTIFY modelChanged)
    Q_PROPERTY(bool updateOnChange READ updateOnChange WRITE setUpdateOnChange NOTIFY updateOnChangeChanged)

public:
    explicit WrapWithModel(QQuickItem *parent = nullptr);

    CorvaneModel *model() const { return m_model.data(); }
    void setModel(CorvaneModel *m);
    bool updateOnChange() const { return m_updateOnChange; }
    void setUpdateOnChange(bool v);

signals:
    void modelChanged();
    void updateOnChangeChanged();
    // The parent's update callback: a plain refresh of the parent view.
    void update();

protected:
    void itemChange(ItemChange change, const ItemChangeData &data) override;
    void geometryChange(const QRectF &newGeometry, const QRectF &oldGeometry) override;
    void componentComplete() override;

private:
    void apply();
    void trackChild(QQuickItem *child);
    void layoutChild();
    QPointer<CorvaneModel> m_model;
    bool m_updateOnChange = false;
    QPointer<QQuickItem> m_child;
};

// Registers a model class for views that name it in `modelType`.
template<class T>
void registerCorvaneModel()
{
    CorvaneView::registerModelType(T::staticMetaObject.className(), [] { return new T; });
}
