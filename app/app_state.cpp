/*
 * Holds the application's state in memory and keeps part of it in the secure store. A persisted
 * setter changes its field first, then hands a write to queueWrite(), which does not wait for it;
 * storeReady() holds such writes back until initializePersistedState() has been given a store.
 * That load fills the fields directly, one loader per entry, and finally decides whether the
 * wallet list may be saved. Wallets take a separate path: they change in memory only, and
 * saveWallets() writes the whole list under the shared write lock. Deployment values have to be
 * applied before the load, since stored entries override them.
 */
#include "app_state.h"

#include "app_state_store.h"
#include "backend/schema/util/fiat_currencies.h"
#include "corvane/async/detached.h"
#include "payments/held_store.h"
#include "platform/deployment.h"

#include <QDebug>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPointer>

namespace SSE = SecureStoreExtensions;
using pelko::platform::SecureStore;
using pelko::platform::SecureStoreError;

namespace {

// These names are the storage format. Renaming one leaves the value saved under the old name
// unread.
const QString kHasSetupWallet = QStringLiteral("cv_hasSetupWallet");
const QString kCurrentWalletIndex = QStringLiteral("cv_currentWalletIndex");
const QString kFavoriteTokens = QStringLiteral("cv_favoriteTokens");
const QString kPelkoApiToken = QStringLiteral("cv_pelkoApiToken");
const QString kIsBiometricEnabled = QStringLiteral("cv_isBiometricEnabled");
const QString kWalletsBiometricStatus = QStringLiteral("cv_walletsBiometricStatus");
const QString kHasAcceptedPrivacyPolicy = QStringLiteral("cv_hasAcceptedPrivacyPolicy");
const QString kIdleSeconds = QStringLiteral("cv_idleSeconds");
const QString kAllCurrencies = QStringLiteral("cv_allCurrencies");
const QString kDefaultOutputCrypto = QStringLiteral("cv_defaultOutputCrypto");
const QString kDefaultInputCrypto = QStringLiteral("cv_defaultInputCrypto");
const QString kDefaultCurrencyFiat = QStringLiteral("cv_defaultCurrencyFiat");
const QString kQuickNodePrivate = QStringLiteral("cv_quickNodePrivate");
const QString kSeenContactsInfo = QStringLiteral("cv_seenContactsInfo");
const QString kTransactionsFilter = QStringLiteral("cv_transactionsFilter");
const QString kHideBalance = QStringLiteral("cv_hideBalance");

// Goes through the same decoder as a stored filter. Both lists are given as the JSON text "[]",
// not as JSON arrays.
TransactionsFilterStructPtr defaultTransactionsFilter()
{
    QJsonObject map;
    map.insert(QStringLiteral("tokens"), QStringLiteral("[]"));
    map.insert(QStringLiteral("categories"), QStringLiteral("[]"));
    return TransactionsFilterStruct::fromSerializableMap(map);
}

// Gives nothing for broken JSON and also for valid JSON of another kind: "[1]" parses but is an
// array. "{}" gives an empty object, so callers test the optional, not its content.
std::optional<QJsonObject> jsonObject(const QString &text)
{
    QJsonParseError error{};
    const auto doc = QJsonDocument::fromJson(text.toUtf8(), &error);
    if (error.error != QJsonParseError::NoError || !doc.isObject())
        return std::nullopt;
    return doc.object();
}

// Runs one loader. A loader that fails for its own reasons (a value that does not decode) is
// skipped; a store that cannot be read is passed on, never taken as an empty store.
QCoro::Task<> safeInit(QCoro::Task<> loader)
{
    try {
        // A QCoro task starts running when it is created; an exception it met is kept in the task
        // and comes out at this await, inside the try.
        co_await loader;
    } catch (const SecureStoreError &) {
        // This handler has to stand before the general one, which would otherwise swallow the
        // store error and let the load go on with defaults.
        throw;
    } catch (...) {
    }
}

// The order matters: clear() alone would give the buffer back with its characters still in it.
void wipe(QString &secret)
{
    // Overwrite the buffer when it is ours alone; a copy shared elsewhere is not ours to touch.
    if (secret.isDetached())
        secret.fill(QChar(u'\0'));
    secret.clear();
}

} // namespace

