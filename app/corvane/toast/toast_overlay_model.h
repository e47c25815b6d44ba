#pragma once

#include <QAbstractListModel>
#include <QColor>
#include <QHash>
#include <QJSValue>
#include <QPointer>
#include <QRectF>
#include <QtQml/qqmlregistration.h>

#include <QCoro/QCoroQmlTask>
#include <QCoro/QCoroTask>

#include <functional>
#include <optional>

// An action a toast runs for the user (copy, view details, share). It is awaited by the control.
using ToastAction = std::function<QCoro::Task<void>()>;

// The content of a result toast (AlertSnackBarWidget).
struct AlertToast
{
    QString title;
    std::optional<QString> description; // absent shows "Description"; "" leaves the line out
    QColor color;
    bool showCopy = false;
    ToastAction copyAction;
    ToastAction shareAction; // kept with the toast; no control runs it
    bool showViewDetails = false;
    ToastAction viewDetailsAction;
    bool showErrorIcon = false;
    bool showSuccessIcon = false;

    // A transaction's toast: its hash to copy (through `copy`) and its link, offered only when
    // there is one.
    void offerTransaction(const QString &hash, const QString &link, std::function<void(const QString &)> copy);
};

// The toast overlay's contents: every toast on screen, newest last. Toasts close by themselves
// after their time (on CorvaneClock) or when dismissed; notices stay until dismissed.
class QQuickItem;

class ToastOverlayModel : public QAbstractListModel
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(int count READ count NOTIFY countChanged)
    Q_PROPERTY(qreal bottomBarHeight READ bottomBarHeight NOTIFY bottomBarHeightChanged)

public:
    enum Kind { Alert, Loading, Notice, Message };
    Q_ENUM(Kind)
    enum Role {
        IdRole = Qt::UserRole + 1,
        KindRole,
        TitleRole,
        DescriptionRole,
        HasDescriptionRole,
        ColorRole,
        ShowCopyRole,
        ShowViewDetailsRole,
        ShowErrorIconRole,
        ShowSuccessIconRole,
        NoticeRole,
    };

    static ToastOverlayModel *instance();
    static ToastOverlayModel *create(class QQmlEngine *, class QJSEngine *) { return instance(); }

    int showCustomToast(AlertToast toast, int seconds);
    // The loading toast, shown for 5 seconds.
    int showLoadingToast();
    // A notice with its own content (for example "no_internet"), shown until dismissed.
    Q_INVOKABLE int showNotice(const QString &notice);
    // A plain message at the bottom of the window for 4 seconds; it replaces the one shown there.
    Q_INVOKABLE int showMessage(const QString &text);
    Q_INVOKABLE void dismiss(int id);
    Q_INVOKABLE void clear();

    // For QML callers: keys title, description, color, showCopy, copyAction, showViewDetails,
    // viewDetailsAction, shareAction, showErrorIcon, showSuccessIcon, seconds.
    Q_INVOKABLE int showAlert(const QVariantMap &options);
    Q_INVOKABLE int showLoading() { return showLoadingToast(); }

    // Run the toast's actions; the returned task completes when the action has finished.
    Q_INVOKABLE QCoro::QmlTask runCopy(int id);
    Q_INVOKABLE QCoro::QmlTask runViewDetails(int id);

    // Where the toasts' column (`x`, `width`, `height` in `overlay`'s coordinates) stands: the
    // highest place from `top` down whose column crosses no title on screen (items marked
    // `ToastKeepOut.title`), no control the user presses next (`ToastKeepOut.next`), not the field
    // that has the keyboard and not `avoid` (the open dialog's or sheet's card, or nothing). Where
    // the card leaves no such place, the lowest place over it that still crosses no title, control
    // or field; -1 when there is none.
    Q_INVOKABLE qreal clearTop(QQuickItem *overlay, qreal x, qreal width, qreal height, qreal top, qreal bottom,
                               const QVariant &avoid) const;
    // The titles' rectangles on screen, in `overlay`'s coordinates: shown, not faded out, cut to
    // what their clipping ancestors let through.
    QList<QRectF> titleRects(QQuickItem *overlay) const;
    // The same for the controls the user presses next.
    QList<QRectF> nextRects(QQuickItem *overlay) const;
    // The text field that has the keyboard, on screen in `overlay`'s coordinates; empty when none has.
    static QRectF typingRect(QQuickItem *overlay);
    void markTitle(QQuickItem *item, bool title);
    void markNext(QQuickItem *item, bool next);

    // A bottom navigation bar reports its height while it is on screen (0 when it is not), so
    // bottom messages sit above it instead of covering it.
    Q_INVOKABLE void setBottomBar(QObject *bar, qreal height);
    qreal bottomBarHeight() const;

    int count() const { return int(m_items.size()); }
    const AlertToast *alertAt(int row) const;
    Kind kindAt(int row) const { return m_items.at(row).kind; }
    int indexOf(int id) const;

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

signals:
    void countChanged();
    void bottomBarHeightChanged();
    void shown(int id);

private:
    explicit ToastOverlayModel(QObject *parent = nullptr) : QAbstractListModel(parent) {}
    int add(Kind kind, AlertToast alert, const QString &notice, int seconds);
    // Closes the toast after `seconds` unless it was shown again meanwhile.
    void closeAfter(int id, int seconds);
    static QCoro::Task<void> runAction(const ToastAction *action);

    struct Item
    {
        int id;
        Kind kind;
        AlertToast alert;
        QString notice;
        int shownTimes = 1; // a toast shown again while on screen restarts its time
    };
    QList<Item> m_items;
    int m_nextId = 1;
    QHash<QObject *, qreal> m_bottomBars;
    mutable QList<QPointer<QQuickItem>> m_titles;
    mutable QList<QPointer<QQuickItem>> m_nextControls;
};

// Marks what no toast may cover: a page's or a card's title (`ToastKeepOut.title: true`), and the
// control the user presses next on a screen (`ToastKeepOut.next: true`: a dialog's Continue, a
// home's actions, the swap's output and its button).
class ToastKeepOut : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("ToastKeepOut is an attached property")
    QML_ATTACHED(ToastKeepOut)
    Q_PROPERTY(bool title READ title WRITE setTitle NOTIFY titleChanged)
    Q_PROPERTY(bool next READ next WRITE setNext NOTIFY nextChanged)

public:
    explicit ToastKeepOut(QObject *parent) : QObject(parent) {}
    static ToastKeepOut *qmlAttachedProperties(QObject *object) { return new ToastKeepOut(object); }
    bool title() const { return m_title; }
    void setTitle(bool title);
    bool next() const { return m_next; }
    void setNext(bool next);

signals:
    void titleChanged();
    void nextChanged();

private:
    bool m_title = false;
    bool m_next = false;
};

// A failure on the overlay: the theme's error colour and the error icon, closing after `seconds`.
int showErrorToast(const QString &title, const QString &text, int seconds = 5);
// The usual failure toast, titled "Error".
int showErrorToast(const QString &text);
