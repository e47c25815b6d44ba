/*
 * Keeps boolean flags in QSettings and answers with an empty optional where no flag can be read.
 * Both changing methods sync before they return instead of leaving the write to a later event loop
 * pass.
 */
#include "preferences.h"

namespace pelko::platform {

SettingsPreferences::SettingsPreferences() : m_settings(std::make_unique<QSettings>()) {}

SettingsPreferences::SettingsPreferences(const QString &iniPath)
    : m_settings(std::make_unique<QSettings>(iniPath, QSettings::IniFormat))
{
}

bool SettingsPreferences::isReadable() const
{
    return m_settings->status() == QSettings::NoError;
}

std::optional<bool> SettingsPreferences::getBool(const QString &key) const
{
    const QVariant value = m_settings->value(key);
    // QSettings answers an absent key with an invalid variant.
    if (!value.isValid())
        return std::nullopt;
    // INI files hand flags back as text.
    if (value.typeId() == QMetaType::QString) {
        // Only the exact words count: "true" gives true, while "True" or "1" gives none, although
        // contains() reports the key as present.
        const QString text = value.toString();
        if (text == QLatin1String("true"))
            return true;
        if (text == QLatin1String("false"))
            return false;
        return std::nullopt;
    }
    return value.toBool();
}

bool SettingsPreferences::contains(const QString &key) const
{
    return m_settings->contains(key);
}

void SettingsPreferences::setBool(const QString &key, bool value)
{
    m_settings->setValue(key, value);
    m_settings->sync();
}

void SettingsPreferences::remove(const QString &key)
{
    m_settings->remove(key);
    m_settings->sync();
}

} // namespace pelko::platform
