#pragma once
// What the settings screens use beyond the wallet flows: the state, the backend of the cloud copy,
// the platform test and version, the window width, and the openers of the choosers. Each is a hook
// so that tests run the screens with fakes; an unset hook is the application's own.

#include <QCoro/QCoroTask>
#include <QString>
#include <QUrl>
#include <QVariantMap>

#include <functional>
#include <optional>

class CVAppState;
class SupabaseClient;

struct SettingsServices
{
    // The wallet flows' state (OnboardingServices) when unset.
    CVAppState *state = nullptr;
    // The started backend when unset (tests of the real backend hand their own).
    const SupabaseClient *backend = nullptr;
    std::function<QCoro::Task<bool>()> isMac;
    std::function<QString()> versionNumber;
    // The wallet flows' window width (WalletScreensServices) when unset.
    std::function<int()> windowWidth;

    static SettingsServices &current();
    CVAppState *appState() const;
    int currentWindowWidth() const;
    QCoro::Task<bool> runIsMac() const;
    QString runVersionNumber() const;
};

namespace settings {

// The shared confirmation dialog: true for `yes` (the brand-coloured button), false for `no`,
// nothing when it was tapped away.
QCoro::Task<std::optional<bool>> confirm(QString title, QString text, QString yes, QString no);

// Opens a screen of another room by its file name as a dialog; a screen not part of this build
// opens nothing. Completes when it closes; answers whether it opened.
QCoro::Task<bool> openDialogByFile(QString fileName, QVariantMap properties = {});

} // namespace settings
