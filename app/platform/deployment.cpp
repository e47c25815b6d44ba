/*
 * Builds a deployment's configuration as a map from setting name to text, driven by one table that
 * gives each setting its kind and default. Loading starts from the defaults, then passes the
 * file's entries and after them the environment's variables through apply(), so the later source
 * wins. A value that fails the test of its kind leaves the map as it was and adds a line to the
 * problem list instead of throwing. Lookups by name and the printable summary then read the same
 * map.
 */
#include "deployment.h"

#include <QDir>
#include <QFile>
#include <QHostAddress>
#include <QJsonDocument>
#include <QStandardPaths>
#include <QUrl>

namespace pelko {

const QList<Deployment::Setting> &Deployment::settings()
{
    using K = Kind;
    // Built on the first call and kept until the program ends, so find() can hand out pointers
    // into it. A new row is enough for the file, the environment and summary() to accept a
    // setting; its name also fixes its environment variable through envName().
    static const QList<Setting> all = {
        // Hosted backend
        {"supabaseUrl", K::Url, ""},
        {"supabaseAnonKey", K::Secret, ""},
        // Market data
        {"marketDataUrl", K::Url, "https://pro-api.coingecko.com"},
        {"priceApiKey", K::Secret, ""},
        // The maker's REST API (history) and its token
        {"pelkoApiUrl", K::Url, ""},
        {"pelkoApiToken", K::Secret, ""},
        // Signing key of the per-call tokens of the EVM and Solana JSON-RPC endpoints
        {"quickNodePrivate", K::Secret, ""},
        // Chain endpoints
        {"ethereumRpcUrl", K::Url, ""},
        {"arbitrumRpcUrl", K::Url, ""},
        {"bscRpcUrl", K::Url, ""},
        {"solanaRpcUrl", K::Url, ""},
        {"bitcoinIndexerUrl", K::Text, "https://api.blockcypher.com/v1/#chainName#/main"},
        {"bitcoinIndexerToken", K::Secret, ""},
        {"bitcoinIndexerSecondToken", K::Secret, ""},
        {"thorchainNodeUrl", K::Url, ""},
        {"thorchainRpcUrl", K::Url, ""},
        {"mayaNodeUrl", K::Url, ""},
        {"mayaRpcUrl", K::Url, ""},
        {"mayaMidgardUrl", K::Url, ""},
        {"mayaQuoteUrl", K::Url, ""},
        {"kujiraNodeUrl", K::Url, ""},
        {"kujiraRpcUrl", K::Url, ""},
        {"cardanoIndexerUrl", K::Url, ""},
        {"cardanoProjectId", K::Secret, ""},
        {"radixNodeUrl", K::Url, ""},
        {"radixApiKey", K::Secret, ""},
        {"pelkoArbitrumContract", K::Text, ""},
        {"pelkoBscContract", K::Text, ""},
        {"pelkoSolanaMint", K::Text, ""},
        {"arbitrumExplorerTxPrefix", K::Url, ""},
        {"ethereumExplorerTxPrefix", K::Url, ""},
        // Images loaded over the network
        {"flagImageUrl", K::Url, "https://flagcdn.com"},
        {"fileStorageUrl", K::Url, ""},
        {"walletLogoBaseUrl", K::Url, ""},
        // The privacy policy's deployer texts: its eleven paragraphs in heading order, separated by
        // blank lines (empty: the built-in wording), and the support address of its last section
        {"privacyPolicyText", K::Text, ""},
        {"supportEmail", K::Text, ""},
        // Connectivity watch
        {"connectivityHost", K::Text, "example.com"},
        {"forceOnline", K::Flag, "false"},
        // Local stores: a file secure store instead of the keychain, and a preferences file
        {"secureStoreFile", K::Text, ""},
        {"preferencesFile", K::Text, ""},
    };
    return all;
}

namespace {

// Matches the exact spelling, case included; null means that the table has no such setting.
const Deployment::Setting *find(const QString &name)
{
    for (const auto &s : Deployment::settings()) {
        if (name == QLatin1String(s.name))
            return &s;
    }
    return nullptr;
}

bool isLoopback(const QString &host)
{
    if (host.compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0)
        return true;
    const QHostAddress address(host);
    return !address.isNull() && address.isLoopback();
}

} // namespace

Deployment::Deployment()
{
    // The defaults go in directly, without apply(), so every known name has an entry before any
    // override is tried.
    for (const auto &s : settings())
        m_values.insert(QLatin1String(s.name), QString::fromUtf8(s.defaultValue));
}

// Puts an underscore before each capital except a leading one, then upper-cases: "supabaseAnonKey"
// gives PELKO_SUPABASE_ANON_KEY, and "pelkoApiUrl" gives PELKO_PELKO_API_URL.
QString Deployment::envName(const char *settingName)
{
    QString out = QStringLiteral("PELKO_");
    for (const char *c = settingName; *c; ++c) {
        const QChar ch = QLatin1Char(*c);
        if (ch.isUpper() && c != settingName)
            out += QLatin1Char('_');
        out += ch.toUpper();
    }
    return out;
}

bool Deployment::isAcceptableUrl(const QString &text)
{
    if (text.isEmpty())
        return true; // not configured
    const QUrl url(text, QUrl::StrictMode);
    // Text without a scheme, such as "example.com", parses as a relative path with no host, so it
    // stops here.
    if (!url.isValid() || url.host().isEmpty())
        return false;
    const QString scheme = url.scheme().toLower();
    if (scheme == QLatin1String("https"))
        return true;
    return scheme == QLatin1String("http") && isLoopback(url.host());
}

// The single way in for overrides from the file, the environment and set(). Messages carry the
// source and the setting's name but not the value, so a secret put under the wrong name does not
// reach them.
void Deployment::apply(const QString &name, const QString &value, const QString &source)
{
    const auto *setting = find(name);
    if (!setting) {
        m_problems.append(QStringLiteral("%1: unknown setting \"%2\"").arg(source, name));
        return;
    }
    if (setting->kind == Kind::Url && !isAcceptableUrl(value)) {
        m_problems.append(QStringLiteral("%1: \"%2\" must be an https address (http only to loopback)").arg(source, name));
        return;
    }
    // The comparison is case-sensitive, so "True" is refused. An accepted "1" is stored as it is,
    // which is why flag() tests for both spellings.
    if (setting->kind == Kind::Flag && value != QLatin1String("true") && value != QLatin1String("false")
        && value != QLatin1String("1") && value != QLatin1String("0")) {
        m_problems.append(QStringLiteral("%1: \"%2\" must be true or false").arg(source, name));
        return;
    }
    m_values.insert(name, value);
}

void Deployment::set(const QString &name, const QString &value)
{
    apply(name, value, QStringLiteral("override"));
}

// An unknown name reads as an empty string and so gives false.
bool Deployment::flag(const QString &name) const
{
    const QString v = value(name);
    return v == QLatin1String("true") || v == QLatin1String("1");
}

Deployment Deployment::load(const QString &file, const QProcessEnvironment &env)
{
    Deployment d;
    const QString fileSource = QStringLiteral("deployment file");
    // A missing file is normal and leaves no problem; one that exists but cannot be opened does.
    if (!file.isEmpty() && QFile::exists(file)) {
        QFile f(file);
        if (!f.open(QIODevice::ReadOnly)) {
            d.m_problems.append(QStringLiteral("%1 cannot be read").arg(fileSource));
        } else {
            QJsonParseError error{};
            const auto doc = QJsonDocument::fromJson(f.readAll(), &error);
            if (error.error != QJsonParseError::NoError || !doc.isObject()) {
                d.m_problems.append(QStringLiteral("%1 is not a JSON object").arg(fileSource));
            } else {
                const auto object = doc.object();
                for (auto it = object.begin(); it != object.end(); ++it) {
                    QString text;
                    // A JSON true becomes the text "true", which a flag accepts and a Url setting
                    // refuses for want of a host. Numbers, nulls, arrays and nested objects are
                    // reported, and the loop goes on with the next key.
                    if (it->isString())
                        text = it->toString();
                    else if (it->isBool())
                        text = it->toBool() ? QStringLiteral("true") : QStringLiteral("false");
                    else {
                        d.m_problems.append(QStringLiteral("%1: \"%2\" must be a text").arg(fileSource, it.key()));
                        continue;
                    }
                    d.apply(it.key(), text, fileSource);
                }
            }
        }
    }
    // Walks the table rather than the environment, so a misspelled PELKO_ variable goes unnoticed,
    // unlike an unknown key in the file.
    for (const auto &s : settings()) {
        const QString var = envName(s.name);
        // Tests for presence, not content: an empty PELKO_MARKET_DATA_URL clears the built-in
        // address, while an empty PELKO_FORCE_ONLINE is reported and the earlier value stays.
        if (env.contains(var))
            d.apply(QLatin1String(s.name), env.value(var), QStringLiteral("environment"));
    }
    return d;
}

QString Deployment::defaultFilePath()
{
    // Read straight from the environment because it decides which file is loaded; it has no row in
    // the table. An empty variable counts as unset.
    const QString fromEnv = qEnvironmentVariable("PELKO_DEPLOYMENT_FILE");
    if (!fromEnv.isEmpty())
        return fromEnv;
    // This folder depends on the application's name, so that must be set before the call.
    return QDir(QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation))
        .filePath(QStringLiteral("deployment.json"));
}

Deployment Deployment::loadDefault()
{
    return load(defaultFilePath(), QProcessEnvironment::systemEnvironment());
}

QString Deployment::summary() const
{
    QStringList parts;
    for (const auto &s : settings()) {
        const QString name = QLatin1String(s.name);
        const QString v = value(name);
        if (s.kind == Kind::Secret)
            parts.append(name + (v.isEmpty() ? QStringLiteral("=(empty)") : QStringLiteral("=(set)")));
        else
            parts.append(name + QLatin1Char('=') + v);
    }
    return parts.join(QStringLiteral(", "));
}

} // namespace pelko
