#pragma once

#include <QHash>
#include <QJsonObject>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

namespace pelko {

// Hosts, credentials and switches that belong to a deployment rather than to the source. Each has
// a built-in default (empty for every secret); a JSON object file in the user's config directory
// overrides the defaults, and environment variables PELKO_<NAME> override both. Values are never
// logged: summary() shows secrets only as set or empty.
class Deployment
{
public:
    enum class Kind { Text, Secret, Url, Flag };

    struct Setting
    {
        const char *name;
        Kind kind;
        const char *defaultValue;
    };

    // Every setting the application knows, in a stable order.
    static const QList<Setting> &settings();

    Deployment(); // built-in defaults only

    // Defaults, then `file` (when it exists), then `env`. Problems (an unreadable file, a value of
    // the wrong type, an http address to a host that is not loopback) keep the earlier value and
    // are listed in problems(), by setting name only.
    static Deployment load(const QString &file, const QProcessEnvironment &env);
    // The usual sources: PELKO_DEPLOYMENT_FILE or <config dir>/deployment.json, and the process
    // environment.
    static Deployment loadDefault();
    static QString defaultFilePath();
    static QString envName(const char *settingName);

    QString value(const QString &name) const { return m_values.value(name); }
    bool flag(const QString &name) const;
    const QStringList &problems() const { return m_problems; }
    QString summary() const;

    // Overrides for tests and for the start-up code.
    void set(const QString &name, const QString &value);

    QString supabaseUrl() const { return value(QStringLiteral("supabaseUrl")); }
    QString supabaseAnonKey() const { return value(QStringLiteral("supabaseAnonKey")); }
    QString marketDataUrl() const { return value(QStringLiteral("marketDataUrl")); }
    QString priceApiKey() const { return value(QStringLiteral("priceApiKey")); }
    QString pelkoApiUrl() const { return value(QStringLiteral("pelkoApiUrl")); }
    QString pelkoApiToken() const { return value(QStringLiteral("pelkoApiToken")); }
    QString quickNodePrivate() const { return value(QStringLiteral("quickNodePrivate")); }
    QString cardanoProjectId() const { return value(QStringLiteral("cardanoProjectId")); }
    QString connectivityHost() const { return value(QStringLiteral("connectivityHost")); }
    bool forceOnline() const { return flag(QStringLiteral("forceOnline")); }
    QString secureStoreFile() const { return value(QStringLiteral("secureStoreFile")); }
    QString preferencesFile() const { return value(QStringLiteral("preferencesFile")); }

    // https, or http to a loopback host.
    static bool isAcceptableUrl(const QString &url);

private:
    void apply(const QString &name, const QString &value, const QString &source);

    QHash<QString, QString> m_values;
    QStringList m_problems;
};

} // namespace pelko
