#pragma once
// One wallet of the user: alias, accounts, creation time, keystore text of the recovery phrase,
// contacts, own settings and cloud-sync flags.

#include "backend/schema/util/base_struct.h"
#include "backend/schema/structs/account_struct.h"
#include "backend/schema/structs/config_data_struct.h"
#include "backend/schema/structs/contact_struct.h"

#include <QDateTime>
#include <QHash>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>

class WalletStruct;
using WalletStructPtr = std::shared_ptr<WalletStruct>;

class WalletStruct final : public BaseStruct
{
public:
    WalletStruct() = default;

    QString alias() const { return m_alias.value_or(QString()); }
    WalletStruct &setAlias(std::optional<QString> value)
    {
        m_kept.remove(QStringLiteral("alias"));
        m_alias = std::move(value);
        return *this;
    }
    bool hasAlias() const { return m_alias.has_value(); }

    const QList<AccountStructPtr> &accounts() const { return m_accounts ? *m_accounts : cvstruct::emptyList<AccountStructPtr>(); }
    WalletStruct &setAccounts(std::optional<QList<AccountStructPtr>> value)
    {
        m_accounts = std::move(value);
        return *this;
    }
    bool hasAccounts() const { return m_accounts.has_value(); }

    std::optional<QDateTime> createdAt() const { return m_createdAt; }
    WalletStruct &setCreatedAt(std::optional<QDateTime> value)
    {
        m_createdAt = std::move(value);
        return *this;
    }
    bool hasCreatedAt() const { return m_createdAt.has_value(); }

    QString keystore() const { return m_keystore.value_or(QString()); }
    WalletStruct &setKeystore(std::optional<QString> value)
    {
        m_keystore = std::move(value);
        return *this;
    }
    bool hasKeystore() const { return m_keystore.has_value(); }

    const QList<ContactStructPtr> &contacts() const { return m_contacts ? *m_contacts : cvstruct::emptyList<ContactStructPtr>(); }
    WalletStruct &setContacts(std::optional<QList<ContactStructPtr>> value)
    {
        m_contacts = std::move(value);
        return *this;
    }
    bool hasContacts() const { return m_contacts.has_value(); }

    // The stored record, or a fresh empty one (not stored) when unset.
    ConfigDataStructPtr settings() const { return m_settings ? m_settings : std::make_shared<ConfigDataStruct>(); }
    WalletStruct &setSettings(ConfigDataStructPtr value)
    {
        m_kept.remove(QStringLiteral("settings"));
        m_settings = std::move(value);
        return *this;
    }
    bool hasSettings() const { return m_settings != nullptr; }

    // The sync switches. While a stored switch does not read (switchesHeld) every switch the user
    // has not set since reads as off and the user counts as not asked: the safer choice.
    bool cloudSynchronized() const { return m_cloudSynchronized.value_or(!m_switchesHeld); }
    WalletStruct &setCloudSynchronized(std::optional<bool> value)
    {
        releaseSwitches();
        m_cloudSynchronized = std::move(value);
        return *this;
    }
    bool hasCloudSynchronized() const { return m_cloudSynchronized.has_value(); }

    bool syncContacts() const { return m_syncContacts.value_or(!m_switchesHeld); }
    WalletStruct &setSyncContacts(std::optional<bool> value)
    {
        releaseSwitches();
        m_syncContacts = std::move(value);
        return *this;
    }
    bool hasSyncContacts() const { return m_syncContacts.has_value(); }

    bool syncConfigs() const { return m_syncConfigs.value_or(!m_switchesHeld); }
    WalletStruct &setSyncConfigs(std::optional<bool> value)
    {
        releaseSwitches();
        m_syncConfigs = std::move(value);
        return *this;
    }
    bool hasSyncConfigs() const { return m_syncConfigs.has_value(); }

