#pragma once
// What the swap services need of the screen that called them: the theme's error colour, the
// window width, the two shared dialogs and a route push. The shell implements it over the router
// and the dialog components; tests record the calls.

#include <QColor>
#include <QCoro/QCoroTask>
#include <QString>

#include <optional>
#include <utility>
#include <vector>

namespace pelko::services {

class SwapUiContext
{
public:
    using QueryParams = std::vector<std::pair<QString, QString>>; // already serialised

    virtual ~SwapUiContext() = default;
    // The error colour of the light or dark palette in force.
    virtual QColor errorColor() const = 0;
    virtual int windowWidth() const = 0;
    // The information dialog ("Ok"); completes when it is closed.
    virtual QCoro::Task<> showInfoDialog(QString title, QString message) = 0;
    // The confirmation dialog: true (confirm), false (cancel), nothing when dismissed.
    virtual QCoro::Task<std::optional<bool>> showConfirmDialog(QString title, QString message, QString confirmCaption,
                                                               QString cancelCaption) = 0;
    virtual void pushRoute(QString name, QueryParams params) = 0;
};

} // namespace pelko::services
