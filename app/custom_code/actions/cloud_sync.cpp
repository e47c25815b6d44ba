#include "cloud_sync.h"

#include "app_state.h"
#include "backend/supabase/database/table.h"
#include "backend/supabase/supabase.h"
#include "corvane/async/async_semaphore.h"
#include "custom_code/actions/chain_gateway.h"
#include "custom_code/actions/contact_merge.h"
#include "custom_code/actions/recovery_phrase.h"
#include "custom_code/actions/secret_text.h"
#include "custom_code/actions/wallet_list.h"
#include "custom_code/actions/wallet_work.h"
#include "managers/app_helpers.h"

#include <chainlib/chains/bitcoin/bitcoin.h>
#include <chainlib/encoding.h>
#include <chainlib/hash.h>
#include <chainlib/secp256k1.h>

#include <openssl/evp.h>

#include <QDebug>
#include <QJsonArray>
#include <QJsonDocument>
#include <QPointer>

#include <algorithm>
#include <atomic>
#include <initializer_list>
#include <memory>
#include <optional>

namespace pelko::services {

namespace {

constexpr int kNonceBytes = 12;
constexpr int kTagBytes = 16;
// The backend stores at most 524,288 hex characters; older rows may be larger, so reading allows
// some room, but an answer far beyond it is refused before it is decoded.
constexpr qsizetype kMaxCopyHex = 4 * 1024 * 1024;

QString toHex(chainlib::ByteView bytes)
{
    return QString::fromStdString(chainlib::toHex(bytes));
}

chainlib::Bytes fromHex(const QString &text, const char *what)
{
    const std::string latin = text.toStdString();
    if (!chainlib::isHex(latin))
        throw CloudCopyError(std::string("The cloud copy's ") + what + " is not hexadecimal");
    return chainlib::fromHex(latin);
}

QJsonValue parse(const QByteArray &text, const char *what)
{
    QJsonParseError error{};
    // Wrapped so that a bare text or number parses too.
    const QJsonDocument doc = QJsonDocument::fromJson("[" + text + "]", &error);
    if (error.error != QJsonParseError::NoError || !doc.isArray() || doc.array().size() != 1)
        throw CloudCopyError(std::string("The cloud copy's ") + what + " is not valid JSON");
    return doc.array().at(0);
}

struct Cipher
{
    EVP_CIPHER_CTX *ctx = EVP_CIPHER_CTX_new();
    ~Cipher() { EVP_CIPHER_CTX_free(ctx); }
};

void checkSizes(chainlib::ByteView key, chainlib::ByteView nonce)
{
    if (key.size() != 32 || nonce.size() != size_t(kNonceBytes))
        throw CloudCopyError("AES-256-GCM needs a 32-byte key and a 12-byte nonce");
}

corvane::async::AsyncMutex &syncLock()
{
    static corvane::async::AsyncMutex lock;
    return lock;
}

// The wallet a synchronisation started for left the list, or is no longer in use.
struct WalletGone
{
};

// The phrase given does not derive the wallet's own Bitcoin address.
struct PhraseNotWallets
{
};

// What one run holds of the wallet's secrets; wiped as soon as its wallet is left.
struct RunSecrets
{
    std::unique_ptr<SecretUtf8> phrase;
    std::shared_ptr<const CloudSyncKeys> keys;
    void wipe()
    {
        phrase.reset();
        keys.reset();
    }
};

struct DerivedKeys
{
    std::shared_ptr<const CloudSyncKeys> keys;
    std::string address;
};

// The wallet's Bitcoin address as its accounts are derived: native SegWit at the chain's path.
std::string bitcoinAddressOf(chainlib::PhraseKeys &keys)
{
    const chainlib::BTCChainSpecs &spec = chainlib::BTCChainSpecs::chainSpecs(chainlib::BTCChains::bitcoin);
    const chainlib::Bytes publicKey = chainlib::secp256k1::publicKey(keys.bip32Key(spec.derivationPath));
    const auto hash = chainlib::hash160(publicKey);
    return chainlib::segwitAddressEncode(spec.network.bech32Prefix, 0, hash);
}

// The sync flags one run decides on; held back until commit() when `deferred`.
class PendingSyncFlags
{
public:
    PendingSyncFlags(WalletStructPtr wallet, bool deferred) : m_wallet(std::move(wallet)), m_deferred(deferred) {}