    bool hasBeenAskedToSync() const { return m_hasBeenAskedToSync.value_or(false); }
    WalletStruct &setHasBeenAskedToSync(std::optional<bool> value)
    {
        releaseSwitches();
        m_hasBeenAskedToSync = std::move(value);
        return *this;
    }
    bool hasHasBeenAskedToSync() const { return m_hasBeenAskedToSync.has_value(); }
    // A stored switch did not read: the switches are held off until the user sets one.
    bool switchesHeld() const { return m_switchesHeld; }

    // A change of the contacts, or of the settings, stored on this device that has not reached
    // the cloud copy yet: the next synchronisation sends it rather than taking the copy's.
    // Each sync mark's setter ends the keeping of its stored text (unreadableMarks).
    bool unsyncedContacts() const { return m_unsyncedContacts.value_or(false); }
    WalletStruct &setUnsyncedContacts(std::optional<bool> value)
    {
        m_kept.remove(QStringLiteral("unsyncedContacts"));
        m_unsyncedContacts = std::move(value);
        return *this;
    }
    bool hasUnsyncedContacts() const { return m_unsyncedContacts.has_value(); }

    bool unsyncedSettings() const { return m_unsyncedSettings.value_or(false); }
    WalletStruct &setUnsyncedSettings(std::optional<bool> value)
    {
        m_kept.remove(QStringLiteral("unsyncedSettings"));
        m_unsyncedSettings = std::move(value);
        return *this;
    }
    bool hasUnsyncedSettings() const { return m_unsyncedSettings.has_value(); }

    // The settings fields (ConfigDataStruct's stored names) changed on this device and not yet
    // synchronised; they win over the cloud copy's. A record from before these names were kept
    // that says unsyncedSettings counts every field.
    const QStringList &unsyncedSettingsFields() const
    {
        return m_unsyncedSettingsFields ? *m_unsyncedSettingsFields : cvstruct::emptyList<QString>();
    }
    WalletStruct &setUnsyncedSettingsFields(std::optional<QStringList> value)
    {
        m_kept.remove(QStringLiteral("unsyncedSettingsFields"));
        m_unsyncedSettingsFields = std::move(value);
        pruneSettingsBase();
        return *this;
    }
    bool hasUnsyncedSettingsFields() const { return m_unsyncedSettingsFields.has_value(); }

    // An upload of marked settings whose answer has not come (stored before it is sent): the
    // settings it carried, the marks among them and the copy's settings it was to replace (an
    // empty record when there was no copy). The next synchronisation that reads the copy settles
    // those marks by what the copy then holds (settleSentSettings). Unset when no upload is open.
    ConfigDataStructPtr sentSettings() const { return m_sentSettings; }
    ConfigDataStructPtr sentSettingsBase() const { return m_sentSettingsBase; }
    const QStringList &sentSettingsMarks() const
    {
        return m_sentSettingsMarks ? *m_sentSettingsMarks : cvstruct::emptyList<QString>();
    }
    // The id the upload gave each of its marks, and the id the copy carried for it when it was
    // read before the upload ("" for none), in the order of sentSettingsMarks. Empty for an
    // upload an older version recorded, or one over a copy that carried no ids.
    const QStringList &sentSettingsIds() const
    {
        return m_sentSettingsIds ? *m_sentSettingsIds : cvstruct::emptyList<QString>();
    }
    const QStringList &sentSettingsReadIds() const
    {
        return m_sentSettingsReadIds ? *m_sentSettingsReadIds : cvstruct::emptyList<QString>();
    }
    // Records an upload (sent set) or closes it (sent null).
    WalletStruct &setSentSettings(ConfigDataStructPtr sent, QStringList marks = {}, ConfigDataStructPtr base = nullptr,
                                  QStringList ids = {}, QStringList readIds = {})
    {
        for (const char *key : {"sentSettings", "sentSettingsMarks", "sentSettingsBase", "sentSettingsIds", "sentSettingsReadIds"})
            m_kept.remove(QLatin1String(key));
        m_sentSettings = std::move(sent);
        const bool open = m_sentSettings != nullptr;
        m_sentSettingsMarks = open ? std::optional(std::move(marks)) : std::nullopt;
        m_sentSettingsBase = open ? std::move(base) : nullptr;
        m_sentSettingsIds = open && !ids.isEmpty() ? std::optional(std::move(ids)) : std::nullopt;
        m_sentSettingsReadIds = open && !readIds.isEmpty() ? std::optional(std::move(readIds)) : std::nullopt;
        return *this;
    }
    bool hasSentSettings() const { return m_sentSettings != nullptr; }