const QStringList &CVAppState::persistedKeys()
{
    static const QStringList keys = {
        kHasSetupWallet,     kCurrentWalletIndex,    kFavoriteTokens,       kPelkoApiToken,
        kIsBiometricEnabled, kWalletsBiometricStatus, kHasAcceptedPrivacyPolicy, kIdleSeconds,
        kAllCurrencies,      kDefaultOutputCrypto,   kDefaultInputCrypto,   kDefaultCurrencyFiat,
        kQuickNodePrivate,   kSeenContactsInfo,      kTransactionsFilter,   kHideBalance,
    };
    return keys;
}

// The default keychain store is built with this list, so a new secure-store entry has to be added
// here or in persistedKeys() to be covered by the first-start wipe.
QStringList CVAppState::knownSecureStoreKeys()
{
    return persistedKeys()
           + QStringList{walletListKey, QStringLiteral("password"), QStringLiteral("passEnc"), PendingPayments::storeKey,
                         PendingPayments::notSentKey};
}

// Nothing here deletes the object, so the pointer can be kept for the whole run. The secrets of
// this instance are therefore cleared by explicit calls, not by the destructor.
CVAppState *CVAppState::instance()
{
    static CVAppState *state = new CVAppState();
    return state;
}

CVAppState::CVAppState(QObject *parent)
    : QObject(parent), m_allCurrencies(builtInFiatCurrencies()), m_transactionsFilter(defaultTransactionsFilter())
{
}

CVAppState::~CVAppState()
{
    clearTempPassword();
    clearTempMnemonic();
}

// The signal comes after the change, so watchers read the finished state. If the change throws, no
// signal is sent. Without a change, as from notify(), only the signal goes out.
void CVAppState::update(const std::function<void()> &change)
{
    if (change)
        change();
    emit changed();
}

// Assigns the fields directly, so no deployment value is written to the store. The later load
// replaces the Pelko token and the QuickNode value when the store has entries for them; the price
// key and the Cardano project id have no stored entry and stay as set here.
void CVAppState::applyDeployment(const pelko::Deployment &deployment)
{
    m_priceApiKey = deployment.priceApiKey();
    m_pelkoApiToken = deployment.pelkoApiToken();
    m_quickNodePrivate = deployment.quickNodePrivate();
    m_cardanoProjectId = deployment.cardanoProjectId();
    FiatFlagSources sources;
    // Assigned only when configured, so that an unset value does not overwrite the default in
    // FiatFlagSources. The storage address below is taken even when empty.
    if (!deployment.value(QStringLiteral("flagImageUrl")).isEmpty())
        sources.flagServiceUrl = deployment.value(QStringLiteral("flagImageUrl"));
    sources.fileStorageUrl = deployment.value(QStringLiteral("fileStorageUrl"));
    m_allCurrencies = builtInFiatCurrencies(sources);
}

void CVAppState::clearTempPassword()
{
    wipe(m_tempPassword);
}

void CVAppState::clearTempMnemonic()
{
    wipe(m_tempMnemonic);
}

// --- persisted setters ---

void CVAppState::queueWrite(QCoro::Task<> write, const QString &key)
{
    // Not awaited: the field already holds the new value. A failed write leaves the old value in
    // the store and is only logged, by key (the error texts never carry a value).
    corvane::async::runDetached(std::move(write),
                                corvane::async::logErrorSink(QStringLiteral("Could not save %1: ").arg(key)));
}

// Called after the field has changed. On false the new value lives in memory only: it is not
// written once the store opens, and the load may replace it with the stored one.
bool CVAppState::storeReady(const QString &key) const
{
    if (m_secureStorage)
        return true;
    qWarning().noquote() << QStringLiteral("%1 changed before the secure store was opened; not saved").arg(key);
    return false;
}

