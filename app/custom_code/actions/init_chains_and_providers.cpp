/*
 * Turns the backend's swap provider and token rows into data structs and hands the two lists to a
 * sink, providers first and chains last. loadIntoState is the path into the application state,
 * whether the load starts early or on demand. An early load parks its result in one static slot;
 * initChainsAndProviders takes it out for the same state and waits for it, or loads afresh when
 * there is none to take. installHostedBackend has to run before the hosted load, which uses the
 * client initialized there.
 */
#include "custom_code/actions/init_chains_and_providers.h"

#include "backend/supabase/database/table.h"
#include "backend/supabase/supabase.h"
#include "app_state.h"
#include "corvane/async/async_result.h"
#include "corvane/async/detached.h"
#include "managers/app_helpers.h"

#include <QDebug>
#include <QPointer>

#include <cmath>
#include <exception>
#include <optional>
#include <stdexcept>
#include <vector>

CVColor hexToColor(const QString &text)
{
    QString hex = text.toUpper();
    hex.remove(u'#');
    // Six digits carry no alpha, so an opaque one goes in front: "#1a2B3c" becomes "1A2B3C", then
    // "FF1A2B3C".
    if (hex.size() == 6)
        hex.prepend(QStringLiteral("FF"));
    bool ok = false;
    // Empty text and text over eight digits skip toUInt, so ok stays false and the throw below
    // covers them too. Shorter text is read as a plain number: "FFF" gives 0x00000FFF.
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

// None is no error here: callers skip such a row, so the backend may list chains or providers that
// the enum does not know.
template <class E>
std::optional<E> enumFromColumn(const QJsonValue &v)
{
    return v.isString() ? deserializeEnum<E>(v.toString()) : std::nullopt;
}

} // namespace

namespace {

// The builder travels into the request's frame, so a request may outlive the caller's copy.
QCoro::Task<QJsonArray> rowsOf(PostgrestFilterBuilder query)
{
    QJsonArray rows = co_await query.execute();
    co_return rows;
}

// Every request awaited, each answer or failure in its place.
struct Rows
{
    QJsonArray rows;
    std::exception_ptr failure;
};

// Stores a failure instead of throwing it, so a caller can await a whole batch and then decide
// which failure to report. QCoro tasks start when called, so the request is already under way when
// the task is returned.
QCoro::Task<Rows> settled(QCoro::Task<QJsonArray> request)
{
    Rows result;
    try {
        result.rows = co_await std::move(request);
    } catch (...) {
        result.failure = std::current_exception();
    }
    co_return result;
}

} // namespace

