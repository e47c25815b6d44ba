#pragma once

#include <QColor>
#include <QCoro/QCoroTask>
#include <QList>
#include <QString>

#include <functional>

namespace pelko {

using ToastAction = std::function<QCoro::Task<>()>;

// The content of a result or error toast.
struct CustomToast
{
    QString title;
    QString description;
    QColor color;
    bool showCopy = false;
    ToastAction copyAction;
    ToastAction shareAction;
    bool showViewDetails = false;
    ToastAction viewDetailsAction;
    bool showErrorIcon = false;
    bool showSuccessIcon = false;
    int durationSeconds = 5;
};

// The toast overlay of the shell. The window implements it; tests use RecordingToastService.
class ToastService
{
public:
    using ToastId = quint64;

    virtual ~ToastService() = default;
    // Each completes once the toast is on screen, not when it closes.
    virtual QCoro::Task<ToastId> showCustomToast(CustomToast toast) = 0;
    virtual QCoro::Task<ToastId> showLoadingToast() = 0;
    // A toast that stays until dismissed; `content` names the view shown in it.
    virtual ToastId showNotice(QString content) = 0;
    // A plain message at the bottom of the screen; it replaces the one shown there.
    virtual void showMessage(QString text) = 0;
    virtual void dismiss(ToastId id) = 0;

    // The overlay in use; none until the shell installs one (toasts are then dropped).
    static ToastService *current();
    static void install(ToastService *service);
};

// The application's toast calls, in their usual argument order.
QCoro::Task<> showCustomToast(QString title, QString description, QColor color, bool showCopy,
                              ToastAction copyAction, ToastAction shareAction, bool showViewDetails,
                              ToastAction viewDetailsAction, bool showErrorIcon, bool showSuccessIcon,
                              int durationSeconds);
QCoro::Task<> showLoadingToast();

// Records every toast; `active` holds the ids still on screen (notices until dismissed).
class RecordingToastService : public ToastService
{
public:
    struct Shown
    {
        ToastId id;
        QString kind; // "custom", "loading" or the notice content
        CustomToast toast;
    };

    QList<Shown> shown;
    QList<ToastId> active;
    QStringList messages; // every bottom message, in order; the last is the one on screen

    QCoro::Task<ToastId> showCustomToast(CustomToast toast) override
    {
        const auto id = ++m_next;
        shown.append({id, QStringLiteral("custom"), std::move(toast)});
        co_return id;
    }
    QCoro::Task<ToastId> showLoadingToast() override
    {
        const auto id = ++m_next;
        shown.append({id, QStringLiteral("loading"), {}});
        co_return id;
    }
    ToastId showNotice(QString content) override
    {
        const auto id = ++m_next;
        shown.append({id, content, {}});
        active.append(id);
        return id;
    }
    void showMessage(QString text) override { messages.append(text); }
    void dismiss(ToastId id) override { active.removeAll(id); }

    int countOf(const QString &kind) const
    {
        int n = 0;
        for (const auto &s : shown)
            n += s.kind == kind;
        return n;
    }

private:
    ToastId m_next = 0;
};

} // namespace pelko
