#pragma once

#include <QMap>
#include <QSettings>
#include <QString>

#include <memory>
#include <optional>

namespace pelko::platform {

// The small, unprotected preferences store ("firstTime", "__theme_mode__").
class Preferences
{
public:
    virtual ~Preferences() = default;
    // False when the store exists but cannot be read: an absent key then means nothing.
    virtual bool isReadable() const { return true; }
    virtual std::optional<bool> getBool(const QString &key) const = 0;
    virtual void setBool(const QString &key, bool value) = 0;
    virtual void remove(const QString &key) = 0;
};

// QSettings in the platform's usual place, or in an INI file when a path is given.
class SettingsPreferences : public Preferences
{
public:
    SettingsPreferences();
    explicit SettingsPreferences(const QString &iniPath);

    bool isReadable() const override;
    std::optional<bool> getBool(const QString &key) const override;
    void setBool(const QString &key, bool value) override;
    void remove(const QString &key) override;

private:
    std::unique_ptr<QSettings> m_settings;
};

class MemoryPreferences : public Preferences
{
public:
    QMap<QString, bool> values;
    int writes = 0;
    bool readable = true;

    bool isReadable() const override { return readable; }
    std::optional<bool> getBool(const QString &key) const override
    {
        const auto it = values.constFind(key);
        return it == values.constEnd() ? std::nullopt : std::optional<bool>(*it);
    }
    void setBool(const QString &key, bool value) override
    {
        values.insert(key, value);
        ++writes;
    }
    void remove(const QString &key) override
    {
        values.remove(key);
        ++writes;
    }
};

} // namespace pelko::platform
