/*
 * Filters links by their form, then passes them to the desktop; launch() relies on open() having
 * checked first.
 */
#include "url_launcher.h"

#include <QDesktopServices>

namespace pelko::platform {

bool UrlLauncher::isAllowed(const QUrl &url)
{
    // https:page parses but has no host, so it stops here.
    if (!url.isValid() || url.host().isEmpty())
        return false;
    const QString scheme = url.scheme().toLower();
    return scheme == QLatin1String("https") || scheme == QLatin1String("http");
}

bool SystemUrlLauncher::launch(const QUrl &url)
{
    return QDesktopServices::openUrl(url);
}

} // namespace pelko::platform
