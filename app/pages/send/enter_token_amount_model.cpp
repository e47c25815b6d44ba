/*
 * Feeds the selected chain, its account and the balance check from the app state into one
 * EnterAmountModel, and turns the amount that model confirms into the route to the recipient page.
 * initState wires the callbacks and pushes the first values; after that, each app state change
 * pushes again through pushToEntry. The route's address, contact and memo are kept aside until
 * destinationParams joins them to the amount.
 */
#include "pages/send/enter_token_amount_model.h"

#include "app_state.h"
#include "corvane/components/record_handles.h"
#include "corvane/custom_functions/lookups.h"
#include "pages/send/send_services.h"

void EnterTokenAmountModel::initState(QObject *context)
{
    m_enterAmount = createModel<EnterAmountModel>(context, this);
    m_enterAmount->setCanSelectAsset(true);
    m_enterAmount->setRequirePositive(true);
    // The entry keeps this callback, so it reaches the model through a guarded pointer and does
    // nothing once the model is gone.
    QPointer<EnterTokenAmountModel> self(this);
    m_enterAmount->setOnContinue([self](QString amount) -> QCoro::Task<> {
        if (self)
            co_await self->continueWith(amount);
    });
    m_enterAmount->setOnBack([]() -> QCoro::Task<> {
        CVRouter::instance()->safePop();
        co_return;
    });
    pushToEntry();
    connect(SendServices::current().appState(), &CVAppState::changed, this, [this] {
        pushToEntry();
        safeSetState();
    });
    emit changed();
}

void EnterTokenAmountModel::dispose()
{
    if (m_enterAmount)
        m_enterAmount->disposeModel();
}

void EnterTokenAmountModel::pushToEntry()
{
    if (!m_enterAmount)
        return;
    CVAppState *state = SendServices::current().appState();
    // The chain goes first, because setAccount starts a balance read that looks at the chain the
    // entry holds.
    if (m_enterAmount->chain() != state->selectedChain())
        m_enterAmount->setChain(state->selectedChain());
    const AccountStructPtr account = shownAccount();
    // Records are compared by pointer, so an unchanged account is not set again on each app state
    // change. hasAccount also catches an entry whose account was set or cleared in another way.
    if (m_enterAmount->hasAccount() != bool(account) || m_pushedAccount != account) {
        m_pushedAccount = account;
        m_enterAmount->setAccount(account);
    }
    if (m_enterAmount->checkBalance() != state->isUnlocked())
        m_enterAmount->setCheckBalance(state->isUnlocked());
}

void EnterTokenAmountModel::setRouteParams(const QVariantMap &params)
{
    m_initialAddress = params.value(QStringLiteral("initialAddress")).toString();
    m_initialContact = cvhandle::contact(params.value(QStringLiteral("initialContact")));
    m_initialMemo = params.value(QStringLiteral("initialMemo")).toString();
    refresh();
}

QVariant EnterTokenAmountModel::chainHandle() const
{
    return cvhandle::wrap(SendServices::current().appState()->selectedChain());
}

QVariant EnterTokenAmountModel::accountHandle() const
{
    return cvhandle::wrap(shownAccount());
}

bool EnterTokenAmountModel::checkBalance() const
{
    return SendServices::current().appState()->isUnlocked();
}

AccountStructPtr EnterTokenAmountModel::shownAccount() const
{
    CVAppState *state = SendServices::current().appState();
    const auto chain = state->selectedChain();
    if (!state->isUnlocked() || !chain || !chain->id())
        return nullptr;
    return getAccountFromCurrentWallet(*chain->id(), state->currentWallet());
}

RouteParams EnterTokenAmountModel::destinationParams(const QString &amount) const
{
    const auto chain = SendServices::current().appState()->selectedChain();
    QVariant address;
    // The opener's address wins over the contact's, though the contact is still passed on below.
    if (!m_initialAddress.isEmpty()) {
        address = m_initialAddress;
    } else if (m_initialContact) {
        // The contact's first address on this chain; none when it has none there.
        for (const auto &entry : m_initialContact->addresses())
            if (entry && chain && entry->chain() == chain->id()) {
                address = entry->address();
                break;
            }
    }
    // The address key is present even when its value is null, while contact and memo are added
    // only when set. An amount of "1.5" with nothing from the opener gives that amount and a null
    // address.
    RouteParams params{{QStringLiteral("amount"), amount}, {QStringLiteral("address"), address}};
    if (m_initialContact)
        params.emplace_back(QStringLiteral("initialContact"), QVariant::fromValue(m_initialContact));
    if (!m_initialMemo.isEmpty())
        params.emplace_back(QStringLiteral("initialMemo"), m_initialMemo);
    return params;
}

QCoro::Task<> EnterTokenAmountModel::continueWith(QString amount)
{
    CVRouter::instance()->pushNamed(QStringLiteral("SelectDestination"), destinationParams(amount));
    co_return;
}
