#include "custom_code/actions/init_chains_and_providers.h"

#include "backend/supabase/database/table.h"
#include "backend/supabase/supabase.h"
#include "app_state.h"
#include "managers/app_helpers.h"

#include <QDebug>

#include <cmath>
#include <stdexcept>

CVColor hexToColor(const QString &text)
{
    QString hex = text.toUpper();
    hex.remove(u'#');
    if (hex.size() == 6)
        hex.prepend(QStringLiteral("FF"));
    bool ok = false;
    const quint32 argb = hex.isEmpty() || hex.size() > 8 ? 0 : hex.toUInt(&ok, 16);
    if (!ok)
        throw std::invalid_argument("Invalid colour: not a hexadecimal number");
    return CVColor(argb);
}

namespace {

// Optional text column: absent or null gives none; anything but text is an error.
std::optional<QString> text(const QJsonObject &row, const char *column)
{
    const QJsonValue v = row.value(QLatin1String(column));
    if (v.isUndefined() || v.isNull())
        return std::nullopt;
    if (!v.isString())
        throw std::runtime_error(std::string("Column ") + column + " is not text");
    return v.toString();
}

// The embedded row of a many-to-one relation; missing is an error.
QJsonObject related(const QJsonObject &row, const char *relation)
{
    const QJsonValue v = row.value(QLatin1String(relation));
    if (!v.isObject())
        throw std::runtime_error(std::string("Missing related ") + relation + " row");
    return v.toObject();
}

template <class E>
std::optional<E> enumFromColumn(const QJsonValue &v)
{
    return v.isString() ? deserializeEnum<E>(v.toString()) : std::nullopt;
}

} // namespace