QCoro::Task<> loadChainsAndProviders(const SupabaseClient &client, ChainsAndProvidersSink sink)
{
    // The requests go out together: one after another, each waited for a round trip of the
    // backend, and the first page waited for all of them.
    auto providersRequest = settled(
        rowsOf(client.from(QStringLiteral("app_swap_provider"), QStringLiteral("*, swap_providers(status_check_url)"))));
    auto tokensRequest = settled(rowsOf(client.from(QStringLiteral("app_token"), QStringLiteral("*, tokens(conversion)"))));
    // Both are awaited before either failure is looked at, so a failed provider request does not
    // end the load while the token request is still running.
    const Rows providerAnswer = co_await std::move(providersRequest);
    const Rows tokenAnswer = co_await std::move(tokensRequest);
    if (providerAnswer.failure)
        std::rethrow_exception(providerAnswer.failure);
    const QJsonArray &providerRows = providerAnswer.rows;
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

    // Looked at only now, so the providers have reached the sink even if the token request failed.
    if (tokenAnswer.failure)
        std::rethrow_exception(tokenAnswer.failure);
    const QJsonArray &tokenRows = tokenAnswer.rows;

    // One request per usable token, all at once; the rows are then read in the backend's order.
    std::vector<QCoro::Task<Rows>> entryRequests;
    for (const QJsonValue &v : tokenRows) {
        const QJsonObject row = v.toObject();
        // This test must stay the same as the one in the chain loop below, which finds its answer
        // by counting the rows that pass. With a known, an unknown and a known chain, answers 0
        // and 1 belong to rows 0 and 2.
        if (!enumFromColumn<Chains>(row.value(QStringLiteral("internal_id"))))
            continue;
        const QJsonValue tokenId = row.value(QStringLiteral("token_id"));
        auto query = client.from(QStringLiteral("token_swap_provider"));
        if (tokenId.isDouble())
            query.eq(QStringLiteral("token_id"), static_cast<qint64>(tokenId.toDouble()));
        else
            query.eq(QStringLiteral("token_id"), tokenId.isString() ? tokenId.toString() : QStringLiteral("null"));
        entryRequests.push_back(settled(rowsOf(std::move(query))));
    }
    std::vector<Rows> entryAnswers;
    entryAnswers.reserve(entryRequests.size());
    // The requests are all under way, so awaiting them in turn adds no round trips. Failures come
    // back inside Rows, so one failed request does not keep the later ones from being awaited.
    for (auto &request : entryRequests) {
        Rows answer = co_await std::move(request);
        entryAnswers.push_back(std::move(answer));
    }
    size_t nextEntries = 0;

    // "parent" and "fee_token" name another row's "id".
    auto chainOfRowId = [&](const QJsonValue &id) -> std::optional<Chains> {
        if (id.isNull() || id.isUndefined())
            return std::nullopt;
        // Searches the raw rows rather than the chains built so far, so a row may name one that
        // comes after it. A named row whose own chain is unknown gives none.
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

        const Rows &entryAnswer = entryAnswers[nextEntries++];
        if (entryAnswer.failure)
            std::rethrow_exception(entryAnswer.failure);
        const QJsonArray &entryRows = entryAnswer.rows;

        QList<SwapProviderDataStructPtr> entries;
        for (const QJsonValue &e : entryRows) {
            const QJsonObject entryRow = e.toObject();
            std::optional<SwapProviders> provider;
            // Joins in memory through the provider rows fetched at the start. The first row with
            // the same id decides; if its provider is unknown, the entry is dropped.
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
            // JSON numbers arrive as doubles, so a whole value is recognised by equalling its
            // floor: 100000000 is stored as an integer, 0.5 goes on to the throw. A null or
            // missing value leaves the factor as none.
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

namespace {

// The sink's lambdas refer to locals in this coroutine's frame, which lasts because the load is
// awaited here. The caller must keep state and client alive until the load ends.
QCoro::Task<> loadIntoState(CVAppState *state, const SupabaseClient &client)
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

// The load started before the Load page asked for it.
struct EarlyLoad
{
    // Turns null when the state is destroyed, so a new state at the same address is not taken for
    // the one this load was started for.
    QPointer<CVAppState> state;
    corvane::async::AsyncResult<bool> result;
};

std::optional<EarlyLoad> &earlyLoad()
{
    static std::optional<EarlyLoad> load;
    return load;
}

QCoro::Task<> loadEarly(CVAppState *state, const SupabaseClient *client, corvane::async::AsyncResult<bool> result)
{
    // The load runs detached, so success and failure both go into the shared result, where
    // initChainsAndProviders picks them up.
    try {
        co_await loadIntoState(state, *client);
        result.setValue(true);
    } catch (...) {
        result.setError(std::current_exception());
    }
}

} // namespace

void startChainsAndProviders(CVAppState *state, const SupabaseClient &client)
{
    // Does nothing while a load is still parked, whichever state that was started for.
    if (earlyLoad())
        return;
    EarlyLoad load{state, {}};
    earlyLoad() = load;
    corvane::async::runDetached(loadEarly(state, &client, load.result), corvane::async::logErrorSink(QString()));
}

QCoro::Task<> initChainsAndProviders(CVAppState *state, const SupabaseClient &client)
{
    if (earlyLoad() && earlyLoad()->state == state) {
        // The copy keeps the result after the slot is emptied. Emptying comes before the wait, so
        // a failed load is reported once and a retry finds nothing parked.
        const corvane::async::AsyncResult<bool> early = earlyLoad()->result;
        earlyLoad().reset();
        co_await early;
        co_return;
    }
    co_await loadIntoState(state, client);
}

void startHostedChainsAndProviders()
{
    startChainsAndProviders(CVAppState::instance(), SupaCorvane::instance().client());
}

void installHostedBackend(const QUrl &url, const QString &anonKey)
{
    if (url.isEmpty())
        qWarning().noquote() << QStringLiteral("No backend is configured (supabaseUrl); chains cannot be loaded");
    else
        SupaCorvane::initialize(url, anonKey);
    // The state and the client are looked up when the hook runs, not here. The hook is set even
    // without an address.
    pelko::WalletServiceHooks::current().initChainsAndProviders = []() -> QCoro::Task<> {
        co_await initChainsAndProviders(CVAppState::instance(), SupaCorvane::instance().client());
    };
}