    // The user agreed to take up the cloud copy again and no synchronisation has turned both
    // parts on since: the next one does (and lifts the copy's marks), whichever road runs it.
    bool syncActivationPending() const { return m_syncActivationPending.value_or(false); }
    WalletStruct &setSyncActivationPending(std::optional<bool> value)
    {
        m_kept.remove(QStringLiteral("syncActivationPending"));
        m_syncActivationPending = std::move(value);
        return *this;
    }
    bool hasSyncActivationPending() const { return m_syncActivationPending.has_value(); }

    // Ids this device gave to contacts the cloud copy held under a missing or repeated id, until
    // the copy holds them: those contacts still take the copy's deletions.
    const QStringList &repairedContactIds() const
    {
        return m_repairedContactIds ? *m_repairedContactIds : cvstruct::emptyList<QString>();
    }
    WalletStruct &setRepairedContactIds(std::optional<QStringList> value)
    {
        m_kept.remove(QStringLiteral("repairedContactIds"));
        m_repairedContactIds = std::move(value);
        return *this;
    }
    bool hasRepairedContactIds() const { return m_repairedContactIds.has_value(); }

    // The settings each marked field held before its first unsynced change: what the cloud copy
    // held last as far as this device knows. A change back to it lifts the mark. Kept only for the
    // marks in unsyncedSettingsBaseMarks, which never names a mark the wallet no longer holds.
    ConfigDataStructPtr unsyncedSettingsBase() const { return m_unsyncedSettingsBase; }
    const QStringList &unsyncedSettingsBaseMarks() const
    {
        return m_unsyncedSettingsBaseMarks ? *m_unsyncedSettingsBaseMarks : cvstruct::emptyList<QString>();
    }
    WalletStruct &setUnsyncedSettingsBase(ConfigDataStructPtr base, QStringList marks)
    {
        m_kept.remove(QStringLiteral("unsyncedSettingsBase"));
        m_kept.remove(QStringLiteral("unsyncedSettingsBaseMarks"));
        const bool any = base && !marks.isEmpty();
        m_unsyncedSettingsBase = any ? std::move(base) : nullptr;
        m_unsyncedSettingsBaseMarks = any ? std::optional(std::move(marks)) : std::nullopt;
        return *this;
    }

    // The parts the stored record held in a form they cannot be read in, in words ("the name",
    // "the contacts", "a contact", "the settings", "the sync choice", "the sync record" for the
    // device-only sync marks). Each is kept as its stored text and written back as it was: the
    // name, the settings and a switch until the user gives that part a new value, a sync mark
    // until the app sets it anew, a contact (or a contact list that did not read) for good,
    // beside the contacts that read (a whole list under its own key, keptContacts). A "yes" to the
    // copy that does not read holds the switches as a damaged switch does. Never stored.
    const QStringList &unreadableParts() const { return m_unreadableParts; }
    // The parts the user has been told of (unreadableParts as last told), so that each is told
    // once. A device-only record; one that does not read counts as none told, and is kept as
    // stored until the app tells anew.
    const QStringList &toldUnreadableParts() const
    {
        return m_toldUnreadableParts ? *m_toldUnreadableParts : cvstruct::emptyList<QString>();
    }
    WalletStruct &setToldUnreadableParts(std::optional<QStringList> value)
    {
        m_toldUnreadableParts = std::move(value);
        return *this;
    }
    // Whether the settings are kept as their stored text (and read as unset here).
    bool settingsKept() const { return m_kept.contains(QStringLiteral("settings")); }

