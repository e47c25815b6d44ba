/*
 * Keeps a contact page's view data in step with the current wallet. start() finds the contact once
 * by id; after that each change of the app state makes the page read it again, following ids
 * changed by merges, and refresh its bindings. A contact that goes missing sends the page to the
 * list, at once or when what covers it has closed. The m_gone flag, shared with the page's own
 * deletion, keeps that exit from happening twice. The phone and desktop classes add their embedded
 * models and decide what happens after the first lookup.
 */
#include "pages/contacts/contact_details_model.h"

#include "app_state.h"
#include "corvane/components/record_handles.h"
#include "corvane/custom_functions/lookups.h"
#include "corvane/custom_functions/search_sort.h"
#include "corvane/custom_functions/transaction_history.h"
#include "corvane/nav/router.h"
#include "corvane/toast/toast_overlay_model.h"
#include "custom_code/actions/contact_merge.h"
#include "custom_code/actions/refresh_support.h"
#include "pages/contacts/contacts_services.h"
#include "pages/contacts/contacts_model.h"
#include "pages/contacts/address_item_model.h"
#include "pages/history/transaction_rows.h"

#include <QPointF>
#include <QScopeGuard>

namespace {
CVAppState *appState() { return ContactsServices::current().appState(); }
} // namespace

ContactDetailsPageModel::ContactDetailsPageModel(bool desktop, QObject *parent)
    : CorvaneModel(parent), m_desktop(desktop)
{
    // Before start() has found a contact there is nothing to re-read, so a change then only
    // refreshes. The same holds once the contact is lost: m_contact is null, and the page does not
    // pick it up again if it comes back.
    connect(appState(), &CVAppState::changed, this, [this] {
        if (isDisposed())
            return;
        if (m_started && m_contact && !reread())
            leaveWhenOnTop();
        // Also runs when the contact was just lost, so that bindings on found and the texts see
        // the empty state.
        refresh();
    });
}

void ContactDetailsPageModel::setRouteParams(const QVariantMap &params)
{
    const QVariant id = params.value(QStringLiteral("contactId"));
    setContactId(id.isValid() && !id.isNull() ? std::optional(id.toString()) : std::nullopt);
}

void ContactDetailsPageModel::setContactId(std::optional<QString> id)
{
    // The id and its mark are set together: a later follow starts from this mark, so it looks only
    // at merges recorded after the id was given.
    m_contactId = std::move(id);
    m_idMark = pelko::services::ContactIdTrail::mark();
}

// Returns deleted contacts as well; reread() decides whether a deletion matters. Without an id or
// a current wallet it returns null and leaves the id and mark as they were.
ContactStructPtr ContactDetailsPageModel::lookUp()
{
    const auto wallet = appState()->currentWallet();
    if (!m_contactId || !wallet)
        return nullptr;
    // A merge may have given the contact another id since the page last looked.
    m_contactId = pelko::services::ContactIdTrail::follow(*m_contactId, m_idMark);
    // Moved on with each lookup because m_contactId now holds the followed id; the next lookup
    // must start from here and not repeat the steps already taken.
    m_idMark = pelko::services::ContactIdTrail::mark();
    for (const auto &c : wallet->contacts())
        if (c && c->internalId() == *m_contactId)
            return c;
    return nullptr;
}

// A contact found live and now marked deleted counts as gone, which gives false. One that was
// already deleted when the page opened stays on show, and so does one whose deletion this page is
// running.
bool ContactDetailsPageModel::reread()
{
    const ContactStructPtr now = lookUp();
    // The page's own deletion leaves by itself once it is saved (or stays if it is not).
    if (now && (m_deleting || !m_foundLive || !now->deleted())) {
        // Takes the object the wallet holds now, which need not be the one kept so far.
        m_contact = now;
        return true;
    }
    m_contact = nullptr;
    return false;
}