QCoro::Task<> loadChainsAndProviders(const SupabaseClient &client, ChainsAndProvidersSink sink)
{
    const QJsonArray providerRows =
        co_await client.from(QStringLiteral("app_swap_provider"), QStringLiteral("*, swap_providers(status_check_url)"))
            .execute();
    QList<SupportedSwapProviderDataStructPtr> providers;
    for (const QJsonValue &v : providerRows) {
        const QJsonObject row = v.toObject();
        const auto provider = enumFromColumn<SwapProviders>(row.value(QStringLiteral("internal_id")));
        if (!provider)
            continue;
        auto entry = std::make_shared<SupportedSwapProviderDataStruct>();
        entry->setSwapProvider(*provider)
            .setStatusCheckUrl(text(related(row, "swap_providers"), "status_check_url"))
            .setName(text(row, "name"));
        providers.append(entry);
    }
    if (sink.setSupportedSwapProviders)
        sink.setSupportedSwapProviders(providers);

    const QJsonArray tokenRows =
        co_await client.from(QStringLiteral("app_token"), QStringLiteral("*, tokens(conversion)")).execute();

    // "parent" and "fee_token" name another row's "id".
    auto chainOfRowId = [&](const QJsonValue &id) -> std::optional<Chains> {
        if (id.isNull() || id.isUndefined())
            return std::nullopt;
        for (const QJsonValue &v : tokenRows) {
            const QJsonObject other = v.toObject();
            if (other.value(QStringLiteral("id")) == id)
                return enumFromColumn<Chains>(other.value(QStringLiteral("internal_id")));
        }
        return std::nullopt;
    };

    QList<ChainDataStructPtr> chains;
    for (const QJsonValue &v : tokenRows) {
        const QJsonObject row = v.toObject();
        const auto chain = enumFromColumn<Chains>(row.value(QStringLiteral("internal_id")));
        if (!chain)
            continue;

        const QJsonValue tokenId = row.value(QStringLiteral("token_id"));
        auto query = client.from(QStringLiteral("token_swap_provider"));
        if (tokenId.isDouble())
            query.eq(QStringLiteral("token_id"), static_cast<qint64>(tokenId.toDouble()));
        else
            query.eq(QStringLiteral("token_id"), tokenId.isString() ? tokenId.toString() : QStringLiteral("null"));
        const QJsonArray entryRows = co_await query.execute();

        QList<SwapProviderDataStructPtr> entries;
        for (const QJsonValue &e : entryRows) {
            const QJsonObject entryRow = e.toObject();
            std::optional<SwapProviders> provider;
            for (const QJsonValue &p : providerRows) {
                if (p.toObject().value(QStringLiteral("swap_provider_id")) == entryRow.value(QStringLiteral("swap_provider_id"))) {
                    provider = enumFromColumn<SwapProviders>(p.toObject().value(QStringLiteral("internal_id")));
                    break;
                }
            }
            if (!provider)
                continue;
            const QJsonValue conversion = entryRow.value(QStringLiteral("conversion"));
            std::optional<qint64> factor;
            if (conversion.isDouble() && conversion.toDouble() == std::floor(conversion.toDouble()))
                factor = static_cast<qint64>(conversion.toDouble());
            else if (!conversion.isNull() && !conversion.isUndefined())
                throw std::runtime_error("Column conversion of token_swap_provider is not an integer");
            auto entry = std::make_shared<SwapProviderDataStruct>();
            entry->setSwapProvider(*provider)
                .setIsAvailable(true)
                .setConversion(factor)
                .setStatusCheckKey(text(entryRow, "status_check_key"));
            entries.append(entry);
        }

        const QJsonValue conversion = related(row, "tokens").value(QStringLiteral("conversion"));
        if (!conversion.isDouble())
            throw std::runtime_error("Missing conversion of the related tokens row");
        const QJsonValue colour = row.value(QStringLiteral("primaryChainColor"));
        if (!colour.isString())
            throw std::runtime_error("Column primaryChainColor is not text");

        auto record = std::make_shared<ChainDataStruct>();
        record->setName(text(row, "name"))
            .setLogo(text(row, "logo"))
            .setAbbreviation(text(row, "abbreviation"))
            .setId(*chain)
            .setFactoryName(text(row, "factory_name"))
            .setIndexerID(text(row, "indexer_id"))
            .setScannerPrefix(text(row, "scanner_prefix"))
            .setDefaultQuoteSwapAddress(text(row, "default_quote_swap_address"))
            .setConversion(conversion.toDouble())
            .setShareUrlId(text(row, "share_url_id"))
            .setIsSelected(true)
            .setSwapProviders(entries)
            .setParent(chainOfRowId(row.value(QStringLiteral("parent"))))
            .setFeeToken(chainOfRowId(row.value(QStringLiteral("fee_token"))))
            .setPrimaryChainColor(hexToColor(colour.toString()));
        chains.append(record);
    }
    if (sink.setSupportedChains)
        sink.setSupportedChains(chains);
}

QCoro::Task<> initChainsAndProviders(CVAppState *state, const SupabaseClient &client)
{
    qsizetype providers = 0, chains = 0;
    co_await loadChainsAndProviders(
        client, {[&](QList<SupportedSwapProviderDataStructPtr> list) {
                     providers = list.size();
                     state->setSupportedSwapProviders(std::move(list));
                 },
                 [&](QList<ChainDataStructPtr> list) {
                     chains = list.size();
                     state->update([&] { state->setSupportedChains(std::move(list)); });
                 }});
    qInfo().noquote() << QStringLiteral("Loaded %1 chains and %2 swap providers from the backend").arg(chains).arg(providers);
}

void installHostedBackend(const QUrl &url, const QString &anonKey)
{
    if (url.isEmpty())
        qWarning().noquote() << QStringLiteral("No backend is configured (supabaseUrl); chains cannot be loaded");
    else
        SupaCorvane::initialize(url, anonKey);
    pelko::WalletServiceHooks::current().initChainsAndProviders = []() -> QCoro::Task<> {
        co_await initChainsAndProviders(CVAppState::instance(), SupaCorvane::instance().client());
    };
}
