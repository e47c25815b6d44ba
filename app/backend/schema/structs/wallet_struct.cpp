#include "backend/schema/structs/wallet_struct.h"

#include "backend/schema/util/schema_util.h"

#include <QJsonArray>
#include <QJsonDocument>

#include <algorithm>

template <class V>
void WalletStruct::visitFields(V &v)
{
    v("alias", &WalletStruct::m_alias);
    v("accounts", &WalletStruct::m_accounts);
    v("createdAt", &WalletStruct::m_createdAt);
    v("keystore", &WalletStruct::m_keystore);
    v("contacts", &WalletStruct::m_contacts);
    v("settings", &WalletStruct::m_settings);
    v("cloudSynchronized", &WalletStruct::m_cloudSynchronized, true);
    v("syncContacts", &WalletStruct::m_syncContacts, true);
    v("syncConfigs", &WalletStruct::m_syncConfigs, true);
    v("hasBeenAskedToSync", &WalletStruct::m_hasBeenAskedToSync);
    v("unsyncedContacts", &WalletStruct::m_unsyncedContacts);
    v("unsyncedSettings", &WalletStruct::m_unsyncedSettings);
    v("unsyncedSettingsFields", &WalletStruct::m_unsyncedSettingsFields);
    v("sentSettings", &WalletStruct::m_sentSettings);
    v("sentSettingsMarks", &WalletStruct::m_sentSettingsMarks);
    v("sentSettingsBase", &WalletStruct::m_sentSettingsBase);
    v("syncActivationPending", &WalletStruct::m_syncActivationPending);
    v("repairedContactIds", &WalletStruct::m_repairedContactIds);
    v("sentSettingsIds", &WalletStruct::m_sentSettingsIds);
    v("sentSettingsReadIds", &WalletStruct::m_sentSettingsReadIds);
}

StoredMap WalletStruct::toSerializableMap() const
{
    return cvstruct::storedMap(*this);
}

MapForm WalletStruct::toMap() const
{
    return cvstruct::mapForm(*this);
}

namespace {

enum class MarkForm { Flag, Texts, Record };

// A flag is stored as the text "true" or "false".
bool readsAsFlag(const QJsonValue &v)
{
    return v.isString() && (v.toString() == u"true" || v.toString() == u"false");
}

// A list of texts is stored as the text of a JSON array of texts.
bool readsAsTexts(const QJsonValue &v)
{
    if (!v.isString())
        return false;
    const QJsonDocument doc = QJsonDocument::fromJson(v.toString().toUtf8());
    if (!doc.isArray())
        return false;
    const QJsonArray array = doc.array();
    return std::all_of(array.begin(), array.end(), [](const QJsonValue &e) { return e.isString(); });
}

// A settings record is stored as an object or the text of one.
bool readsAsRecord(const QJsonValue &v)
{
    QJsonObject object;
    if (v.isObject()) {
        object = v.toObject();
    } else if (v.isString()) {
        const QJsonDocument doc = QJsonDocument::fromJson(v.toString().toUtf8());
        if (!doc.isObject())
            return false;
        object = doc.object();
    } else {
        return false;
    }
    try {
        return ConfigDataStruct::fromSerializableMap(object) != nullptr;
    } catch (const StructReadError &) {
        return false;
    }
}

// The marks this device keeps of its synchronisation, never the user's data or keys: each is
// rebuilt from what the wallet holds when it does not read (readStoredSyncState).
struct SyncMark
{
    const char *key;
    MarkForm form;
};
constexpr SyncMark kSyncMarks[] = {
    {"unsyncedContacts", MarkForm::Flag},     {"unsyncedSettings", MarkForm::Flag},
    {"unsyncedSettingsFields", MarkForm::Texts}, {"sentSettings", MarkForm::Record},
    {"sentSettingsMarks", MarkForm::Texts},   {"sentSettingsBase", MarkForm::Record},
    {"syncActivationPending", MarkForm::Flag}, {"repairedContactIds", MarkForm::Texts},
    {"sentSettingsIds", MarkForm::Texts},     {"sentSettingsReadIds", MarkForm::Texts},
};
// The wallet's own sync switches read a text as they always have ("true" or not), but a value of
// another JSON type leaves them unset (on) rather than costing the wallet.
constexpr const char *kSyncSwitches[] = {"cloudSynchronized", "syncContacts", "syncConfigs", "hasBeenAskedToSync"};

} // namespace

WalletStructPtr WalletStruct::fromSerializableMap(const QJsonObject &map)
{
    QJsonObject readable = map;
    QStringList unreadable;
    for (const SyncMark &mark : kSyncMarks) {
        const QJsonValue v = map.value(QLatin1String(mark.key));
        if (v.isUndefined() || v.isNull())
            continue;
        const bool reads = mark.form == MarkForm::Flag    ? readsAsFlag(v)
                           : mark.form == MarkForm::Texts ? readsAsTexts(v)
                                                          : readsAsRecord(v);
        if (!reads) {
            readable.remove(QLatin1String(mark.key));
            unreadable.append(QLatin1String(mark.key));
        }
    }
    for (const char *key : kSyncSwitches) {
        const QJsonValue v = map.value(QLatin1String(key));
        if (!v.isUndefined() && !v.isNull() && !v.isString()) {
            readable.remove(QLatin1String(key));
            unreadable.append(QLatin1String(key));
        }
    }
    WalletStructPtr wallet = cvstruct::read<WalletStruct>(readable);
    for (const auto &contact : wallet->contacts()) {
        const auto &addresses = contact ? contact->addresses() : cvstruct::emptyList<ContactAddressStructPtr>();
        if (std::any_of(addresses.begin(), addresses.end(), [](const auto &a) { return a && a->marksUnreadable(); })) {
            unreadable.append(QStringLiteral("contacts"));
            break;
        }
    }
    wallet->m_unreadableMarks = unreadable;
    return wallet;
}

bool WalletStruct::operator==(const WalletStruct &other) const
{
    return cvstruct::equal(*this, other);
}

size_t WalletStruct::hashCode() const
{
    return cvstruct::hash(*this);
}

void WalletStruct::updateSettings(const std::function<void(ConfigDataStruct &)> &change)
{
    if (!m_settings)
        m_settings = std::make_shared<ConfigDataStruct>();
    change(*m_settings);
}

void WalletStruct::updateContacts(const std::function<void(QList<ContactStructPtr> &)> &change)
{
    if (!m_contacts)
        m_contacts = QList<ContactStructPtr>();
    change(*m_contacts);
}
