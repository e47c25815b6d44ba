#include "backend/schema/structs/wallet_struct.h"

#include "backend/schema/util/schema_util.h"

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
}

StoredMap WalletStruct::toSerializableMap() const
{
    return cvstruct::storedMap(*this);
}

MapForm WalletStruct::toMap() const
{
    return cvstruct::mapForm(*this);
}

WalletStructPtr WalletStruct::fromSerializableMap(const QJsonObject &map)
{
    return cvstruct::read<WalletStruct>(map);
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