void ContactDetailsPageModel::leaveWhenOnTop()
{
    // State changes keep coming while the page waits to leave, and deleteContactTask() sets the
    // flag before it navigates; neither may bring a second message or a second watch.
    if (m_gone)
        return;
    m_gone = true;
    // Another wallet made current takes its own book; only a contact that left this one is news.
    if (m_wallet.lock() == appState()->currentWallet())
        ToastOverlayModel::instance()->showMessage(kContactGone);
    // Whatever is open over the page (a form, a pop-up) finishes first; then the page goes.
    if (!leaveIfOnTop())
        m_leaveWatch = connect(CVRouter::instance(), &CVRouter::stackChanged, this, [this] {
            // A true result ends the watch, whether the page has left or was disposed in the
            // meantime. A false one keeps it for the next change of the stack.
            if (leaveIfOnTop())
                disconnect(m_leaveWatch);
        });
}

// True means there is nothing left to wait for; false means something still covers the page.
bool ContactDetailsPageModel::leaveIfOnTop()
{
    if (isDisposed())
        return true;
    CVRouter *router = CVRouter::instance();
    const QString route = m_desktop ? QStringLiteral("ContactDetailsDesktop") : QStringLiteral("ContactDetails");
    // Going to the list while a dialog, a sheet or another route is on top would pull it away from
    // the user, so both the kind and the name of the top entry are checked. The name must match
    // the route this page was opened under.
    if (router->topKind() == CVRouter::Dialog || router->topKind() == CVRouter::Sheet || router->topRouteName() != route)
        return false;
    router->goNamed(m_desktop ? QStringLiteral("ContactsDesktop") : QStringLiteral("Contacts"));
    return true;
}

QString ContactDetailsPageModel::aliasText() const
{
    return m_contact ? contactpages::aliasText(*m_contact) : QStringLiteral("-");
}

QVariantMap ContactDetailsPageModel::avatar() const
{
    return m_contact ? contactpages::avatarOf(*m_contact) : QVariantMap();
}

int ContactDetailsPageModel::pageTopMargin() const { return appState()->pageTopMargin(); }

// Subclasses call this first and then create their own embedded models, emitting embeddedChanged
// again for those.
void ContactDetailsPageModel::initState(QObject *context)
{
    m_searchBarModel = createModel<SearchBarModel>(context, this);
    emit embeddedChanged();
}

// The connections go first, so neither a state change nor a stack change can reach the page while
// its embedded models are torn down. If no leave was pending, m_leaveWatch is an empty connection
// and disconnecting it does nothing.
void ContactDetailsPageModel::dispose()
{
    disconnect(appState(), nullptr, this, nullptr);
    disconnect(m_leaveWatch);
    if (m_searchBarModel)
        m_searchBarModel->disposeModel();
}

void ContactDetailsPageModel::start()
{
    if (m_started)
        return;
    // Set before the lookup, so a page that finds no contact does not search again on a second
    // call. In that case lookedUp() is not called either, and the phone page stays unloaded.
    m_started = true;
    m_contact = lookUp();
    if (!m_contact)
        return;
    // Remembered once, at the first sight of the contact: reread() needs it to tell a deletion
    // that arrives later from one that was there from the start.
    m_foundLive = !m_contact->deleted();
    m_wallet = appState()->currentWallet();
    lookedUp();
}

void ContactDetailsPageModel::selectTab(int tab)
{
    // Only 1 selects the second tab; 2 or -1 falls back to tab 0.
    m_tab = tab == 1 ? 1 : 0;
    refresh();
}

void ContactDetailsPageModel::back() { CVRouter::instance()->safePop(); }

QList<ContactAddressStructPtr> ContactDetailsPageModel::listedAddresses() const
{
    QList<ContactAddressStructPtr> out;
    if (!m_contact)
        return out;
    // The search bar model exists only after initState() and may be gone after disposal; the query
    // is then empty.
    const QString query = m_searchBarModel ? m_searchBarModel->query() : QString();
    const auto &chains = appState()->supportedChains();
    for (const auto &a : contactpages::shownAddresses(*m_contact)) {
        // An address without a chain id gets an empty chain name and is still offered to the match
        // by its text.
        const QString chainName = a->chain() ? getChainNameFromSupported(*a->chain(), chains) : QString();
        if (returnMatch(query, a->address(), chainName))
            out.append(a);
    }
    return out;
}