    bool configs() const { return m_configs.value_or(m_wallet->syncConfigs()); }
    bool contacts() const { return m_contacts.value_or(m_wallet->syncContacts()); }
    void setConfigs(bool on)
    {
        m_configs = on;
        if (!m_deferred)
            m_wallet->setSyncConfigs(on);
    }
    void setContacts(bool on)
    {
        m_contacts = on;
        if (!m_deferred)
            m_wallet->setSyncContacts(on);
    }
    void commit()
    {
        if (m_configs)
            m_wallet->setSyncConfigs(*m_configs);
        if (m_contacts)
            m_wallet->setSyncContacts(*m_contacts);
    }

private:
    WalletStructPtr m_wallet;
    bool m_deferred;
    std::optional<bool> m_configs;
    std::optional<bool> m_contacts;
};

} // namespace

namespace {

std::atomic<int> g_successfulSyncs{0};

bool hasField(const ConfigDataStruct &c, const QString &field)
{
    if (field == u"defaultFiat")
        return c.hasDefaultFiat();
    if (field == u"defaultInputCrypto")
        return c.hasDefaultInputCrypto();
    if (field == u"defaultOutputCrypto")
        return c.hasDefaultOutputCrypto();
    return c.hasSupportedChains();
}

void copyField(const ConfigDataStruct &from, ConfigDataStruct &to, const QString &field)
{
    if (field == u"defaultFiat")
        to.setDefaultFiat(from.hasDefaultFiat() ? std::optional(from.defaultFiat()) : std::nullopt);
    else if (field == u"defaultInputCrypto")
        to.setDefaultInputCrypto(from.hasDefaultInputCrypto() ? std::optional(from.defaultInputCrypto()) : std::nullopt);
    else if (field == u"defaultOutputCrypto")
        to.setDefaultOutputCrypto(from.hasDefaultOutputCrypto() ? std::optional(from.defaultOutputCrypto()) : std::nullopt);
    else
        to.setSupportedChains(from.hasSupportedChains() ? std::optional(from.supportedChains()) : std::nullopt);
}

bool sameField(const ConfigDataStruct &a, const ConfigDataStruct &b, const QString &field)
{
    ConfigDataStruct x, y;
    copyField(a, x, field);
    copyField(b, y, field);
    return x == y;
}

// The shown-assets list is marked asset by asset: "supportedChains/<asset>"; a bare
// "supportedChains" (older records, or the device's settings kept whole) marks the whole list.
const QString kShownAssets = QStringLiteral("supportedChains");
const QString kShownAssetMark = kShownAssets + QLatin1Char('/');

QString assetKey(const ChainDataStruct &asset)
{
    return asset.id() ? enumName(*asset.id()) : asset.name();
}

ChainDataStructPtr assetIn(const QList<ChainDataStructPtr> &list, const QString &key)
{
    for (const auto &asset : list)
        if (asset && assetKey(*asset) == key)
            return asset;
    return nullptr;
}

// An asset a settings record does not list is shown, as one whose flag is unset.
bool shownIn(const ConfigDataStruct &settings, const QString &key)
{
    const ChainDataStructPtr asset = assetIn(settings.supportedChains(), key);
    return !asset || asset->isSelected();
}

// The copy's list, each asset marked here taken from the device's list, and the assets only the
// device lists kept: a list from a device that offers fewer assets never shortens this one.
QList<ChainDataStructPtr> mergeShownAssets(const QList<ChainDataStructPtr> &cloud, const QList<ChainDataStructPtr> &local,
                                           const QSet<QString> &localWins)
{
    QList<ChainDataStructPtr> out;
    QSet<QString> listed;
    for (const auto &asset : cloud) {
        if (!asset)
            continue;
        const QString key = assetKey(*asset);
        listed.insert(key);
        const ChainDataStructPtr mine = localWins.contains(kShownAssetMark + key) ? assetIn(local, key) : nullptr;
        out.append(mine ? mine : asset);
    }
    for (const auto &asset : local)
        if (asset && !listed.contains(assetKey(*asset)))
            out.append(asset);
    return out;
}

// The offered list shows what the merged settings show, so that the screens follow the copy and
// the next change on this device is marked for the asset it changes only. Records are replaced,
// not changed: the wallet's settings list may share them.
void showAssetsAsSettings(CVAppState &state, const ConfigDataStruct &settings)
{
    if (!settings.hasSupportedChains())
        return;
    const QList<ChainDataStructPtr> offered = state.supportedChains();
    for (int i = 0; i < offered.size(); ++i) {
        if (!offered[i])
            continue;
        const bool shown = shownIn(settings, assetKey(*offered[i]));
        if (offered[i]->isSelected() == shown)
            continue;
        state.updateSupportedChainsAtIndex(i, [shown](ChainDataStructPtr asset) {
            auto copy = std::make_shared<ChainDataStruct>(*asset);
            copy->setIsSelected(shown);
            return copy;
        });
    }
}

const QString kSettingsIdsKey = QStringLiteral("syncIds");
// No settings record has more marks than fields and offered assets; ids are drawn 20 characters.
constexpr qsizetype kMaxSettingsIds = 1024;
constexpr qsizetype kMaxIdText = 128;

// A copy's settings ids; unset when it carries none, or none in a form this version writes (the
// copy is then read by value, as an older version's).
std::optional<SettingsIds> readSettingsIds(const QJsonValue &value)
{
    if (!value.isObject() || value.toObject().size() > kMaxSettingsIds)
        return std::nullopt;
    SettingsIds out;
    const QJsonObject object = value.toObject();
    for (auto it = object.begin(); it != object.end(); ++it) {
        if (!it.value().isString() || it.key().size() > kMaxIdText || it.value().toString().size() > kMaxIdText)
            return std::nullopt;
        out.insert(it.key(), it.value().toString());
    }
    return out;
}

QByteArray contactsText(const QList<ContactStructPtr> &contacts)
{
    QJsonArray texts;
    for (const auto &contact : contacts)
        texts.append(contact ? contact->serialize() : QString());
    return QJsonDocument(texts).toJson(QJsonDocument::Compact);
}

} // namespace

const QStringList &settingsFieldNames()
{
    static const QStringList names{QStringLiteral("defaultFiat"), QStringLiteral("defaultInputCrypto"),
                                   QStringLiteral("defaultOutputCrypto"), QStringLiteral("supportedChains")};
    return names;
}

QStringList changedSettingsFields(const ConfigDataStruct &before, const ConfigDataStruct &after)
{
    QStringList out;
    for (const QString &field : settingsFieldNames())
        if (field != kShownAssets && !sameField(before, after, field))
            out.append(field);
    QStringList assets;
    for (const auto *list : {&after.supportedChains(), &before.supportedChains()})
        for (const auto &asset : *list)
            if (asset && !assets.contains(assetKey(*asset)))
                assets.append(assetKey(*asset));
    for (const QString &key : assets)
        if (shownIn(before, key) != shownIn(after, key))
            out.append(kShownAssetMark + key);
    return out;
}

bool sameSettingsMark(const ConfigDataStruct &a, const ConfigDataStruct &b, const QString &mark)
{
    if (mark.startsWith(kShownAssetMark))
        return shownIn(a, mark.mid(kShownAssetMark.size())) == shownIn(b, mark.mid(kShownAssetMark.size()));
    return sameField(a, b, mark);
}

void copySettingsMark(const ConfigDataStruct &from, ConfigDataStruct &to, const QString &mark)
{
    if (!mark.startsWith(kShownAssetMark)) {
        copyField(from, to, mark);
        return;
    }
    const QString key = mark.mid(kShownAssetMark.size());
    const bool shown = shownIn(from, key);
    QList<ChainDataStructPtr> list = to.supportedChains();
    auto it = std::find_if(list.begin(), list.end(), [&](const auto &asset) { return asset && assetKey(*asset) == key; });
    if (it != list.end()) {
        auto copy = std::make_shared<ChainDataStruct>(**it);
        copy->setIsSelected(shown);
        *it = copy;
    } else if (const ChainDataStructPtr theirs = assetIn(from.supportedChains(), key)) {
        list.append(theirs);
    } else {
        return;  // listed on neither side: shown on both
    }
    to.setSupportedChains(list);
}

QStringList settingsMarks(const WalletStruct &wallet)
{
    if (!wallet.hasUnsyncedSettingsFields())
        return wallet.unsyncedSettings() ? settingsFieldNames() : QStringList();
    return wallet.unsyncedSettingsFields();
}

void markSettingsUnsynced(WalletStruct &wallet, const QStringList &fields)
{
    if (fields.isEmpty())
        return;
    QStringList marked = settingsMarks(wallet);
    for (const QString &field : fields)
        if (!marked.contains(field))
            marked.append(field);
    wallet.setUnsyncedSettingsFields(marked);
    wallet.setUnsyncedSettings(true);
}

QSet<QString> unsyncedSettingsFields(const WalletStruct &wallet)
{
    const QStringList marks = settingsMarks(wallet);
    return QSet<QString>(marks.begin(), marks.end());
}

ConfigDataStructPtr mergeSettings(const ConfigDataStruct &cloud, const ConfigDataStruct &local, const QSet<QString> &localWins)
{
    auto out = std::make_shared<ConfigDataStruct>(local);
    for (const QString &field : settingsFieldNames())
        if (field != kShownAssets && !localWins.contains(field) && hasField(cloud, field))
            copyField(cloud, *out, field);
    if (!localWins.contains(kShownAssets) && cloud.hasSupportedChains())
        out->setSupportedChains(mergeShownAssets(cloud.supportedChains(), local.supportedChains(), localWins));
    return out;
}

void settleSentSettings(WalletStruct &wallet, const ConfigDataStruct &copy, const std::optional<SettingsIds> &copyIds)
{
    const ConfigDataStructPtr sent = wallet.sentSettings();
    if (!sent)
        return;
    const ConfigDataStruct base = wallet.sentSettingsBase() ? *wallet.sentSettingsBase() : ConfigDataStruct();
    const ConfigDataStruct now = *wallet.settings();
    const QStringList &sentMarks = wallet.sentSettingsMarks();
    const bool byId = copyIds && wallet.sentSettingsIds().size() == sentMarks.size()
                      && wallet.sentSettingsReadIds().size() == sentMarks.size();
    // The upload never landed: the copy carries the id it carried before it (a write that had not
    // seen the upload may have put it back), or, without ids, holds the value from before.
    auto notLanded = [&](const QString &mark) {
        if (byId) {
            const qsizetype at = sentMarks.indexOf(mark);
            const QString id = copyIds->value(mark), readId = wallet.sentSettingsReadIds().at(at);
            // Neither copy carries an id for it: an older version wrote the field both times,
            // and only its value can tell.
            if (!id.isEmpty() || !readId.isEmpty())
                return id != wallet.sentSettingsIds().at(at) && id == readId;
        }
        return !sameSettingsMark(copy, *sent, mark) && sameSettingsMark(copy, base, mark);
    };
    QStringList kept;
    for (const QString &mark : settingsMarks(wallet)) {
        // Changed again since it was sent, or marked after: a change the copy has not seen.
        const bool unseen = !sentMarks.contains(mark) || !sameSettingsMark(now, *sent, mark);
        // Otherwise the copy holds the value sent, or a later one made elsewhere: either way it
        // has seen this change, and what it holds now stands.
        if (unseen || notLanded(mark))
            kept.append(mark);
    }
    wallet.setUnsyncedSettingsFields(kept.isEmpty() ? std::nullopt : std::optional(kept));
    wallet.setUnsyncedSettings(kept.isEmpty() ? std::nullopt : std::optional(true));
    wallet.setSentSettings(nullptr);
}

QStringList readStoredSyncState(WalletStruct &wallet)
{
    const QStringList unreadable = wallet.unreadableMarks();
    auto any = [&](std::initializer_list<const char *> keys) {
        return std::any_of(keys.begin(), keys.end(), [&](const char *key) { return unreadable.contains(QLatin1String(key)); });
    };
    // In memory only: the stored texts stay as they are until a synchronisation or a change sets
    // the marks anew.
    wallet.rebuildUnreadableMarks([&](WalletStruct &w) {
        if (any({"unsyncedContacts", "repairedContactIds", "contacts"}))
            w.setUnsyncedContacts(true);
        const bool upload = any({"sentSettings", "sentSettingsMarks", "sentSettingsBase", "sentSettingsIds", "sentSettingsReadIds"});
        if (upload || any({"unsyncedSettings", "unsyncedSettingsFields"})) {
            w.setUnsyncedSettingsFields(settingsFieldNames());
            w.setUnsyncedSettings(true);
        }
        if (upload)
            w.setSentSettings(nullptr);
        // A "yes" that does not read is none: the switches are held off and the user asked again
        // (WalletStruct::switchesHeld), so no run takes the copy up on a guess.
        // A value from before that is not known: no change back lifts a mark.
        if (any({"unsyncedSettingsBase", "unsyncedSettingsBaseMarks"}))
            w.setUnsyncedSettingsBase(nullptr, {});
    });
    readStoredContacts(wallet);
    return unreadable;
}

namespace {
AddressesNotKeptListener &addressesNotKeptListener()
{
    static AddressesNotKeptListener listener;
    return listener;
}
} // namespace

void setAddressesNotKeptListener(AddressesNotKeptListener listener)
{
    addressesNotKeptListener() = std::move(listener);
}

struct WalletWork::Watch
{
    QPointer<CVAppState> state;
    WalletStructPtr wallet;
    bool sawUnlocked = false;
    bool ended = false;
    QList<std::function<void()>> wipes;
    QMetaObject::Connection connection;

