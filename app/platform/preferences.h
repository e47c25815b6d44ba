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
    // The flag under `key`; none when it is absent or holds something other than a flag.
    virtual std::optional<bool> getBool(const QString &key) const = 0;
    // Whether `key` holds any value at all (a flag or not).
    virtual bool contains(const QString &key) const = 0;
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
    bool contains(const QString &key) const override;
    void setBool(const QString &key, bool value) override;
    void remove(const QString &key) override;

private:
    std::unique_ptr<QSettings> m_settings;
};

class MemoryPreferences : public Preferences
{
public:
    QMap<QString, bool> values;
    // Values that are present but are not flags.
    QMap<QString, QString> otherValues;
    int writes = 0;
    bool readable = true;

    bool isReadable() const override { return readable; }
    bool contains(const QString &key) const override { return values.contains(key) || otherValues.contains(key); }
    std::optional<bool> getBool(const QString &key) const override
    {
        const auto it = values.constFind(key);
        return it == values.constEnd() ? std::nullopt : std::optional<bool>(*it);
    }
    void setBool(const QString &key, bool value) override
    {
        otherValues.remove(key);
        values.insert(key, value);
        ++writes;
    }
    void remove(const QString &key) override
    {
        values.remove(key);
        otherValues.remove(key);
        ++writes;
    }
};

} // namespace pelko::platform
