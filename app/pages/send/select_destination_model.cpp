/*
 * Drives the page where a recipient is entered, from the form to the transaction sheet. Route
 * parameters and application state are pushed into the embedded form, whose Continue starts
 * sendRoad(). That road claims the account, obtains the phrase by password or by unlocking, and
 * opens the sheet with it, wiping m_mnemonic when the sheet ends. The page may be closed during
 * any await, so the road holds it through a QPointer and tests that before touching the page
 * again.
 */
#include "pages/send/select_destination_model.h"

#include "app_state.h"
#include "corvane/components/record_handles.h"
#include "corvane/custom_functions/amount_text.h"
#include "corvane/custom_functions/amounts.h"
#include "corvane/custom_functions/lookups.h"
#include "corvane/custom_functions/search_sort.h"
#include "corvane/nav/router.h"
#include "custom_code/actions/secret_text.h"
#include "pages/send/send_results.h"
#include "pages/send/send_services.h"
#include "pages/send/transaction_info_model.h"
#include "pages/wallets/unlock_bottom_sheet_model.h"

#include <QDebug>


namespace {
constexpr int kSheetPadding = 16;

// An exception with an empty message gets the fallback, so the result is empty only if the
// fallback is. This matters below, where an empty text means that nothing failed.
QString errorText(const std::exception &e, const char *fallback)
{
    const QString text = QString::fromUtf8(e.what());
    return text.isEmpty() ? QString::fromUtf8(fallback) : text;
}
} // namespace

SelectDestinationModel::SelectDestinationModel(QObject *parent) : CorvaneModel(parent) {}

CVAppState *SelectDestinationModel::state() const
{
    return SendServices::current().appState();
}

void SelectDestinationModel::initState(QObject *context)
{
    // The chain is taken once, when the page opens. A later change of the selected chain does not
    // switch the page, unless the record taken here has no id; see chain().
    m_chain = state()->selectedChain();
    m_enterRecipient = createModel<EnterRecipientModel>(context, this);
    // The form keeps this callback, so it holds a guarded pointer: a Continue that arrives after
    // the page is gone does nothing.
    QPointer<SelectDestinationModel> self(this);
    m_enterRecipient->setOnContinue([self](QString address, ContactStructPtr contact, std::optional<QString> memo) -> QCoro::Task<> {
        if (self)
            co_await self->send(address, contact, memo);
    });
    m_enterRecipient->setOnBack([]() -> QCoro::Task<> {
        CVRouter::instance()->safePop();
        co_return;
    });
    pushToForm();
    // Unlocking, for one, changes the button text, the balance check and perhaps the account, so
    // the whole parameter set is pushed again on every state change.
    connect(state(), &CVAppState::changed, this, [this] {
        pushToForm();
        safeSetState();
    });
    emit changed();
}

void SelectDestinationModel::dispose()
{
    if (m_enterRecipient)
        m_enterRecipient->disposeModel();
    wipePhrases();
}

void SelectDestinationModel::pushToForm()
{
    // Route parameters may come before initState() has made the form. They are stored in the
    // members then, and the push in initState() delivers them.
    if (!m_enterRecipient)
        return;
    EnterRecipientModel::Params params;
    params.chain = chain();
    params.account = sendingAccount();
    params.buttonText = buttonText();
    // While locked the form does not check the balance; phraseByUnlocking() weighs it after the
    // unlock instead.
    params.checkBalance = state()->isUnlocked();
    params.amount = m_amount;
    params.showMemo = true;
    if (!m_address.isEmpty())
        params.initialAddress = m_address;
    params.initialContact = m_initialContact;
    if (!m_initialMemo.isEmpty())
        params.initialMemo = m_initialMemo;
    m_enterRecipient->setParams(std::move(params));
}

void SelectDestinationModel::wipePhrases()
{
    pelko::services::wipeText(m_mnemonic);
}

void SelectDestinationModel::setRouteParams(const QVariantMap &params)
{
    const QVariant amount = params.value(QStringLiteral("amount"));
    m_amount = amounttext::fromVariant(amount);
    m_address = params.value(QStringLiteral("address")).toString();
    m_initialContact = cvhandle::contact(params.value(QStringLiteral("initialContact")));
    m_initialMemo = params.value(QStringLiteral("initialMemo")).toString();
    pushToForm();
    refresh();
}