    void look()
    {
        if (ended)
            return;
        const bool inUse = state && wallet && state->currentWallet() == wallet && state->wallets().contains(wallet);
        if (inUse && state->isUnlocked())
            sawUnlocked = true;
        // Asked for before the unlock (the unlock's own step): only a lock after it ends the work.
        else if (!inUse || sawUnlocked)
            end();
    }
    void end()
    {
        ended = true;
        QObject::disconnect(connection);
        const QList<std::function<void()>> run = std::exchange(wipes, {});
        for (const auto &wipe : run)
            wipe();
    }
    ~Watch()
    {
        QObject::disconnect(connection);
        for (const auto &wipe : std::as_const(wipes))
            wipe();
    }
};

WalletWork::WalletWork(CVAppState *state, WalletStructPtr wallet) : m_watch(std::make_shared<Watch>())
{
    m_watch->state = state;
    m_watch->wallet = std::move(wallet);
    if (state) {
        m_watch->connection = QObject::connect(state, &CVAppState::changed, [watch = std::weak_ptr<Watch>(m_watch)] {
            if (const auto held = watch.lock())
                held->look();
        });
    }
    m_watch->look();
}

const WalletStructPtr &WalletWork::wallet() const
{
    return m_watch->wallet;
}

bool WalletWork::holds() const
{
    m_watch->look();
    return !m_watch->ended;
}

void WalletWork::onEnd(std::function<void()> wipe) const
{
    if (m_watch->ended)
        wipe();
    else
        m_watch->wipes.append(std::move(wipe));
}

int successfulSyncCount()
{
    return g_successfulSyncs.load();
}

QString hashAddressAsWalletId(const QString &address)
{
    const QByteArray utf8 = address.toUtf8();
    return toHex(chainlib::sha256(chainlib::asBytes(std::string_view(utf8.constData(), size_t(utf8.size())))));
}

CloudSyncKeys CloudSyncKeys::fromPhrase(const std::string &phrase)
{
    const chainlib::PhraseKeys keys = phraseKeys(phrase);
    return fromSeed(keys.seed());
}

CloudSyncKeys CloudSyncKeys::fromSeed(chainlib::ByteView seed)
{
    if (seed.size() != 64)
        throw std::invalid_argument("A BIP-39 seed has 64 bytes");
    CloudSyncKeys out;
    out.key = chainlib::SecretBytes(seed.subspan(0, 32));
    chainlib::Hash256 proof = chainlib::hmacSha256(seed.subspan(32, 32), chainlib::asBytes("pelko wallet_configs owner"));
    out.ownerProof = toHex(proof);
    chainlib::secureWipe(proof.data(), proof.size());
    return out;
}

SealedBytes aesGcmSeal(chainlib::ByteView key, chainlib::ByteView nonce, chainlib::ByteView plain)
{
    checkSizes(key, nonce);
    Cipher c;
    SealedBytes out;
    out.cipher.resize(plain.size() + 16);
    out.tag.resize(kTagBytes);
    int len = 0, total = 0;
    if (!c.ctx || EVP_EncryptInit_ex(c.ctx, EVP_aes_256_gcm(), nullptr, nullptr, nullptr) != 1
        || EVP_CIPHER_CTX_ctrl(c.ctx, EVP_CTRL_GCM_SET_IVLEN, kNonceBytes, nullptr) != 1
        || EVP_EncryptInit_ex(c.ctx, nullptr, nullptr, key.data(), nonce.data()) != 1
        || EVP_EncryptUpdate(c.ctx, out.cipher.data(), &len, plain.data(), int(plain.size())) != 1)
        throw std::runtime_error("Encryption failed");
    total = len;
    if (EVP_EncryptFinal_ex(c.ctx, out.cipher.data() + total, &len) != 1
        || EVP_CIPHER_CTX_ctrl(c.ctx, EVP_CTRL_GCM_GET_TAG, kTagBytes, out.tag.data()) != 1)
        throw std::runtime_error("Encryption failed");
    out.cipher.resize(size_t(total + len));
    return out;
}

chainlib::Bytes aesGcmOpen(chainlib::ByteView key, chainlib::ByteView nonce, chainlib::ByteView cipher,
                           chainlib::ByteView tag)
{
    checkSizes(key, nonce);
    if (tag.size() != size_t(kTagBytes))
        throw CloudCopyError("The cloud copy's tag must have 16 bytes");
    Cipher c;
    chainlib::Bytes plain(cipher.size() + 16);
    int len = 0;
    if (!c.ctx || EVP_DecryptInit_ex(c.ctx, EVP_aes_256_gcm(), nullptr, nullptr, nullptr) != 1
        || EVP_CIPHER_CTX_ctrl(c.ctx, EVP_CTRL_GCM_SET_IVLEN, kNonceBytes, nullptr) != 1
        || EVP_DecryptInit_ex(c.ctx, nullptr, nullptr, key.data(), nonce.data()) != 1
        || EVP_DecryptUpdate(c.ctx, plain.data(), &len, cipher.data(), int(cipher.size())) != 1)
        throw CloudCopyError("The cloud copy could not be decrypted");
    const int total = len;
    chainlib::Bytes expected(tag.begin(), tag.end());
    if (EVP_CIPHER_CTX_ctrl(c.ctx, EVP_CTRL_GCM_SET_TAG, kTagBytes, expected.data()) != 1
        || EVP_DecryptFinal_ex(c.ctx, plain.data() + total, &len) != 1) {
        chainlib::secureWipe(plain);
        throw CloudCopyError("The cloud copy could not be decrypted (its authentication failed)");
    }
    plain.resize(size_t(total + len));
    return plain;
}

QByteArray buildCloudPayload(const QList<ContactStructPtr> &contacts, const ConfigDataStruct &settings,
                             const std::optional<SettingsIds> &ids)
{
    QJsonArray texts;
    for (const auto &contact : contacts) {
        if (!contact) {
            texts.append(ContactStruct().serialize());
            continue;
        }
        // Where this device got an address from is its own: the copy never carries it.
        ContactStruct sent(*contact);
        if (contact->hasAddresses()) {
            QList<ContactAddressStructPtr> addresses;
            for (const auto &address : contact->addresses()) {
                auto bare = address ? std::make_shared<ContactAddressStruct>(*address) : nullptr;
                if (bare) {
                    bare->setInCopy(std::nullopt);
                    // Nor does it carry a stored text this device keeps because it did not read.
                    bare->setSyncId(address->hasSyncId() ? std::optional(address->syncId()) : std::nullopt);
                }
                addresses.append(bare);
            }
            sent.setAddresses(addresses);
        }
        texts.append(sent.serialize());
    }
    const QString contactsText = QString::fromUtf8(QJsonDocument(texts).toJson(QJsonDocument::Compact));
    QString settingsText = settings.serialize();
    if (ids) {
        QJsonObject object = QJsonDocument::fromJson(settingsText.toUtf8()).object();
        QJsonObject idObject;
        for (auto it = ids->begin(); it != ids->end(); ++it)
            idObject.insert(it.key(), it.value());
        object.insert(kSettingsIdsKey, idObject);
        settingsText = QString::fromUtf8(QJsonDocument(object).toJson(QJsonDocument::Compact));
    }
    return QJsonDocument(QJsonArray{contactsText, settingsText}).toJson(QJsonDocument::Compact);
}

CloudPayload decodeCloudPayload(const QByteArray &plain)
{
    const QJsonValue outer = parse(plain, "payload");
    if (!outer.isArray() || outer.toArray().size() != 2 || !outer.toArray().at(0).isString()
        || !outer.toArray().at(1).isString())
        throw CloudCopyError("The cloud copy's payload is not a pair of texts");
    const QJsonValue list = parse(outer.toArray().at(0).toString().toUtf8(), "contact list");
    if (!list.isArray())
        throw CloudCopyError("The cloud copy's contact list is not a list");
    CloudPayload out;
    try {
        for (const QJsonValue &item : list.toArray()) {
            const QJsonValue object = item.isString() ? parse(item.toString().toUtf8(), "contact") : QJsonValue();
            ContactStructPtr contact = object.isObject() ? ContactStruct::fromSerializableMap(object.toObject()) : nullptr;
            if (!contact)
                throw CloudCopyError("A contact of the cloud copy cannot be read");
            out.contacts.append(std::move(contact));
        }
        const QJsonValue settings = parse(outer.toArray().at(1).toString().toUtf8(), "settings");
        out.settings = settings.isObject() ? ConfigDataStruct::fromSerializableMap(settings.toObject()) : nullptr;
        out.settingsIds = readSettingsIds(settings.toObject().value(kSettingsIdsKey));
    } catch (const StructReadError &e) {
        throw CloudCopyError(std::string("The cloud copy cannot be read: ") + e.what());
    }
    if (!out.settings)
        throw CloudCopyError("The cloud copy's settings cannot be read");
    return out;
}

SealedCopy sealCloudCopy(chainlib::ByteView key, const QByteArray &plain)
{
    const chainlib::Bytes nonce = chainlib::randomBytes(kNonceBytes);
    const SealedBytes sealed = aesGcmSeal(key, nonce, chainlib::asBytes(std::string_view(plain.constData(), size_t(plain.size()))));
    return {toHex(sealed.cipher), toHex(nonce), toHex(sealed.tag)};
}

QByteArray openCloudCopy(chainlib::ByteView key, const SealedCopy &copy)
{
    if (copy.data.size() > kMaxCopyHex)
        throw CloudCopyError("The cloud copy is too large");
    const chainlib::Bytes nonce = fromHex(copy.iv, "nonce");
    if (nonce.size() != size_t(kNonceBytes))
        throw CloudCopyError("The cloud copy's nonce must have 12 bytes");
    chainlib::Bytes plain = aesGcmOpen(key, nonce, fromHex(copy.data, "data"), fromHex(copy.tag, "tag"));
    const QByteArray out(reinterpret_cast<const char *>(plain.data()), qsizetype(plain.size()));
    chainlib::secureWipe(plain);
    return out;
}

QCoro::Task<CloudSyncResult> syncWalletConfigs(CVAppState *state, QString phrase, bool keepLocalConfig,
                                               bool disableConfigs, bool disableContacts, bool activate,
                                               const SupabaseClient *client)
{
    // The wallet of this run is the one current now, not the one current when its turn comes.
    WalletStructPtr wallet = state ? state->currentWallet() : nullptr;
    return syncWalletConfigs(state, std::move(wallet), std::move(phrase), keepLocalConfig, disableConfigs,
                             disableContacts, activate, client);
}

QCoro::Task<CloudSyncResult> syncWalletConfigs(CVAppState *state, WalletStructPtr wallet, QString phrase,
                                               bool keepLocalConfig, bool disableConfigs, bool disableContacts,
                                               bool activate, const SupabaseClient *client)
{
    using Status = CloudSyncResult::Status;
    CloudSyncResult result;
    if (!state || !wallet || !state->wallets().contains(wallet)) {
        wipeText(phrase);
        result.status = Status::Failed;
        result.message = QStringLiteral("There is no wallet to synchronise");
        co_return result;
    }
    // What this run holds of the phrase goes as soon as its wallet is left (WalletWork), even
    // while it waits for its turn or for the backend.
    const WalletWork work(state, wallet);
    auto secrets = std::make_shared<RunSecrets>();
    secrets->phrase = std::make_unique<SecretUtf8>(phrase);
    wipeText(phrase);
    work.onEnd([secrets] { secrets->wipe(); });

    // Two runs would interleave their reads and writes of one copy.
    const auto hold = co_await syncLock().lock();

    QPointer<CVAppState> guard(state);
    auto alive = [&] { return guard && work.holds(); };
    auto check = [&] {
        if (!alive())
            throw WalletGone{};
    };
    if (!alive()) {
        qDebug().noquote() << "Cloud synchronisation: the wallet it was asked for is no longer in use; nothing done";
        result.status = Status::WalletChanged;
        result.message = QStringLiteral("The wallet changed before it was synchronised");
        co_return result;
    }
    auto fail = [&](Status status, const QString &message) {
        qDebug().noquote() << "Cloud synchronisation:" << message;
        if (result.status == Status::Synced) {
            result.status = status;
            result.message = message;
        }
    };

    // The user's "yes" to synchronising holds until a run has turned both parts on, whichever road
    // runs next (the unlock's too) and whatever the copy's marks say: a run without it would
    // leave parts off that an earlier run or the copy turned off. A deletion asked since is the
    // user's later word, and a switch set off since is too.
    const bool deleting = disableConfigs || disableContacts;
    if (wallet->syncActivationPending() && wallet->cloudSynchronized() && !deleting)
        activate = true;
    // A wallet whose sync is off sends nothing but the user's own activation or deletion.
    if (!wallet->cloudSynchronized() && !activate && !deleting) {
        qDebug().noquote() << "Cloud synchronisation: sync is off for this wallet; nothing done";
        co_return result;
    }
    // A deletion changes the wallet's flags only once the cloud holds the emptied parts and their
    // marks: until then the wallet keeps syncing what the user still believes is deleted, or
    // keeps what is still in the cloud. Any other run applies a flag as soon as it is known.
    PendingSyncFlags flags(wallet, deleting);
    bool activated = false;
    bool gone = false;
    try {
        const SupabaseClient &backend = client ? *client : SupaCorvane::instance().client();

        QString address;
        for (const auto &account : wallet->accounts()) {
            if (account && account->chain() == Chains::Bitcoin) {
                address = account->address();
                break;
            }
        }
        // An empty address would file every such wallet under the one hash of the empty text.
        if (address.isEmpty())
            throw std::runtime_error("The wallet has no Bitcoin account");
        const QString walletId = hashAddressAsWalletId(address);

        // The worker takes its own copy, gone with it; this run's goes once the keys are known.
        auto derive = ChainGateway::onWorker([phrase = std::make_shared<SecretUtf8>(secrets->phrase->str())]() {
            chainlib::PhraseKeys phraseKeysOf = phraseKeys(phrase->str());
            DerivedKeys out;
            out.keys = std::make_shared<const CloudSyncKeys>(CloudSyncKeys::fromSeed(phraseKeysOf.seed()));
            out.address = bitcoinAddressOf(phraseKeysOf);
            return out;
        });
        DerivedKeys derived = co_await std::move(derive);
        secrets->phrase.reset();
        check();
        // Sealed under another wallet's key and bound to its owner proof, this wallet's copy would
        // be lost to it for good.
        if (QString::fromStdString(derived.address).compare(address, Qt::CaseInsensitive) != 0) {
            derived.keys.reset();
            throw PhraseNotWallets{};
        }
        secrets->keys = std::move(derived.keys);
        // Each use takes the keys anew: once the wallet is left they are gone.
        auto keys = [&]() -> std::shared_ptr<const CloudSyncKeys> {
            check();
            if (!secrets->keys)
                throw WalletGone{};
            return secrets->keys;
        };

        // Arguments are built before the co_await: GCC 12 cannot keep an initializer list across one.
        const QJsonObject getArgs{{QStringLiteral("get_id"), walletId}};
        const QJsonValue answer = co_await backend.rpc(QStringLiteral("getwalletconfigs"), getArgs);
        check();
        if (!answer.isArray() && !answer.isNull())
            throw std::runtime_error("The backend's answer about the cloud copy is malformed");
        const QJsonArray rows = answer.toArray();
        const bool copyExists = !rows.isEmpty();

        if (disableConfigs)
            flags.setConfigs(false);
        if (disableContacts)
            flags.setContacts(false);
        if (activate) {
            flags.setContacts(true);
            flags.setConfigs(true);
        }

        QList<ContactStructPtr> cloudContacts;
        // The copy's settings as read (an empty record without a copy): what an upload replaces.
        ConfigDataStruct copySettings;
        // Their ids as read; an upload carries them on, a fresh one for each change it makes.
        std::optional<SettingsIds> copyIds;
        bool unreadable = false;
        bool fiatChanged = false;
        bool settingsDiffer = false;
        if (copyExists) {
            try {
                // Named first: see ChainGateway on temporaries in co_await.
                const WalletConfigsTable table;
                auto select = table.queryRows([walletId](PostgrestFilterBuilder q) { return q.eq(QStringLiteral("id"), walletId); },
                                              &backend);
                const auto flagRows = co_await std::move(select);
                check();
                if (flagRows.isEmpty())
                    throw std::runtime_error("The cloud copy's flags cannot be read");
                const bool ignoreConfigs = flagRows.first().ignoreConfigs();
                const bool ignoreContacts = flagRows.first().ignoreContacts();
                if (ignoreConfigs && !activate)
                    flags.setConfigs(false);
                if (ignoreContacts && !activate)
                    flags.setContacts(false);

                const QJsonObject row = rows.first().toObject();
                auto text = [&](const char *column) {
                    const QJsonValue v = row.value(QLatin1String(column));
                    if (!v.isString())
                        throw CloudCopyError(std::string("The cloud copy has no ") + column);
                    return v.toString();
                };
                SealedCopy sealed{text("data"), text("iv"), text("tag")};
                auto open = ChainGateway::onWorker([k = keys(), sealed]() {
                    QByteArray plain = openCloudCopy(k->key, sealed);
                    CloudPayload payload = decodeCloudPayload(plain);
                    wipeBytes(plain);
                    return payload;
                });
                const CloudPayload payload = co_await std::move(open);
                check();
                copySettings = *payload.settings;
                copyIds = payload.settingsIds;
                // Applied only once the whole copy has been read, so a damaged copy changes nothing.
                // A field changed here that the copy has not seen is newer than the copy's: it
                // stays, and so does every field the copy does not set (an emptied or default
                // record). A change an earlier upload may have carried is settled first.
                if (flags.configs() && !wallet->settingsKept()) {
                    settleSentSettings(*wallet, copySettings, copyIds);
                    const QSet<QString> mine = keepLocalConfig
                                                   ? QSet<QString>(settingsFieldNames().begin(), settingsFieldNames().end())
                                                   : unsyncedSettingsFields(*wallet);
                    const ConfigDataStruct local = *wallet->settings();
                    const ConfigDataStructPtr merged = mergeSettings(*payload.settings, local, mine);
                    fiatChanged = merged->defaultFiat() != local.defaultFiat();
                    settingsDiffer = !changedSettingsFields(*payload.settings, *merged).isEmpty();
                    wallet->setSettings(merged);
                    showAssetsAsSettings(*state, *merged);
                }
                if (flags.contacts()) {
                    cloudContacts = payload.contacts;
                    settleSentAddresses(*wallet, cloudContacts);
                }
            } catch (const CloudCopyError &e) {
                // The copy itself is damaged or sealed under another key. Any other failure (the
                // backend unreachable, a refused read) says nothing about the copy: it ends the
                // synchronisation, so not even the user's choice replaces a copy nobody has read.
                qDebug().noquote() << "Error decrypting from supabase: " + QString::fromUtf8(e.what());
                unreadable = true;
            }
        }

        if (fiatChanged) {
            // A failed price reload keeps the last prices; the synchronisation goes on.
            std::exception_ptr priceError;
            try {
                // The price service installs itself behind this hook.
                auto reload = pelko::getFiatPrice(state->supportedChains());
                co_await std::move(reload);
            } catch (...) {
                priceError = std::current_exception();
            }
            check();
            if (priceError) {
                try {
                    std::rethrow_exception(priceError);
                } catch (const std::exception &e) {
                    qDebug().noquote() << "Reloading prices after the synchronisation failed:" << e.what();
                } catch (...) {
                }
            }
        }

        const QSet<QString> repairedBefore = repairedContactIds(*wallet);
        ContactMergeDetails mergeDetails;
        const MergeContactResultStruct merge = mergeContacts(cloudContacts, wallet->contacts(), repairedBefore, &mergeDetails);
        wallet->setContacts(merge.mergedContacts());
        setRepairedContactIds(*wallet, repairedBefore + mergeDetails.repaired);
        if (!mergeDetails.notKept.isEmpty()) {
            qDebug().noquote() << "Cloud synchronisation:" << mergeDetails.notKept.size()
                               << "address(es) typed here went with a contact deleted elsewhere";
            if (const auto &listener = addressesNotKeptListener())
                listener(mergeDetails.notKept);
        }
        ContactIdTrail::record(mergeDetails.renamed);

        const bool userAction = disableConfigs || disableContacts || activate;
        // A change stored here that the copy may lack is sent, whatever the merge found.
        const bool settingsPending = flags.configs() && (settingsDiffer || !unsyncedSettingsFields(*wallet).isEmpty());
        const bool contactsPending = flags.contacts() && wallet->unsyncedContacts();
        // With both parts off there is nothing of the device's to send: only a deletion writes
        // the emptied parts over the copy.
        const bool partsToSend = flags.configs() || flags.contacts() || disableConfigs || disableContacts;
        const bool wanted = partsToSend
                            && (merge.updateSupabase() || !copyExists || keepLocalConfig || settingsPending
                                || contactsPending || userAction);
        if (flags.contacts() && copyExists && !unreadable && !wanted) {
            // The copy holds every id the device has: none is only the device's repair any more.
            setRepairedContactIds(*wallet, {});
        }
        if (unreadable && !userAction) {
            // Only the user may replace a copy this device cannot read; waiting does not mend it.
            fail(Status::Unreadable, QStringLiteral("The cloud copy could not be read; it was left as it is"));
        } else if (wanted) {
            // What is sent, to clear afterwards only the marks of the values it carried.
            // Settings kept as their stored text are neither taken from the copy nor sent: the
            // copy keeps its own.
            const bool keptSettings = wallet->settingsKept();
            const bool sentConfigs = flags.configs() && !keptSettings, sentContacts = flags.contacts();
            const bool leftSettings = keptSettings && flags.configs();
            const ConfigDataStruct sentSettings = *wallet->settings();
            // Every address goes with an id, so that the device that sent it can tell later
            // whether the copy ever held it.
            const bool idsDrawn = sentContacts && giveAddressesSyncIds(merge.mergedContacts());
            const QByteArray sentContactsText = contactsText(merge.mergedContacts());
            // The copy's ids go on; each change this upload makes takes a fresh one.
            SettingsIds sentIds;
            if (sentConfigs) {
                sentIds = copyIds.value_or(SettingsIds());
                for (const QString &mark : changedSettingsFields(copySettings, sentSettings) + settingsMarks(*wallet))
                    sentIds.insert(mark, newContactId({}));
            }
            if (sentConfigs && !settingsMarks(*wallet).isEmpty()) {
                const QStringList marks = settingsMarks(*wallet);
                QStringList ids, readIds;
                for (const QString &mark : marks) {
                    ids.append(sentIds.value(mark));
                    readIds.append(copyIds ? copyIds->value(mark) : QString());
                }
                wallet->setSentSettings(std::make_shared<ConfigDataStruct>(sentSettings), marks,
                                        std::make_shared<ConfigDataStruct>(copySettings), ids, readIds);
            }
            if (wallet->hasSentSettings() || idsDrawn) {
                // Stored before the upload goes: should its answer never come (a crash, a dropped
                // connection), the next run learns from the copy what of it landed.
                co_await setWallets(state, state->wallets());
                check();
            }
            QByteArray plain = buildCloudPayload(sentContacts ? merge.mergedContacts() : QList<ContactStructPtr>{},
                                                 sentConfigs ? sentSettings : leftSettings ? copySettings : ConfigDataStruct(),
                                                 leftSettings ? copyIds.value_or(SettingsIds()) : sentIds);
            auto seal = ChainGateway::onWorker([k = keys(), plain]() mutable {
                SealedCopy sealed = sealCloudCopy(k->key, plain);
                wipeBytes(plain);
                return sealed;
            });
            const SealedCopy sealed = co_await std::move(seal);
            check();
            const QString proof = keys()->ownerProof;
            if (copyExists) {
                const QJsonObject updateArgs{{QStringLiteral("update_id"), walletId},
                                             {QStringLiteral("update_data"), sealed.data},
                                             {QStringLiteral("update_iv"), sealed.iv},
                                             {QStringLiteral("update_tag"), sealed.tag},
                                             {QStringLiteral("update_owner_proof"), proof}};
                co_await backend.rpc(QStringLiteral("updatewalletconfigs"), updateArgs);
                result.uploaded = true;
                auto flag = [&](const QString &procedure, bool value) {
                    const QJsonObject args{{QStringLiteral("update_id"), walletId},
                                           {QStringLiteral("update_value"), value},
                                           {QStringLiteral("update_owner_proof"), proof}};
                    return backend.rpc(procedure, args);
                };
                if (disableConfigs)
                    co_await flag(QStringLiteral("ignorewalletconfigs"), true);
                if (disableContacts)
                    co_await flag(QStringLiteral("ignorewalletcontacts"), true);
                if (activate) {
                    co_await flag(QStringLiteral("ignorewalletcontacts"), false);
                    co_await flag(QStringLiteral("ignorewalletconfigs"), false);
                }
            } else {
                const QJsonObject addArgs{{QStringLiteral("id"), walletId},
                                          {QStringLiteral("data"), sealed.data},
                                          {QStringLiteral("iv"), sealed.iv},
                                          {QStringLiteral("tag"), sealed.tag},
                                          {QStringLiteral("owner_proof"), proof}};
                co_await backend.rpc(QStringLiteral("addwalletconfigs"), addArgs);
                result.uploaded = true;
            }
            check();
            // A change made while the copy was written keeps its mark for the next run.
            if (sentConfigs) {
                QStringList still;
                for (const QString &mark : settingsMarks(*wallet))
                    if (!sameSettingsMark(sentSettings, *wallet->settings(), mark))
                        still.append(mark);
                wallet->setUnsyncedSettingsFields(still.isEmpty() ? std::nullopt : std::optional(still));
                wallet->setUnsyncedSettings(still.isEmpty() ? std::nullopt : std::optional(true));
                wallet->setSentSettings(nullptr);
            }
            if (sentContacts && wallet->unsyncedContacts() && contactsText(wallet->contacts()) == sentContactsText)
                wallet->setUnsyncedContacts(std::nullopt);
            if (sentContacts) {
                // The copy holds every address sent: its deletions reach them from now on.
                for (const auto &contact : merge.mergedContacts())
                    for (const auto &address : contact->addresses())
                        if (address)
                            address->setInCopy(true);
                QSet<QString> sentContactIds;
                for (const auto &contact : merge.mergedContacts())
                    sentContactIds.insert(contact->internalId());
                setRepairedContactIds(*wallet, repairedContactIds(*wallet) - sentContactIds);
            }
        }
        flags.commit();
        activated = activate && result.status == Status::Synced;
    } catch (const WalletGone &) {
        gone = true;
    } catch (const PhraseNotWallets &) {
        // Nothing was read or written: the wallet's copy and records stay as they are.
        result.status = Status::Failed;
        result.message = kPhraseNotWalletsText;
        qWarning().noquote() << "Cloud synchronisation:" << kPhraseNotWalletsText;
        secrets->wipe();
        co_return result;
    } catch (const WalletConfigOwnerError &e) {
        fail(Status::OwnerConflict, QString::fromUtf8(e.what()));
    } catch (const std::exception &e) {
        fail(Status::Failed, QString::fromUtf8(e.what()));
    }

    secrets->wipe();
    if (gone || !alive()) {
        qDebug().noquote() << "Cloud synchronisation: the wallet is no longer in use; nothing more is applied";
        result.status = Status::WalletChanged;
        result.message = QStringLiteral("The wallet changed while it was being synchronised");
        co_return result;
    }
    state->update([&] {
        if (activated || (deleting && result.status == Status::Synced)) {
            // Done, or overtaken by a deletion: no "yes" waits any more.
            wallet->setSyncActivationPending(std::nullopt);
        }
        if (activated) {
            // Taken up again: both parts on, and the copy's marks lifted.
            wallet->setCloudSynchronized(true);
        } else if (wallet->hasSyncConfigs() && !wallet->syncConfigs() && wallet->hasSyncContacts() && !wallet->syncContacts()) {
            wallet->setCloudSynchronized(false);
        }
    });
    std::exception_ptr storeError;
    try {
        co_await setWallets(state, state->wallets());
    } catch (...) {
        storeError = std::current_exception();
    }
    if (storeError) {
        try {
            std::rethrow_exception(storeError);
        } catch (const std::exception &e) {
            fail(Status::Failed, QStringLiteral("The wallet list could not be stored: ") + QString::fromUtf8(e.what()));
        }
    }
    if (result.status == Status::Synced)
        ++g_successfulSyncs;
    co_return result;
}

QCoro::Task<> syncWalletConfigsOrThrow(CVAppState *state, QString phrase, const SupabaseClient *client)
{
    using Status = CloudSyncResult::Status;
    // Whatever road asks (the unlock, a wallet given new accounts), a wallet whose sync is off,
    // or whose switch did not read, sends nothing.
    const WalletStructPtr wallet = state ? state->currentWallet() : nullptr;
    if (wallet && !wallet->cloudSynchronized()) {
        wipeText(phrase);
        co_return;
    }
    const CloudSyncResult result =
        co_await syncWalletConfigs(state, wallet, std::move(phrase), false, false, false, false, client);
    if (result.status == Status::Failed || result.status == Status::OwnerConflict || result.status == Status::Unreadable)
        throw CloudSyncFailure(result.status, result.message);
}

} // namespace pelko::services
