#include "backend/schema/structs/wallet_struct.h"

#include "backend/schema/util/schema_util.h"
#include "corvane/values/json_text.h"

#include <QDebug>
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
    v("unsyncedSettingsBase", &WalletStruct::m_unsyncedSettingsBase);
    v("unsyncedSettingsBaseMarks", &WalletStruct::m_unsyncedSettingsBaseMarks);
    v("toldUnreadableParts", &WalletStruct::m_toldUnreadableParts);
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

bool unset(const QJsonValue &v)
{
    return v.isUndefined() || v.isNull();
}

// A record list is unset, an array, or the text of one. The list reader takes any other form as
// unset, which would let the next write drop it.
bool readsAsList(const QJsonValue &v)
{
    if (unset(v) || v.isArray())
        return true;
    return v.isString() && QJsonDocument::fromJson(v.toString().toUtf8()).isArray();
}

// A nested record is stored as an object or the text of one; null when it is neither.
std::optional<QJsonObject> recordObject(const QJsonValue &v)
{
    if (v.isObject())
        return v.toObject();
    if (v.isString()) {
        const QJsonDocument doc = QJsonDocument::fromJson(v.toString().toUtf8());
        if (doc.isObject())
            return doc.object();
    }
    return std::nullopt;
}

// Reads a nested record whose lists (`listKeys`) must read too; null when it does not read.
template <class R>
std::shared_ptr<R> readRecord(const QJsonValue &v, std::initializer_list<const char *> listKeys)
{
    const auto object = recordObject(v);
    if (!object)
        return nullptr;
    for (const char *key : listKeys)
        if (!readsAsList(object->value(QLatin1String(key))))
            return nullptr;
    try {
        return R::fromSerializableMap(*object);
    } catch (const std::exception &) {
        return nullptr;
    }
}

ConfigDataStructPtr readSettings(const QJsonValue &v)
{
    return readRecord<ConfigDataStruct>(v, {"supportedChains"});
}

// A settings record is stored as an object or the text of one.
bool readsAsRecord(const QJsonValue &v)
{
    return readSettings(v) != nullptr;
}

// The marks this device keeps of its synchronisation, never the user's data or keys. One that
// does not read is kept as its stored text until the app sets it anew, and counts as set in
// memory (readStoredSyncState).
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
    {"unsyncedSettingsBase", MarkForm::Record}, {"unsyncedSettingsBaseMarks", MarkForm::Texts},
};
// The wallet's own sync switches: the user's choices.
constexpr const char *kSyncSwitches[] = {"cloudSynchronized", "syncContacts", "syncConfigs", "hasBeenAskedToSync"};

const QString kContactsKey = QStringLiteral("contacts");
const QString kKeptContactsKey = QStringLiteral("keptContacts");
const QString kActivationKey = QStringLiteral("syncActivationPending");
const QString kSyncChoicePart = QStringLiteral("the sync choice");
const QString kSyncRecordPart = QStringLiteral("the sync record");

} // namespace

void WalletStruct::releaseSwitches()
{
    if (!m_switchesHeld)
        return;
    m_switchesHeld = false;
    // Held off: the user's answer to come is given against that.
    for (std::optional<bool> *member : {&m_cloudSynchronized, &m_syncContacts, &m_syncConfigs})
        if (!member->has_value())
            *member = false;
    for (const char *key : kSyncSwitches)
        m_kept.remove(QLatin1String(key));
}

void WalletStruct::pruneSettingsBase()
{
    if (!m_unsyncedSettingsBaseMarks)
        return;
    QStringList marks = *m_unsyncedSettingsBaseMarks;
    const QStringList held = m_unsyncedSettingsFields.value_or(QStringList());
    marks.erase(std::remove_if(marks.begin(), marks.end(), [&](const QString &m) { return !held.contains(m); }), marks.end());
    setUnsyncedSettingsBase(m_unsyncedSettingsBase, marks);
}