ChainDataStructPtr SelectDestinationModel::chain() const
{
    return m_chain && m_chain->id() ? m_chain : state()->selectedChain();
}

AccountStructPtr SelectDestinationModel::sendingAccount() const
{
    const auto c = chain();
    if (!c || !c->id())
        return nullptr;
    return getAccountFromCurrentWallet(*c->id(), state()->currentWallet());
}

QString SelectDestinationModel::buttonText() const
{
    return state()->isUnlocked() ? QStringLiteral("Continue") : QStringLiteral("Unlock and continue");
}

int SelectDestinationModel::pageTopMargin() const
{
    return state()->pageTopMargin();
}

QCoro::Task<> SelectDestinationModel::send(QString address, ContactStructPtr contact, std::optional<QString> memo)
{
    return sendRoad(QPointer<SelectDestinationModel>(this), std::move(address), std::move(contact), std::move(memo));
}

QCoro::Task<bool> SelectDestinationModel::phraseByPassword(QPointer<SelectDestinationModel> self)
{
    std::optional<QString> phrase = co_await sendresults::phraseByPassword(kPasswordDescription);
    if (!self) {
        // The page closed while the password was asked for: there is no member left to take the
        // phrase, so the local copy is wiped here.
        if (phrase)
            pelko::services::wipeText(*phrase);
        co_return false;
    }
    if (!phrase) {
        self->safeSetState();
        co_return false;
    }
    // The old phrase is wiped before the assignment, since afterwards the member no longer refers
    // to it.
    pelko::services::wipeText(self->m_mnemonic);
    self->m_mnemonic = *phrase;
    pelko::services::wipeText(*phrase);
    self->safeSetState();
    co_return true;
}

QCoro::Task<bool> SelectDestinationModel::phraseByUnlocking(QPointer<SelectDestinationModel> self, QString address)
{
    // Taken before the first await: the application state is used below without going through the
    // page.
    CVAppState *state = self->state();
    self->wipePhrases();
    UnlockRequest request;
    request.setTempMnemonic = false;
    request.onUnlocked = [self](QString phrase) -> QCoro::Task<> {
        if (self) {
            pelko::services::wipeText(self->m_mnemonic);
            self->m_mnemonic = phrase;
            self->safeSetState();
        }
        pelko::services::wipeText(phrase);
        co_return;
    };
    const bool unlocked = co_await UnlockBottomSheetModel::open(std::move(request));
    // True from the sheet is not enough: the callback must also have stored a phrase, or the sheet
    // below would open without one.
    if (!self || !unlocked || self->m_mnemonic.isEmpty())
        co_return false;
    self->safeSetState();

    // The balances the unlock read are refreshed once more before they are weighed.
    QString refreshFailure;
    try {
        co_await SendServices::current().runUpdateAllBalances();
    } catch (const std::exception &e) {
        qWarning().noquote() << "Balance refresh before the send failed:" << e.what();
        // The failure is kept rather than shown at once, so that the page is tested first and
        // state->update() runs whether or not the refresh succeeded.
        refreshFailure = errorText(e, "The balances could not be refreshed");
    }
    if (!self)
        co_return false;
    state->update();
    if (!refreshFailure.isEmpty()) {
        sendresults::showFailure(refreshFailure);
        co_return false;
    }
    // The unlock may have rebuilt the wallet: the account is looked up again.
    const AccountStructPtr account = self->sendingAccount();
    const ChainDataStructPtr chain = self->chain();
    if (!account || !chain || !chain->id()) {
        sendresults::showFailure(QStringLiteral("This wallet has no account for the selected asset."));
        co_return false;
    }
    const QString amount = self->m_amount.value_or(QString());
    // An amount that does not fit the balance turns the send into an offer to swap. The answer is
    // false however the swap ends, so this road stops and the user has to press Continue again.
    if (!balanceCovers(account.get(), *chain, amount)) {
        const Chains wanted = *chain->id();
        co_await SendServices::current().runTrySwapToSend(address, wanted, amount);
        if (self)
            self->safeSetState();
        co_return false;
    }
    co_return true;
}

