#pragma once

#include <QList>
#include <QUrl>

namespace pelko::platform {

// Opens web links in the user's browser. Only http and https addresses with a host are opened;
// anything else (file:, javascript:, custom schemes) is refused, since link prefixes come from
// outside data.
class UrlLauncher
{
public:
    virtual ~UrlLauncher() = default;

    static bool isAllowed(const QUrl &url);
    bool open(const QUrl &url)
    {
        return isAllowed(url) && launch(url);
    }

protected:
    virtual bool launch(const QUrl &url) = 0;
};

// The system browser (QDesktopServices); corvane::launchURL opens every link through it.
class SystemUrlLauncher : public UrlLauncher
{
protected:
    bool launch(const QUrl &url) override;
};

class RecordingUrlLauncher : public UrlLauncher
{
public:
    QList<QUrl> opened;

protected:
    bool launch(const QUrl &url) override
    {
        opened.append(url);
        return true;
    }
};

} // namespace pelko::platform