void CVAppState::setHasSetupWallet(bool value)
{
    m_hasSetupWallet = value;
    if (!storeReady(kHasSetupWallet))
        return;
    queueWrite(SSE::setBool(m_secureStorage, kHasSetupWallet, value), kHasSetupWallet);
}

void CVAppState::setCurrentWalletIndex(int value)
{
    m_currentWalletIndex = value;
    if (!storeReady(kCurrentWalletIndex))
        return;
    queueWrite(SSE::setInt(m_secureStorage, kCurrentWalletIndex, value), kCurrentWalletIndex);
}

void CVAppState::setFavoriteTokens(QList<Chains> value)
{
    m_favoriteTokens = std::move(value);
    persistFavoriteTokens();
}

// Shared by the setter and the add and remove helpers, so each change rewrites the whole list.
// Chains are stored by name because the loader turns names back with deserializeEnum; renaming an
// enum member would make it discard lists that contain the old name.
void CVAppState::persistFavoriteTokens()
{
    if (!storeReady(kFavoriteTokens))
        return;
    QStringList names;
    for (auto chain : m_favoriteTokens)
        names.append(enumName(chain));
    queueWrite(SSE::setStringList(m_secureStorage, kFavoriteTokens, names), kFavoriteTokens);
}

void CVAppState::setIsBiometricEnabled(bool value)
{
    m_isBiometricEnabled = value;
    if (!storeReady(kIsBiometricEnabled))
        return;
    queueWrite(SSE::setBool(m_secureStorage, kIsBiometricEnabled, value), kIsBiometricEnabled);
}

void CVAppState::setWalletsBiometricStatus(QList<bool> value)
{
    m_walletsBiometricStatus = std::move(value);
    if (!storeReady(kWalletsBiometricStatus))
        return;
    // Stored as words: a list of true and false becomes "true", "false". The loader compares with
    // "true" and reads any other text as false.
    QStringList items;
    for (bool flag : m_walletsBiometricStatus)
        items.append(flag ? QStringLiteral("true") : QStringLiteral("false"));
    queueWrite(SSE::setStringList(m_secureStorage, kWalletsBiometricStatus, items), kWalletsBiometricStatus);
}

void CVAppState::setHasAcceptedPrivacyPolicy(bool value)
{
    m_hasAcceptedPrivacyPolicy = value;
    if (!storeReady(kHasAcceptedPrivacyPolicy))
        return;
    queueWrite(SSE::setBool(m_secureStorage, kHasAcceptedPrivacyPolicy, value), kHasAcceptedPrivacyPolicy);
}

void CVAppState::setIdleSeconds(int value)
{
    m_idleSeconds = value;
    if (!storeReady(kIdleSeconds))
        return;
    queueWrite(SSE::setInt(m_secureStorage, kIdleSeconds, value), kIdleSeconds);
}

void CVAppState::setTransactionsFilter(TransactionsFilterStructPtr value)
{
    // A null filter becomes an empty one, because serialize() below is called through the pointer.
    m_transactionsFilter = value ? std::move(value) : std::make_shared<TransactionsFilterStruct>();
    if (!storeReady(kTransactionsFilter))
        return;
    queueWrite(SSE::setString(m_secureStorage, kTransactionsFilter, m_transactionsFilter->serialize()), kTransactionsFilter);
}

void CVAppState::setHideBalance(bool value)
{
    m_hideBalance = value;
    if (!storeReady(kHideBalance))
        return;
    queueWrite(SSE::setBool(m_secureStorage, kHideBalance, value), kHideBalance);
}

// --- update helpers ---

void CVAppState::updateWalletsAtIndex(int index, const std::function<WalletStructPtr(WalletStructPtr)> &change)
{
    // An index out of range is ignored without a report; change is not called then.
    if (index < 0 || index >= m_wallets.size())
        return;
    // Holding the old pointer keeps that wallet alive and comparable after change has run. The
    // comparison below is by identity, not content: an equal wallet in another object does not
    // count as the current one.
    const WalletStructPtr old = m_wallets[index];
    WalletStructPtr next = change(old);
    if (!next)
        next = std::make_shared<WalletStruct>();
    // Has to come before the move into the list, which leaves next empty.
    if (m_currentWallet == old)
        m_currentWallet = next;
    m_wallets[index] = std::move(next);
}

