#pragma once
// The settings choosers in the screenshot tool, over a fixture wallet (no network): each as its
// page in a narrow window and as the settings' dialog over the desktop home in a wide one.

#include <QString>

// settings-display, settings-fiat, settings-default-input, settings-default-output,
// settings-manage.
bool isSettingsChooserShot(const QString &what);
void showSettingsChooserShot(const QString &what, bool wide);
