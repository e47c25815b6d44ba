#pragma once

#include <QAbstractListModel>
#include <QJSValue>
#include <QPointer>
#include <QUrl>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

#include <QCoro/QCoroTask>

#include <optional>
#include <utility>
#include <vector>

class QQuickItem;

// The kind of a route parameter, as its value travels in a page address.
enum class RouteParamKind { String, Bool, Int, Double, Enum, DataStruct };

struct CVRouteParam
{
    QString name;
    RouteParamKind kind = RouteParamKind::String;
    QString typeName;          // the enum or record type for Enum and DataStruct
    bool inMemoryOnly = false; // secrets: handed to the page, never written into the address
};

// One entry of the route table.
struct CVRoute
{
    QString name;
    QString path; // without the leading "/"
    QUrl page;    // the page view
    QList<CVRouteParam> params;
};

// The 33 named routes, in table order.
const QList<CVRoute> &cvRoutes();
const CVRoute *findRouteByName(const QString &name);
const CVRoute *findRouteByPath(const QString &path);
// Where the framework's QML lives in the resources.
QUrl cvQmlUrl(const QString &relativePath);
// Lets a screen replace the page a route shows.
void setRoutePage(const QString &routeName, const QUrl &page);

// An ordered parameter map as callers build it; entries without a value are dropped.
using RouteParams = std::vector<std::pair<QString, QVariant>>;

// The result of a pushed page, dialog or sheet: completes once, when the entry leaves the stack,
// with the value it was closed with or with no value.
class CVPending : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Returned by the router")
    Q_PROPERTY(bool isFinished READ isFinished NOTIFY finished)
    Q_PROPERTY(bool hasValue READ hasValue NOTIFY finished)
    Q_PROPERTY(QVariant value READ value NOTIFY finished)

public:
    explicit CVPending(QObject *parent = nullptr) : QObject(parent) {}
    bool isFinished() const { return m_finished; }
    bool hasValue() const { return m_hasValue; }
    QVariant value() const { return m_value; }
    std::optional<QVariant> result() const { return m_hasValue ? std::optional(m_value) : std::nullopt; }
    void finish(std::optional<QVariant> value);
    // QML: calls `callback(value)` (undefined for no value) when finished.
    Q_INVOKABLE void then(const QJSValue &callback);
    // C++: waits for the result.
    static QCoro::Task<std::optional<QVariant>> wait(CVPending *pending);

signals:
    void finished();

private:
    bool m_finished = false;
    bool m_hasValue = false;
    QVariant m_value;
};

// Decoded parameters of one page.
class CVParameters : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Built by the router")
    Q_PROPERTY(QVariantMap values READ values CONSTANT)

public:
    CVParameters(QList<std::pair<QString, QString>> query, QVariantMap extra, QObject *parent = nullptr);
    // The value of `name`: extra values win over query values; texts are decoded for the kind.
    std::optional<QVariant> getParam(const QString &name, RouteParamKind kind, const QString &typeName = {}) const;
    Q_INVOKABLE QVariant param(const QString &name) const;
    // An in-memory parameter (a secret), handed over once and then forgotten.
    std::optional<QString> takeSecret(const QString &name);
    QVariantMap values() const { return m_decoded; }
    void decodeFor(const CVRoute &route);

private:
    QList<std::pair<QString, QString>> m_query;
    QVariantMap m_extra;
    QVariantMap m_decoded;
};

// The router's refresh signal; shows the splash image until the shell clears it.
class AppStateNotifier : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(bool showSplashImage READ showSplashImage NOTIFY changed)

public:
    static AppStateNotifier *instance();
    static AppStateNotifier *create(class QQmlEngine *, class QJSEngine *) { return instance(); }
    bool showSplashImage() const { return m_showSplashImage; }
    Q_INVOKABLE void stopShowingSplashImage();
    void reset() { m_showSplashImage = true; emit changed(); }

signals:
    void changed();

private:
    explicit AppStateNotifier(QObject *parent = nullptr) : QObject(parent) {}
    bool m_showSplashImage = true;
};

// One stack for pages, dialogs and sheets, so that whatever is opened last is on top. The
// address is the top page's; dialogs and sheets have none of their own.
class CVRouter : public QAbstractListModel
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(QString currentAddress READ currentAddress NOTIFY stackChanged)
    Q_PROPERTY(int depth READ depth NOTIFY stackChanged)
    Q_PROPERTY(bool canPop READ canPop NOTIFY stackChanged)