// Touches the list only. The current wallet and its index stay as they are, so the caller has to
// adjust them: after removing entry 0, an index of 2 means what used to be entry 3. The stored
// list changes only with saveWallets().
void CVAppState::removeAtIndexFromWallets(int index)
{
    if (index < 0 || index >= m_wallets.size())
        return;
    m_wallets.removeAt(index);
}

void CVAppState::updateCurrentWalletStruct(const std::function<void(WalletStruct &)> &change)
{
    // The pointer is never null: it starts with an empty wallet, and both places that replace it
    // put an empty one in for null. The object is edited in place, so a list entry that shares it
    // changes too.
    change(*m_currentWallet);
}

// A null result becomes an empty record, so the list gets no null entry from here. Unlike the
// wallet helper, this one does not carry a replaced object over to the selected chain.
void CVAppState::updateSupportedChainsAtIndex(int index, const std::function<ChainDataStructPtr(ChainDataStructPtr)> &change)
{
    if (index < 0 || index >= m_supportedChains.size())
        return;
    auto next = change(m_supportedChains[index]);
    m_supportedChains[index] = next ? std::move(next) : std::make_shared<ChainDataStruct>();
}

void CVAppState::addToFavoriteTokens(Chains value)
{
    m_favoriteTokens.append(value);
    persistFavoriteTokens();
}

void CVAppState::removeFromFavoriteTokens(Chains value)
{
    // Removes the first match only. Adding does not check for duplicates, so a chain added twice
    // is still a favorite after one removal. The list is written even when nothing matched.
    m_favoriteTokens.removeOne(value);
    persistFavoriteTokens();
}

// The deletion goes through the same queue as the writes, so a set followed by a delete leaves no
// entry. A failed deletion is logged with the "Could not save" text.
void CVAppState::deleteFavoriteTokens()
{
    if (!storeReady(kFavoriteTokens))
        return;
    queueWrite(SSE::deleteSync(m_secureStorage, kFavoriteTokens), kFavoriteTokens);
}

void CVAppState::deleteCurrentWalletIndex()
{
    if (!storeReady(kCurrentWalletIndex))
        return;
    queueWrite(SSE::deleteSync(m_secureStorage, kCurrentWalletIndex), kCurrentWalletIndex);
}

void CVAppState::deleteWalletsBiometricStatus()
{
    if (!storeReady(kWalletsBiometricStatus))
        return;
    queueWrite(SSE::deleteSync(m_secureStorage, kWalletsBiometricStatus), kWalletsBiometricStatus);
}

QCoro::Task<> CVAppState::saveWallets()
{
    // Tested before waiting for the lock, so a refused save never joins the queue. As this is a
    // coroutine, the exception reaches the caller when the task is awaited.
    if (!m_walletsReadable)
        throw WalletListUnreadable();
    if (!m_secureStorage)
        throw SecureStoreError(QStringLiteral("The secure store is not open"));
    // The state may be destroyed while this waits, so members are used afterwards only once self
    // has been tested. The store pointer is copied for the same reason, and the store itself must
    // outlive the write.
    QPointer<CVAppState> self(this);
    SecureStore *store = m_secureStorage;
    auto guard = co_await SSE::writeLock().lock();
    if (!self)
        co_return;
    // Each wallet becomes one JSON string holding its serialized text, not a nested object. A null
    // wallet is written as an empty one, so positions in the stored list still match the indexes
    // in memory.
    QJsonArray items;
    for (const auto &wallet : std::as_const(m_wallets))
        items.append(wallet ? wallet->serialize() : WalletStruct().serialize());
    co_await store->write(walletListKey, QString::fromUtf8(QJsonDocument(items).toJson(QJsonDocument::Compact)));
    // Reached only when write() did not throw, so a failed save is not counted.
    if (self)
        ++m_walletListWrites;
}