QString WalletStruct::serialize() const
{
    QHash<QString, QJsonValue> kept = m_kept;
    // What was told, once told anew, replaces a stored text that did not read.
    if (m_toldUnreadableParts)
        kept.remove(QStringLiteral("toldUnreadableParts"));
    // A whole list that did not read stays a text of its own: under "contacts" while nothing else
    // is there, beside the list that reads (keptContacts) once there is one. Inside that list it
    // would read as one more contact, and be told again as such.
    const QJsonValue whole = m_kept.value(kContactsKey);
    QJsonValue besideList = m_kept.value(kKeptContactsKey);
    kept.remove(kKeptContactsKey);
    if (!contacts().isEmpty() || !m_keptContacts.isEmpty()) {
        QStringList elements;
        for (const auto &contact : contacts())
            elements.append(cv::json::quote(contact ? contact->serialize() : ContactStruct().serialize()));
        for (const auto &[at, value] : m_keptContacts)
            elements.insert(std::min(at, elements.size()), cv::json::write(value));
        if (!unset(whole)) {
            if (unset(besideList))
                besideList = whole;
            else
                elements.append(cv::json::write(whole));  // two lists that did not read: neither is lost
        }
        kept.insert(kContactsKey, u'[' + elements.join(u',') + u']');
    }
    QString out = cvstruct::serializeKeeping(*this, kept);
    if (!unset(besideList)) {
        out.chop(1);
        out += (out.size() > 1 ? QStringLiteral(",") : QString()) + cv::json::quote(kKeptContactsKey) + u':'
               + cv::json::write(besideList) + u'}';
    }
    return out;
}