public:
    enum EntryKind { Root, Page, Dialog, Sheet };
    Q_ENUM(EntryKind)
    enum Roles {
        EntryIdRole = Qt::UserRole + 1,
        KindRole,
        RouteNameRole,
        AddressRole,
        SourceRole,
        PropertiesRole,
        LeavingRole,
        DismissibleRole,
        CoveredRole,
        DimmedRole,
        // Another entry that stays is above this one: it takes no input (the top one is modal).
        BlockedRole,
    };

    static CVRouter *instance();
    static CVRouter *create(class QQmlEngine *, class QJSEngine *) { return instance(); }

    static constexpr int kLeaveMs = 300;

    // Builds the address of a named route: "/" + path, and "?" + the query of the parameters
    // that have a value (in-memory parameters are left out).
    static QString addressFor(const CVRoute &route, const RouteParams &params);
    static QString encodeValue(const QVariant &value, RouteParamKind kind, const QString &typeName = {});

    // Navigation. Each returns the entry's result where there is one.
    void go(const QString &address);
    void goNamed(const QString &name, const RouteParams &params = {});
    CVPending *pushNamed(const QString &name, const RouteParams &params = {});
    CVPending *replaceNamed(const QString &name, const RouteParams &params = {});
    Q_INVOKABLE void pop(const QVariant &result = QVariant());
    void popWith(std::optional<QVariant> result);
    Q_INVOKABLE bool canPop() const;
    // Closes the top dialog or sheet, else the top page; goes to "/" when only the root is left.
    Q_INVOKABLE void safePop();
    // Opens `source` (a QML file) as a dialog or sheet over everything. An undimmed dialog's
    // barrier is clear (anchored pop-ups that keep the screen behind them as it is).
    CVPending *showDialog(const QUrl &source, const QVariantMap &properties = {}, bool dismissible = true,
                          bool dimmed = true);
    CVPending *showSheet(const QUrl &source, const QVariantMap &properties = {}, bool dismissible = true);
    // Closes the entry that shows `item` with `result` (dialogs answer this way).
    Q_INVOKABLE void closeFor(QQuickItem *item, const QVariant &result = QVariant());
    void closeEntry(int entryId, std::optional<QVariant> result);
    // A tap outside a dismissible dialog or sheet closes it with no value.
    Q_INVOKABLE void dismiss(int entryId);
    // Makes the entry that shows `item` dismissible or not (a sheet that must not be dragged or
    // tapped away while its work runs); closeFor still closes it.
    void setDismissibleFor(QQuickItem *item, bool dismissible);

    // QML forms of the navigation calls; `params` is an object of name -> value.
    Q_INVOKABLE void goTo(const QString &address) { go(address); }
    Q_INVOKABLE void goNamedQml(const QString &name, const QVariantMap &params = {});
    Q_INVOKABLE CVPending *pushNamedQml(const QString &name, const QVariantMap &params = {});
    Q_INVOKABLE CVPending *showDialogQml(const QString &source, const QVariantMap &properties = {}, bool dismissible = true);
    Q_INVOKABLE CVPending *showSheetQml(const QString &source, const QVariantMap &properties = {}, bool dismissible = true);

    QString currentAddress() const;
    // The current address in lower case, query included.
    Q_INVOKABLE QString currentPath() const { return currentAddress().toLower(); }
    int depth() const;
    EntryKind topKind() const;
    QString topRouteName() const;
    QList<EntryKind> kinds() const;
    CVParameters *parametersOf(int row) const;
    // Removes every entry (tests and a fresh start).
    void reset();

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

signals:
    void stackChanged();

private:
    explicit CVRouter(QObject *parent = nullptr);
    struct Entry
    {
        int id = 0;
        EntryKind kind = Page;
        QString routeName;
        QString address;
        QUrl source;
        QVariantMap properties;
        QPointer<CVParameters> parameters;
        QPointer<CVPending> pending;
        bool leaving = false;
        bool dismissible = true;
        bool dimmed = true;
    };
    int appendEntry(Entry e);
    Entry makePage(const CVRoute &route, const RouteParams &params);
    // Takes the entry at `row` off the logical stack; it fades out, then leaves the model.
    void leave(int row, std::optional<QVariant> result);
    void removeEntryNow(int id);
    int topLogicalRow() const;
    void notifyCovered();
    // Within one navigation step (go, goNamed, replaceNamed) the covered states are told once, at
    // its end: a page that stays covered through the step never shows in between, so it neither
    // wakes nor asks anything of the network for a moment.
    class CoverBatch
    {
    public:
        explicit CoverBatch(CVRouter *router) : m_router(router) { ++router->m_coverBatches; }
        ~CoverBatch();
        CoverBatch(const CoverBatch &) = delete;
        CoverBatch &operator=(const CoverBatch &) = delete;

    private:
        CVRouter *m_router;
    };
    QList<Entry> m_entries;
    int m_nextId = 1;
    int m_coverBatches = 0;
    bool m_coverPending = false;
};

// withoutNulls for route parameters: drops entries that hold no value, order kept.
RouteParams withoutNulls(const RouteParams &params);