QVariantList ContactDetailsPageModel::addressRows() const
{
    const QList<ContactAddressStructPtr> listed = listedAddresses();
    QVariantList out;
    for (qsizetype i = 0; i < listed.size(); ++i) {
        const auto &a = listed[i];
        out.append(QVariantMap{{QStringLiteral("address"), cvhandle::wrap(a)},
                               {QStringLiteral("isLast"), i == listed.size() - 1}});
    }
    return out;
}

// Collects the transactions of the wallet's accounts first and then narrows them to this contact.
// The lock check sits here, so movementRows() is empty while locked too.
QList<TransactionStructPtr> ContactDetailsPageModel::movements() const
{
    CVAppState *state = appState();
    const auto wallet = state->currentWallet();
    if (!m_contact || !wallet || !state->isUnlocked())
        return emptyTransactionList();
    return getContactTransactions(getTransactionsFromAccounts(wallet->accounts()), *m_contact);
}

// The index is part of the key because one transaction can be listed more than once: id "abc" at
// places 0 and 2 gives "abc#0" and "abc#2". A row inserted above therefore changes the keys below
// it.
QVariantList ContactDetailsPageModel::movementRows() const
{
    const QList<TransactionStructPtr> list = movements();
    const auto &chains = appState()->supportedChains();
    QVariantList out;
    for (qsizetype i = 0; i < list.size(); ++i) {
        const auto &tx = list[i];
        // A transaction without a chain id keeps its row, with a null chain wrapped in it.
        const ChainDataStructPtr chain = tx->chain() ? getSupportedChainfromId(*tx->chain(), chains) : nullptr;
        // Keyed by hash and place: two rows never share a row model.
        out.append(QVariantMap{{QStringLiteral("transaction"), cvhandle::wrap(tx)},
                               {QStringLiteral("chain"), cvhandle::wrap(chain)},
                               {QStringLiteral("category"), int(history::categoryOf(*tx))},
                               {QStringLiteral("key"), QStringLiteral("%1#%2").arg(tx->id()).arg(i)},
                               {QStringLiteral("isLast"), i == list.size() - 1}});
    }
    return out;
}

bool ContactDetailsPageModel::historyUnread() const
{
    CVAppState *state = appState();
    const auto wallet = state->currentWallet();
    if (!wallet)
        return false;
    // Stops at the first failed account: with three accounts and one failed read the answer is
    // already true. Accounts without a chain are skipped.
    for (const auto &account : wallet->accounts())
        if (account && account->chain()
            && pelko::services::AccountReads::lastFailed(state, pelko::services::AccountReads::Kind::History,
                                                          *account->chain(), account->address()))
            return true;
    return false;
}

QString ContactDetailsPageModel::movementsEmptyText() const
{
    CVAppState *state = appState();
    // The order matters: being unlocked is tested first, then whether there is a wallet to unlock,
    // and the last text is left for having no wallets.
    if (state->isUnlocked())
        return historyUnread() ? QStringLiteral("Couldn't load your transactions") : QStringLiteral("No transactions found");
    if (!state->wallets().isEmpty())
        return QStringLiteral("Unlock your wallet to view tx's");
    return QStringLiteral("Connect a wallet to view tx's");
}

QCoro::QmlTask ContactDetailsPageModel::addAddress() { return addAddressTask(); }

QCoro::Task<> ContactDetailsPageModel::addAddressTask()
{
    // The page can be destroyed while the form is open, so after the co_await nothing of this
    // object is touched until the pointer has been tested.
    QPointer<ContactDetailsPageModel> self(this);
    const QString id = contactId();
    co_await ContactsServices::current().runOpenAddAddress(m_desktop, id);
    if (self && !self->isDisposed())
        self->safeSetState();
}

