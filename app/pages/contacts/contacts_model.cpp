#include "pages/contacts/contacts_model.h"

#include "app_state.h"
#include "corvane/components/record_handles.h"
#include "corvane/custom_functions/lookups.h"
#include "corvane/custom_functions/search_sort.h"
#include "corvane/nav/router.h"
#include "pages/contacts/contacts_services.h"

namespace {
CVAppState *appState() { return ContactsServices::current().appState(); }

QVariantList handles(const QList<ContactStructPtr> &contacts)
{
    QVariantList out;
    out.reserve(contacts.size());
    for (const auto &c : contacts)
        out.append(cvhandle::wrap(c));
    return out;
}
} // namespace

// --- shared helpers

namespace contactpages {

QList<ContactStructPtr> shownContacts(const CVAppState &state)
{
    QList<ContactStructPtr> out;
    if (!state.currentWallet())
        return out;
    for (const auto &c : state.currentWallet()->contacts())
        if (c && !c->deleted())
            out.append(c);
    return out;
}

QList<ContactAddressStructPtr> shownAddresses(const ContactStruct &contact)
{
    QList<ContactAddressStructPtr> out;
    for (const auto &a : contact.addresses())
        if (a && !a->deleted())
            out.append(a);
    return out;
}

QList<LogoSlot> logoSlots(const ContactStruct &contact, const QList<ChainDataStructPtr> &chains)
{
    const QList<ContactAddressStructPtr> shown = shownAddresses(contact);
    QList<LogoSlot> out;
    for (qsizetype i = 0; i < shown.size() && i < 4; ++i) {
        if (i == 3 && shown.size() > 4) {
            out.append({nullptr, QStringLiteral("+%1").arg(shown.size() - 3)});
            break;
        }
        const auto chain = shown[i]->chain();
        out.append({chain ? getSupportedChainfromId(*chain, chains) : nullptr, QString()});
    }
    return out;
}

QString aliasText(const ContactStruct &contact)
{
    return contact.alias().isEmpty() ? QStringLiteral("-") : contact.alias();
}

QVariantMap avatarOf(const ContactStruct &contact)
{
    QVariantMap m{{QStringLiteral("alias"), contact.alias()}};
    if (contact.hasPhotoUrl())
        m.insert(QStringLiteral("photoUrl"), contact.photoUrl());
    return m;
}

} // namespace contactpages

// --- pages

ContactsPageModel::ContactsPageModel(bool desktop, QObject *parent) : CorvaneModel(parent), m_desktop(desktop)
{
    connect(appState(), &CVAppState::changed, this, [this] {
        if (!isDisposed())
            rebuild();
    });
}

bool ContactsPageModel::hasWallets() const { return !appState()->wallets().isEmpty(); }

bool ContactsPageModel::showsContacts() const
{
    return hasWallets() && !contactpages::shownContacts(*appState()).isEmpty();
}

bool ContactsPageModel::showsAdd() const
{
    const auto wallet = appState()->currentWallet();
    return hasWallets() && wallet && !wallet->contacts().isEmpty();
}

bool ContactsPageModel::showsScan() const { return hasWallets() && appState()->isMac(); }

int ContactsPageModel::pageTopMargin() const { return appState()->pageTopMargin(); }

void ContactsPageModel::initState(QObject *context)
{
    m_searchBarModel = createModel<SearchBarModel>(context, this);
    emit embeddedChanged();
    rebuild();
}

void ContactsPageModel::dispose()
{
    disconnect(appState(), nullptr, this, nullptr);
    if (m_searchBarModel)
        m_searchBarModel->disposeModel();
}

void ContactsPageModel::rebuild()
{
    const QList<ContactStructPtr> shown = contactpages::shownContacts(*appState());
    const QList<ContactStructPtr> frequent = shown.mid(0, 5);
    const QString query = m_searchBarModel ? m_searchBarModel->query() : QString();
    QList<ContactStructPtr> listed;
    for (const auto &c : shown)
        if (returnMatch(query, c->alias(), QString()))
            listed.append(c);
    // The rows are recreated only when the lists change, so their avatars keep their colours.
    if (frequent != m_frequent || listed != m_listed) {
        m_frequent = frequent;
        m_listed = listed;
        m_frequentHandles = handles(m_frequent);
        m_listedHandles = handles(m_listed);
        emit listsChanged();
    }
    refresh();
}