WalletStructPtr WalletStruct::fromSerializableMap(const QJsonObject &map)
{
    QJsonObject readable = map;
    QStringList unreadable;
    for (const SyncMark &mark : kSyncMarks) {
        const QJsonValue v = map.value(QLatin1String(mark.key));
        if (unset(v))
            continue;
        const bool reads = mark.form == MarkForm::Flag    ? readsAsFlag(v)
                           : mark.form == MarkForm::Texts ? readsAsTexts(v)
                                                          : readsAsRecord(v);
        if (!reads) {
            readable.remove(QLatin1String(mark.key));
            unreadable.append(QLatin1String(mark.key));
        }
    }
    QHash<QString, QJsonValue> kept;
    for (const QString &key : std::as_const(unreadable)) {
        qWarning().noquote() << "A stored wallet's" << key << "does not read;"
                             << (key == kActivationKey ? "it counts as not asked for" : "it counts as set")
                             << "and is kept as stored";
        kept.insert(key, map.value(key));
    }
    // Kept as stored like a sync mark (none counts as told), until the app tells anew.
    const QString toldKey = QStringLiteral("toldUnreadableParts");
    if (!unset(map.value(toldKey)) && !readsAsTexts(map.value(toldKey))) {
        qWarning().noquote() << "A stored wallet's" << toldKey << "does not read; it is kept as stored";
        kept.insert(toldKey, map.value(toldKey));
        readable.remove(toldKey);
    }
    // The user's own data: a part that does not read is kept as stored and named.
    QStringList parts;
    auto keep = [&](const QString &key, const QString &part) {
        qWarning().noquote() << "A stored wallet's" << key << "does not read; it is kept as stored";
        kept.insert(key, map.value(key));
        readable.remove(key);
        if (!parts.contains(part))
            parts.append(part);
    };
    const QString aliasKey = QStringLiteral("alias"), settingsKey = QStringLiteral("settings");
    if (!unset(map.value(aliasKey)) && !map.value(aliasKey).isString())
        keep(aliasKey, QStringLiteral("the name"));
    if (!unset(map.value(settingsKey)) && !readsAsRecord(map.value(settingsKey)))
        keep(settingsKey, QStringLiteral("the settings"));
    // A "yes" to the copy that does not read is no "yes": the switches are held off and the user
    // asked again, as for a switch that does not read.
    const bool activationUnread = unreadable.contains(kActivationKey);
    const bool switchesHeld = activationUnread || std::any_of(std::begin(kSyncSwitches), std::end(kSyncSwitches), [&](const char *key) {
        const QJsonValue v = map.value(QLatin1String(key));
        return !unset(v) && !readsAsFlag(v);
    });
    if (switchesHeld) {
        // Every switch is held, the ones that read too: their stored texts go back as they were.
        for (const char *key : kSyncSwitches)
            if (!unset(map.value(QLatin1String(key))))
                keep(QLatin1String(key), kSyncChoicePart);
        if (!parts.contains(kSyncChoicePart))
            parts.append(kSyncChoicePart);
    }
    // Keys, keystore and accounts are never guessed at: a wallet without them is no wallet.
    if (!readsAsList(map.value(QStringLiteral("accounts"))))
        throw StructReadError("the accounts");

    QList<std::pair<qsizetype, QJsonValue>> keptContacts;
    std::optional<QList<ContactStructPtr>> contacts;
    const QJsonValue storedContacts = map.value(kContactsKey);
    readable.remove(kContactsKey);
    if (!unset(storedContacts)) {
        QJsonArray array;
        if (storedContacts.isArray())
            array = storedContacts.toArray();
        else if (storedContacts.isString() && QJsonDocument::fromJson(storedContacts.toString().toUtf8()).isArray())
            array = QJsonDocument::fromJson(storedContacts.toString().toUtf8()).array();
        else
            keep(kContactsKey, QStringLiteral("the contacts"));
        if (!kept.contains(kContactsKey)) {
            contacts.emplace();
            for (qsizetype i = 0; i < array.size(); ++i) {
                if (ContactStructPtr contact = readRecord<ContactStruct>(array.at(i), {"addresses"})) {
                    contacts->append(std::move(contact));
                } else {
                    qWarning().noquote() << "A stored wallet's contact does not read; it is kept as stored";
                    keptContacts.append({i, array.at(i)});
                    if (!parts.contains(QStringLiteral("a contact")))
                        parts.append(QStringLiteral("a contact"));
                }
            }
        }
    }

    // A whole list that did not read, stored beside the list that reads.
    const QJsonValue besideList = map.value(kKeptContactsKey);
    if (!unset(besideList)) {
        qWarning().noquote() << "A stored wallet's kept contact list is kept as stored";
        kept.insert(kKeptContactsKey, besideList);
        if (!parts.contains(QStringLiteral("the contacts")))
            parts.append(QStringLiteral("the contacts"));
    }

    WalletStructPtr wallet;
    try {
        wallet = cvstruct::read<WalletStruct>(readable);
    } catch (const StructReadError &) {
        for (const auto &[key, words] : {std::pair{"accounts", "the accounts"}, {"keystore", "the keystore"},
                                         {"createdAt", "the creation time"}}) {
            try {
                cvstruct::read<WalletStruct>(QJsonObject{{QLatin1String(key), readable.value(QLatin1String(key))}});
            } catch (const StructReadError &) {
                throw StructReadError(words);
            }
        }
        throw;
    }
    wallet->m_contacts = std::move(contacts);
    for (const auto &contact : wallet->contacts()) {
        const auto &addresses = contact ? contact->addresses() : cvstruct::emptyList<ContactAddressStructPtr>();
        if (std::any_of(addresses.begin(), addresses.end(), [](const auto &a) { return a && a->marksUnreadable(); })) {
            unreadable.append(QStringLiteral("contacts"));
            break;
        }
    }
    if (!unreadable.isEmpty())
        parts.append(kSyncRecordPart);
    wallet->m_unreadableMarks = unreadable;
    wallet->m_unreadableParts = parts;
    wallet->m_kept = kept;
    wallet->m_keptContacts = keptContacts;
    wallet->m_switchesHeld = switchesHeld;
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
    m_kept.remove(QStringLiteral("settings"));
    if (!m_settings)
        m_settings = std::make_shared<ConfigDataStruct>();
    change(*m_settings);
}

void WalletStruct::rebuildUnreadableMarks(const std::function<void(WalletStruct &)> &rebuild)
{
    const QHash<QString, QJsonValue> kept = m_kept;
    rebuild(*this);
    m_kept = kept;
    m_unreadableMarks.clear();
}

void WalletStruct::updateContacts(const std::function<void(QList<ContactStructPtr> &)> &change)
{
    if (!m_contacts)
        m_contacts = QList<ContactStructPtr>();
    change(*m_contacts);
}