// Nothing is done under the lock; getting it is the whole answer, and it is released on return.
// Writes queued after this call are not waited for.
QCoro::Task<> CVAppState::flushWrites()
{
    // Every write issued so far is queued on the lock already; ours comes after all of them.
    auto guard = co_await SSE::writeLock().lock();
}

// --- loading ---

QCoro::Task<> CVAppState::initializePersistedState(SecureStore *store)
{
    // Set first, since the loaders read through it. They assign the fields directly instead of
    // calling the setters, which would queue every loaded value to be written back.
    m_secureStorage = store;

    // 1. flag rule
    co_await safeInit([](CVAppState *s) -> QCoro::Task<> {
        // A flag is assigned whatever the read returns, while the integer and text rules below
        // keep the field's present value when the entry is absent.
        s->m_hasSetupWallet = co_await SSE::getBool(s->m_secureStorage, kHasSetupWallet);
    }(this));

    // 2. integer rule
    co_await safeInit([](CVAppState *s) -> QCoro::Task<> {
        const auto v = co_await SSE::getInt(s->m_secureStorage, kCurrentWalletIndex);
        if (v)
            s->m_currentWalletIndex = *v;
    }(this));

    // 3. list of Chains: one unknown name discards the whole list
    co_await safeInit([](CVAppState *s) -> QCoro::Task<> {
        const auto items = co_await SSE::getStringList(s->m_secureStorage, kFavoriteTokens);
        if (!items)
            co_return;
        // Collected aside and assigned only at the end: with three names of which the second is
        // unknown, the favorites stay as they were instead of shrinking to one.
        QList<Chains> chains;
        for (const auto &name : *items) {
            const auto chain = deserializeEnum<Chains>(name);
            if (!chain)
                co_return;
            chains.append(*chain);
        }
        s->m_favoriteTokens = chains;
    }(this));

    // 4. text rule
    co_await safeInit([](CVAppState *s) -> QCoro::Task<> {
        const auto v = co_await SSE::getString(s->m_secureStorage, kPelkoApiToken);
        if (v)
            s->m_pelkoApiToken = *v;
    }(this));

    // 5. flag rule
    co_await safeInit([](CVAppState *s) -> QCoro::Task<> {
        s->m_isBiometricEnabled = co_await SSE::getBool(s->m_secureStorage, kIsBiometricEnabled);
    }(this));

    // 6. list of flags
    co_await safeInit([](CVAppState *s) -> QCoro::Task<> {
        const auto items = co_await SSE::getStringList(s->m_secureStorage, kWalletsBiometricStatus);
        if (!items)
            co_return;
        QList<bool> flags;
        for (const auto &item : *items)
            flags.append(item == QLatin1String("true"));
        s->m_walletsBiometricStatus = flags;
    }(this));

    // 7. flag rule
    co_await safeInit([](CVAppState *s) -> QCoro::Task<> {
        s->m_hasAcceptedPrivacyPolicy = co_await SSE::getBool(s->m_secureStorage, kHasAcceptedPrivacyPolicy);
    }(this));

    // 8. integer rule; a negative delay is no delay at all, so the default lock stays in force
    co_await safeInit([](CVAppState *s) -> QCoro::Task<> {
        // A stored -5 is dropped and the default of 60 seconds stays; a stored 0 is accepted.
        const auto v = co_await SSE::getInt(s->m_secureStorage, kIdleSeconds);
        if (v && *v >= 0)
            s->m_idleSeconds = *v;
    }(this));

    // 9. list of currency records: an item that does not decode is reported and left out
    co_await safeInit([](CVAppState *s) -> QCoro::Task<> {
        const auto items = co_await SSE::getStringList(s->m_secureStorage, kAllCurrencies);
        if (!items)
            co_return;
        QList<FiatCurrencyStructPtr> currencies;
        for (const auto &item : *items) {
            FiatCurrencyStructPtr currency;
            if (const auto object = jsonObject(item)) {
                // Only the decoding is guarded here. The read stands outside the try, because this
                // handler would otherwise hide a store error from safeInit().
                try {
                    currency = FiatCurrencyStruct::fromSerializableMap(*object);
                } catch (const std::exception &) {
                }
            }
            if (currency)
                currencies.append(currency);
            else
                qDebug().noquote() << decodeFailureLine;
        }
        s->m_allCurrencies = currencies;
    }(this));

    // 10-12. enum rule: a name of no member leaves the field empty
    co_await safeInit([](CVAppState *s) -> QCoro::Task<> {
        // An absent entry keeps the default, Bitcoin, but an entry with an unknown name replaces
        // it with no value. The next two loaders work alike, the fiat one with USD as its default.
        const auto v = co_await SSE::getString(s->m_secureStorage, kDefaultOutputCrypto);
        if (v)
            s->m_defaultOutputCrypto = deserializeEnum<Chains>(*v);
    }(this));
    co_await safeInit([](CVAppState *s) -> QCoro::Task<> {
        const auto v = co_await SSE::getString(s->m_secureStorage, kDefaultInputCrypto);
        if (v)
            s->m_defaultInputCrypto = deserializeEnum<Chains>(*v);
    }(this));
    co_await safeInit([](CVAppState *s) -> QCoro::Task<> {
        const auto v = co_await SSE::getString(s->m_secureStorage, kDefaultCurrencyFiat);
        if (v)
            s->m_defaultCurrencyFiat = deserializeEnum<Fiats>(*v);
    }(this));

    // 13. text rule
    co_await safeInit([](CVAppState *s) -> QCoro::Task<> {
        const auto v = co_await SSE::getString(s->m_secureStorage, kQuickNodePrivate);
        if (v)
            s->m_quickNodePrivate = *v;
    }(this));

    // 14. flag rule
    co_await safeInit([](CVAppState *s) -> QCoro::Task<> {
        s->m_seenContactsInfo = co_await SSE::getBool(s->m_secureStorage, kSeenContactsInfo);
    }(this));

    // 15. record rule: a text that does not decode is reported and leaves the field as it is
    co_await safeInit([](CVAppState *s) -> QCoro::Task<> {
        const auto text = co_await SSE::getString(s->m_secureStorage, kTransactionsFilter);
        if (!text)
            co_return;
        // Stays null both for text that is no JSON object and for an object the decoder rejects,
        // so one test below covers the two cases.
        TransactionsFilterStructPtr filter;
        if (const auto object = jsonObject(*text)) {
            try {
                filter = TransactionsFilterStruct::fromSerializableMap(*object);
            } catch (const std::exception &) {
            }
        }
        if (filter)
            s->m_transactionsFilter = filter;
        else
            qDebug().noquote() << decodeFailureLine;
    }(this));

    // 16. flag rule
    co_await safeInit([](CVAppState *s) -> QCoro::Task<> {
        s->m_hideBalance = co_await SSE::getBool(s->m_secureStorage, kHideBalance);
    }(this));

    // 17. pending payments: a damaged entry is reported and left out; an unreadable store stops
    // the load like any other entry
    co_await safeInit(PendingPayments::of(*this).load());

    // A stored list must be read before any list is saved. The flag alone does not tell: it is
    // written after the first wallet's list, so a start after a crash (or a failed flag write)
    // between the two finds a list with no flag.
    if (m_hasSetupWallet) {
        // The list exists but is not read here. Until other code reads it and calls
        // setWalletsReadable(true), saveWallets() throws.
        m_walletsReadable = false;
    } else {
        // Not wrapped in safeInit(), so any failure of this read stops the load instead of passing
        // for a missing list. Only presence counts, the text is not decoded: no entry lets the
        // first wallet be saved, while an entry without the flag blocks saving until it has been
        // read.
        const std::optional<QString> stored = co_await m_secureStorage->read(walletListKey);
        m_walletsReadable = !stored.has_value();
    }
}
