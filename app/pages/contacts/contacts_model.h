#pragma once
// The address book's entry pages: the phone page (ContactsModel) and the desktop page
// (ContactsDesktopModel) over one base that reads the current wallet's contacts, and the contact
// row (ContactItemModel) both pages draw.

#include "backend/schema/structs/chain_data_struct.h"
#include "backend/schema/structs/contact_struct.h"
#include "corvane/components/nav_models.h"
#include "corvane/components/search_bar_model.h"
#include "corvane/model/corvane_model.h"
#include "pages/wallets/entry/wallet_entry_models.h"

#include <QCoro/QCoroQmlTask>
#include <QCoro/QCoroTask>
#include <QPointer>
#include <QVariantList>

class CVAppState;

namespace contactpages {
// The contacts whose deleted flag is not set, in the wallet's order.
QList<ContactStructPtr> shownContacts(const CVAppState &state);
// The addresses of a contact whose deleted flag is not set, in the contact's order.
QList<ContactAddressStructPtr> shownAddresses(const ContactStruct &contact);

// One of the (up to four) logo places of a contact row: an offered chain's logo, a neutral disc
// for a chain that is not offered, or the "+N" badge at the last place.
struct LogoSlot
{
    ChainDataStructPtr chain;
    QString badge;
};
QList<LogoSlot> logoSlots(const ContactStruct &contact, const QList<ChainDataStructPtr> &chains);
// The alias, or "-" when it is absent or empty.
QString aliasText(const ContactStruct &contact);
// The avatar's input: {alias, photoUrl}.
QVariantMap avatarOf(const ContactStruct &contact);
} // namespace contactpages

class ContactsPageModel : public CorvaneModel
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Base of the address-book models")
    Q_PROPERTY(bool hasWallets READ hasWallets NOTIFY changed)
    Q_PROPERTY(bool showsContacts READ showsContacts NOTIFY changed)
    Q_PROPERTY(bool showsAdd READ showsAdd NOTIFY changed)
    Q_PROPERTY(bool showsScan READ showsScan NOTIFY changed)
    Q_PROPERTY(int pageTopMargin READ pageTopMargin NOTIFY changed)
    Q_PROPERTY(QVariantList frequentContacts READ frequentContacts NOTIFY listsChanged)
    Q_PROPERTY(QVariantList listedContacts READ listedContacts NOTIFY listsChanged)
    Q_PROPERTY(SearchBarModel *searchBarModel READ searchBarModel NOTIFY embeddedChanged)

public:
    explicit ContactsPageModel(bool desktop, QObject *parent = nullptr);

    bool hasWallets() const;
    // A wallet exists and its current wallet shows at least one contact.
    bool showsContacts() const;
    // The header's add button: a wallet exists and its contact list holds any record, deleted ones too.
    bool showsAdd() const;
    // The scan button: a wallet exists and the platform has the scanner.
    bool showsScan() const;
    int pageTopMargin() const;
    SearchBarModel *searchBarModel() const { return m_searchBarModel.data(); }

    // The first five shown contacts, whatever the query.
    QVariantList frequentContacts() const { return m_frequentHandles; }
    // The shown contacts whose alias the query matches.
    QVariantList listedContacts() const { return m_listedHandles; }
    const QList<ContactStructPtr> &frequent() const { return m_frequent; }
    const QList<ContactStructPtr> &listed() const { return m_listed; }

    // The add buttons: the new-contact form, then a refresh.
    Q_INVOKABLE QCoro::QmlTask addContact();
    QCoro::Task<> addContactTask();
    // The scan button: a scanned address of a shown contact opens that contact, anything else the
    // new-contact form with what was read.
    Q_INVOKABLE QCoro::QmlTask scan();
    QCoro::Task<> scanTask();
    // The strip's avatar input.
    Q_INVOKABLE static QVariantMap avatar(const QVariant &contact);
    // A row (or, on desktop, an avatar of the strip): the contact's details page.
    Q_INVOKABLE void openContact(const QVariant &contact);

    // Re-reads the contacts and the query.
    Q_INVOKABLE void rebuild();

    void initState(QObject *context) override;
    void dispose() override;

signals:
    void listsChanged();
    void embeddedChanged();

protected:
    const bool m_desktop;

private:
    void pushDetails(const ContactStructPtr &contact);
    QPointer<SearchBarModel> m_searchBarModel;
    QList<ContactStructPtr> m_frequent;
    QList<ContactStructPtr> m_listed;
    QVariantList m_frequentHandles;
    QVariantList m_listedHandles;
};

// The phone page.
class ContactsModel : public ContactsPageModel
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Created by its view")
    Q_PROPERTY(BottomNavModel *bottomNavModel READ bottomNavModel NOTIFY embeddedChanged)

public:
    Q_INVOKABLE explicit ContactsModel(QObject *parent = nullptr) : ContactsPageModel(false, parent) {}
    BottomNavModel *bottomNavModel() const { return m_bottomNavModel.data(); }
    void initState(QObject *context) override;
    void dispose() override;

private:
    QPointer<BottomNavModel> m_bottomNavModel;
};

// The desktop page.
class ContactsDesktopModel : public ContactsPageModel
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Created by its view")
    Q_PROPERTY(SideMenuModel *sideMenuModel READ sideMenuModel NOTIFY embeddedChanged)
    Q_PROPERTY(ConnectOrWalletInfoModel *connectOrWalletInfoModel READ connectOrWalletInfoModel NOTIFY embeddedChanged)

public:
    Q_INVOKABLE explicit ContactsDesktopModel(QObject *parent = nullptr) : ContactsPageModel(true, parent) {}
    SideMenuModel *sideMenuModel() const { return m_sideMenuModel.data(); }
    ConnectOrWalletInfoModel *connectOrWalletInfoModel() const { return m_connectModel.data(); }
    void initState(QObject *context) override;
    void dispose() override;

private:
    QPointer<SideMenuModel> m_sideMenuModel;
    QPointer<ConnectOrWalletInfoModel> m_connectModel;
};

// One contact row: avatar and alias, then the logos of the contact's shown addresses.
class ContactItemModel : public CorvaneModel
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Created by its view")

public:
    Q_INVOKABLE explicit ContactItemModel(QObject *parent = nullptr) : CorvaneModel(parent) {}

    Q_INVOKABLE static QString aliasText(const QVariant &contact);
    Q_INVOKABLE static QVariantMap avatar(const QVariant &contact);
    // The logo places: [{chain, badge}], chain undefined for a neutral disc or the badge.
    Q_INVOKABLE static QVariantList logos(const QVariant &contact);
};