void ContactDetailsPageModel::openOptions(qreal x, qreal y)
{
    // The pop-up receives the page itself, so its delete entry can call back into this model.
    CVRouter::instance()->showDialog(cvQmlUrl(QStringLiteral("pages/contacts/ContactOptionsPopup.qml")),
                                     {{QStringLiteral("page"), QVariant::fromValue<QObject *>(this)},
                                      {QStringLiteral("anchor"), QPointF(x, y)}},
                                     true, /*dimmed=*/false);
}

QCoro::QmlTask ContactDetailsPageModel::deleteContact() { return deleteContactTask(); }

QCoro::Task<> ContactDetailsPageModel::deleteContactTask()
{
    // A second tap while the save (and its password prompt) runs would start a second save.
    if (m_deleting || !m_contactId)
        co_return;
    QPointer<ContactDetailsPageModel> self(this);
    m_deleting = true;
    // Runs on each way out from here, an exception included. On success it runs after the
    // navigation below, so m_deleting stays set until then and reread() keeps accepting the
    // contact now marked deleted. It holds a QPointer because the page may be gone by that time.
    auto done = qScopeGuard([self] {
        if (self) {
            self->m_deleting = false;
            self->safeSetState();
        }
    });
    // Named arguments: GCC 12 released temporaries passed to a co_awaited call twice.
    const QString id = *m_contactId;
    // Handed to the deletion so that it can refresh the page while it runs; setting m_deleting
    // above sends no signal of its own.
    const std::function<void()> notify = [self] {
        if (self)
            self->safeSetState();
    };
    const ContactDeletion outcome = co_await ContactsServices::current().runDeleteContact(id, notify);
    // A failed store keeps the page (and its pop-up) as it is.
    if (outcome != ContactDeletion::Saved || !self || self->isDisposed())
        co_return;
    // Copied because the page may be destroyed by the pop below, after which its members can no
    // longer be read.
    const bool desktop = m_desktop;
    // Left by its own deletion: nothing more to tell.
    m_gone = true;
    // The pop closes what is on top, the options pop-up when the deletion was started there,
    // before the router goes to the list.
    CVRouter::instance()->safePop();
    CVRouter::instance()->goNamed(desktop ? QStringLiteral("ContactsDesktop") : QStringLiteral("Contacts"));
}

// --- phone

void ContactDetailsModel::initState(QObject *context)
{
    ContactDetailsPageModel::initState(context);
    m_topBarModel = createModel<TopBarModel>(context, this);
    m_bottomNavModel = createModel<BottomNavModel>(context, this);
    emit embeddedChanged();
}

// Releases its own embedded models before the base lets go of the search bar and the connections.
// The pointers are tested because initState() may not have run.
void ContactDetailsModel::dispose()
{
    if (m_topBarModel)
        m_topBarModel->disposeModel();
    if (m_bottomNavModel)
        m_bottomNavModel->disposeModel();
    ContactDetailsPageModel::dispose();
}

// The view is told twice: first that the contact is found while loaded is still false, then that
// loaded is true. Since loaded() also asks for found(), it turns false again if the contact is
// lost.
void ContactDetailsModel::lookedUp()
{
    refresh();
    m_loaded = true;
    refresh();
}

// --- desktop

void ContactDetailsDesktopModel::initState(QObject *context)
{
    ContactDetailsPageModel::initState(context);
    m_sideMenuModel = createModel<SideMenuModel>(context, this);
    m_connectModel = createModel<ConnectOrWalletInfoModel>(context, this);
    m_topBarDesktopModel = createModel<TopBarDesktopModel>(context, this);
    // Makes row models on demand through the factory. It is parented to this page, which frees it,
    // but dispose() still has to release the rows.
    m_rowModels = new CorvaneDynamicModels([] { return new TxInListDesktopModel; }, this);
    emit embeddedChanged();
}

void ContactDetailsDesktopModel::dispose()
{
    if (m_sideMenuModel)
        m_sideMenuModel->disposeModel();
    if (m_connectModel)
        m_connectModel->disposeModel();
    if (m_topBarDesktopModel)
        m_topBarDesktopModel->disposeModel();
    if (m_rowModels)
        m_rowModels->dispose();
    ContactDetailsPageModel::dispose();
}