QCoro::QmlTask ContactsPageModel::addContact() { return addContactTask(); }

QCoro::Task<> ContactsPageModel::addContactTask()
{
    QPointer<ContactsPageModel> self(this);
    const QString noAddress;
    const ChainDataStructPtr noAsset;
    co_await ContactsServices::current().runAddContact(noAddress, noAsset);
    if (self && !self->isDisposed())
        self->rebuild();
}

QCoro::QmlTask ContactsPageModel::scan() { return scanTask(); }

QCoro::Task<> ContactsPageModel::scanTask()
{
    QPointer<ContactsPageModel> self(this);
    co_await ContactsServices::current().runScanQr();
    if (!self || self->isDisposed())
        co_return;
    rebuild();
    CVAppState *state = appState();
    const QrStructPtr qr = state->scannedQr();
    const QString address = qr ? qr->address() : QString();
    if (!address.isEmpty()) {
        if (const auto contact = returnContactWithAddress(contactpages::shownContacts(*state), address)) {
            pushDetails(contact);
            co_return;
        }
    }
    const ChainDataStructPtr asset =
        qr && qr->chain() ? getSupportedChainfromId(*qr->chain(), state->supportedChains()) : nullptr;
    const bool desktop = m_desktop;
    co_await ContactsServices::current().runAddContact(address, asset);
    if (desktop && self && !self->isDisposed())
        self->rebuild();
}

QVariantMap ContactsPageModel::avatar(const QVariant &contact) { return ContactItemModel::avatar(contact); }

void ContactsPageModel::openContact(const QVariant &contact)
{
    if (const auto c = cvhandle::contact(contact))
        pushDetails(c);
}

void ContactsPageModel::pushDetails(const ContactStructPtr &contact)
{
    RouteParams params{{QStringLiteral("contactId"), contact->internalId()}};
    CVRouter::instance()->pushNamed(m_desktop ? QStringLiteral("ContactDetailsDesktop") : QStringLiteral("ContactDetails"),
                                    withoutNulls(params));
}

void ContactsModel::initState(QObject *context)
{
    ContactsPageModel::initState(context);
    m_bottomNavModel = createModel<BottomNavModel>(context, this);
    emit embeddedChanged();
}

void ContactsModel::dispose()
{
    if (m_bottomNavModel)
        m_bottomNavModel->disposeModel();
    ContactsPageModel::dispose();
}

void ContactsDesktopModel::initState(QObject *context)
{
    ContactsPageModel::initState(context);
    m_sideMenuModel = createModel<SideMenuModel>(context, this);
    m_connectModel = createModel<ConnectOrWalletInfoModel>(context, this);
    emit embeddedChanged();
}

void ContactsDesktopModel::dispose()
{
    if (m_sideMenuModel)
        m_sideMenuModel->disposeModel();
    if (m_connectModel)
        m_connectModel->disposeModel();
    ContactsPageModel::dispose();
}

// --- row

QString ContactItemModel::aliasText(const QVariant &contact)
{
    const auto c = cvhandle::contact(contact);
    return c ? contactpages::aliasText(*c) : QStringLiteral("-");
}

QVariantMap ContactItemModel::avatar(const QVariant &contact)
{
    const auto c = cvhandle::contact(contact);
    return c ? contactpages::avatarOf(*c) : QVariantMap();
}

QVariantList ContactItemModel::logos(const QVariant &contact)
{
    const auto c = cvhandle::contact(contact);
    QVariantList out;
    if (!c)
        return out;
    for (const auto &slot : contactpages::logoSlots(*c, appState()->supportedChains()))
        out.append(QVariantMap{{QStringLiteral("chain"), cvhandle::wrap(slot.chain)}, {QStringLiteral("badge"), slot.badge}});
    return out;
}