    // The device-only marks the stored record held in a form they cannot be read in (a wrong JSON
    // type, a text that is no value of theirs): read as unset and kept as their stored texts, by
    // their stored names ("contacts" for an address's marks). Never stored; readStoredSyncState
    // gives them their meaning.
    const QStringList &unreadableMarks() const { return m_unreadableMarks; }
    // Gives those marks their meaning in memory through `rebuild`, which sets them (and marks they
    // imply) by their setters: the stored texts stay kept all the same, and every store write
    // gives them back until the app sets a mark anew. Clears unreadableMarks.
    void rebuildUnreadableMarks(const std::function<void(WalletStruct &)> &rebuild);

    // Changes the settings in place, storing a new empty settings record first when unset.
    void updateSettings(const std::function<void(ConfigDataStruct &)> &change);
    // Changes the contact list in place, storing a new empty list first when unset.
    void updateContacts(const std::function<void(QList<ContactStructPtr> &)> &change);

    StoredMap toSerializableMap() const override;
    MapForm toMap() const override;
    // The stored text: the stored map, with each part kept as its stored text (unreadableParts)
    // written back as it was read.
    QString serialize() const override;
    QString className() const override { return QStringLiteral("WalletStruct"); }
    // Reads a stored map. Throws StructReadError (naming the part) for keys, keystore, accounts or
    // the creation time in a form they cannot be read in. A device-only sync mark that does not
    // read is left unset, kept and named in unreadableMarks; a user-data part that does not read
    // is kept and named in unreadableParts (so is "the sync record" for a mark): neither ever
    // costs the wallet.
    static WalletStructPtr fromSerializableMap(const QJsonObject &map);

    // Field by field, defaults applied; hashCode agrees with it.
    bool operator==(const WalletStruct &other) const;
    size_t hashCode() const;

    // The field table in declaration order (the stored key order), for the record machinery.
    template <class V>
    static void visitFields(V &v);

private:
    std::optional<QString> m_alias;
    std::optional<QList<AccountStructPtr>> m_accounts;
    std::optional<QDateTime> m_createdAt;
    std::optional<QString> m_keystore;
    std::optional<QList<ContactStructPtr>> m_contacts;
    ConfigDataStructPtr m_settings;
    std::optional<bool> m_cloudSynchronized;
    std::optional<bool> m_syncContacts;
    std::optional<bool> m_syncConfigs;
    std::optional<bool> m_hasBeenAskedToSync;
    std::optional<bool> m_unsyncedContacts;
    std::optional<bool> m_unsyncedSettings;
    std::optional<QStringList> m_unsyncedSettingsFields;
    ConfigDataStructPtr m_sentSettings;
    std::optional<QStringList> m_sentSettingsMarks;
    ConfigDataStructPtr m_sentSettingsBase;
    std::optional<bool> m_syncActivationPending;
    std::optional<QStringList> m_repairedContactIds;
    std::optional<QStringList> m_sentSettingsIds;
    std::optional<QStringList> m_sentSettingsReadIds;
    ConfigDataStructPtr m_unsyncedSettingsBase;
    std::optional<QStringList> m_unsyncedSettingsBaseMarks;
    std::optional<QStringList> m_toldUnreadableParts;
    QStringList m_unreadableMarks;
    QStringList m_unreadableParts;
    // Parts and sync marks kept as stored, by stored name: written in place of the value held.
    QHash<QString, QJsonValue> m_kept;
    // Contacts that did not read, with their place in the stored list: written back beside the
    // others. A whole list that did not read is kept in m_kept ("contacts"), and goes under its
    // own key (keptContacts) once a list that reads is stored beside it.
    QList<std::pair<qsizetype, QJsonValue>> m_keptContacts;
    bool m_switchesHeld = false;

    // A switch set by the user ends the hold: every held switch takes its held value (off) and the
    // switches' stored texts go.
    void releaseSwitches();
    // Drops the base of every mark the wallet no longer holds.
    void pruneSettingsBase();
};

inline size_t qHash(const WalletStruct &record, size_t seed = 0)
{
    return seed ^ record.hashCode();
}