QCoro::Task<> SelectDestinationModel::sendRoad(QPointer<SelectDestinationModel> self, QString address,
                                               ContactStructPtr contact, std::optional<QString> memo)
{
    if (!self)
        co_return;
    CVAppState *state = self->state();
    if (!self->sendingAccount()) {
        sendresults::showFailure(QStringLiteral("This wallet has no account for the selected asset."));
        co_return;
    }
    // Another payment from the account being built, or an earlier one not settled: refused before
    // the password. The claim holds the account until this road ends.
    std::shared_ptr<pelko::services::PaymentClaim> claim;
    if (const ChainDataStructPtr heldChain = self->chain()) {
        auto check = sendresults::claimForSend(*heldChain, self->sendingAccount()->address(), self.data(),
                                               pelko::services::PlannedPayment{address, self->m_amount.value_or(QString()),
                                                                               memo.value_or(QString())});
        claim = co_await std::move(check);
    }
    // Without a chain no claim is attempted and the pointer stays null, so that case ends here
    // too, as does a claim that was not granted. Neither has asked for the phrase yet.
    if (!self || !claim)
        co_return;
    const bool unlockedBranch = state->isUnlocked();
    bool goOn = false;
    if (unlockedBranch) {
        goOn = co_await phraseByPassword(self);
    } else {
        goOn = co_await phraseByUnlocking(self, address);
    }
    if (!self)
        co_return;
    if (!goOn) {
        self->wipePhrases(); // the road ended before the sheet: the phrase is of no further use
        co_return;
    }

    // The recipient is parked in the application state, where onSuccess reads it back for the
    // transaction record.
    state->setPendingRecipient(address);
    self->safeSetState();

    const QString amount = self->m_amount.value_or(QStringLiteral("0"));
    const ChainDataStructPtr chain = self->chain();
    TransactionInfoRequest request;
    request.onBack = []() -> QCoro::Task<> {
        CVRouter::instance()->popWith(std::nullopt);
        co_return;
    };
    request.account = self->sendingAccount();
    request.address = address;
    // A recipient without a contact is passed as an empty record, not as nullopt.
    request.contact = contact ? std::optional<ContactStruct>(*contact) : std::optional<ContactStruct>(ContactStruct{});
    request.chain = chain;
    request.amount = amount;
    // Captures copies and the application state but not the page, so a payment that succeeds after
    // the page is gone is still recorded and reported.
    request.onSuccess = [state, amount, chain](QString hash, bool pending) -> QCoro::Task<> {
        CVRouter::instance()->popWith(std::nullopt);
        auto sent = std::make_shared<TransactionStruct>();
        sent->setId(hash);
        sent->setAmount(amounttext::toDouble(amount));
        sent->setTo(stringToList(state->pendingRecipient()));
        if (chain && chain->id())
            sent->setChain(*chain->id());
        // Both changes go through one update. The recipient is cleared only now, because setTo()
        // above still had to read it.
        state->update([&] {
            state->setLastTransaction(sent);
            state->setPendingRecipient(QString());
        });
        sendresults::reportSent(*state, *sent, pending);
        CVRouter::instance()->goNamed(QStringLiteral("Home"));
        co_return;
    };
    request.horizontalPadding = kSheetPadding;
    request.mnemonic = self->m_mnemonic;
    // An empty memo is passed as none at all.
    request.memo = memo && !memo->isEmpty() ? memo : std::nullopt;
    request.onError = [](QString error) -> QCoro::Task<> {
        CVRouter::instance()->popWith(std::nullopt);
        sendresults::showFailure(error);
        co_return;
    };
    CVPending *sheet = TransactionInfoModel::showSheet(std::move(request));
    // Waiting here keeps `claim` alive while the sheet is open, so the account stays held until
    // the sheet has ended.
    co_await CVPending::wait(sheet);
    if (!self)
        co_return;
    // Whatever ended the sheet, this phrase has done its work: a new Continue asks again.
    self->wipePhrases();
    self->safeSetState();
}
