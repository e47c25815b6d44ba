/*
 * Holds the state behind the phone receive page and the desktop receive dialog, which share a base
 * with the chain, account, amount and memo. From these the base builds the payment code and the
 * text that is copied or shared, and it redraws when the application state notifies. The phone
 * page awaits sheets for its asset, amount and memo, while the dialog moves through numbered steps
 * with its own fields and a switch between coin and fiat. Free functions convert the amounts for
 * both display and form. Each screen's initState creates the embedded models and its dispose ends
 * them.
 */
#include "pages/receive/receive_model.h"

#include "app_state.h"
#include "corvane/components/coin_rows.h"
#include "corvane/components/record_handles.h"
#include "corvane/custom_functions/amount_text.h"
#include "corvane/custom_functions/amounts.h"
#include "corvane/custom_functions/lookups.h"
#include "corvane/custom_functions/payment_codes.h"
#include "corvane/nav/router.h"
#include "corvane/theme/corvane_theme.h"
#include "corvane/toast/toast_overlay_model.h"
#include "corvane/util/corvane_util.h"
#include "corvane/timer/debouncer.h"
#include "corvane/values/number_text.h"
#include "pages/receive/memo_bottom_sheet_model.h"
#include "platform/clipboard.h"
#include "platform/share_sheet.h"

#include <QDebug>

#include <cmath>
#include <exception>

using corvane::DecimalType;
using corvane::FormatType;
using corvane::formatNumber;

// --- services

ReceiveServices &ReceiveServices::current()
{
    // One instance serves both screens, so a service set on it reaches both; the getters below
    // fall back to the platform's own where a pointer is null.
    static ReceiveServices services;
    return services;
}

CVAppState *ReceiveServices::appState() const
{
    return state ? state : CVAppState::instance();
}

pelko::platform::Clipboard *ReceiveServices::clipboardOrSystem() const
{
    static pelko::platform::SystemClipboard system;
    return clipboard ? clipboard : &system;
}

// The result may be null, unlike the clipboard's, so shareTask tests it before use.
pelko::platform::ShareSheet *ReceiveServices::shareSheetOrPlatform() const
{
    return shareSheet ? shareSheet : pelko::platform::ShareSheet::current();
}

// --- texts

namespace receive {

// The coin part is formatted from the text itself and only the fiat part goes through a double,
// rounded to 2 decimals. An amount of 2 at a rate of 1.5 puts a fiat value of 3 in the brackets.
QString amountLine(const QString &amount, const QString &abbreviation, double fiatRate, const QString &currencySymbol)
{
    const double fiat = *roundToDecimal(amounttext::toDouble(amount) * fiatRate, 2);
    return amounttext::standardForm(amount) + u' ' + abbreviation + QStringLiteral(" (")
        + formatNumber(fiat, FormatType::decimal, DecimalType::automatic, currencySymbol) + u')';
}

namespace {
// The gate for the helpers below: text that isAmount refuses gives no value, so none of them goes
// on to convert it.
std::optional<double> finiteNumber(const QString &text)
{
    if (!amounttext::isAmount(text))
        return std::nullopt;
    return amounttext::toDouble(text);
}

// The coin amount of a fiat text as the conversion line and the unit toggle show it: rounded to 5
// decimals; none at a rate with no finite coin amount.
std::optional<QString> shownCoins(const QString &text, double fiatRate)
{
    const auto number = finiteNumber(text);
    if (!number || fiatRate == 0 || !std::isfinite(fiatRate))
        return std::nullopt;
    // Coins are the fiat value times the inverse of the rate: 10 at a rate of 4 gives 10 * 0.25 =
    // 2.5. The check above has to come first, since a rate of 0 has no inverse.
    const QString coins = amounttext::fromDouble(*number * (1 / fiatRate));
    if (coins.isEmpty())
        return std::nullopt;
    return amounttext::rounded(coins, 5);
}
} // namespace

// The coin amount the form hands over, or none when the text cannot be taken. Coin text is only
// brought to its canonical form. Fiat text goes through fiatToCoin with the chain's factor and not
// through shownCoins, whose 5 decimals are meant for display.
std::optional<QString> amountFormValue(const QString &text, bool fiat, double fiatRate, double factor)
{
    if (!finiteNumber(text))
        return std::nullopt;
    if (!fiat)
        return amounttext::canonical(text);
    const QString coins = amounttext::fiatToCoin(text, fiatRate, factor);
    if (coins.isEmpty())
        return std::nullopt;
    return coins;
}

// Shows the field's amount in the other unit. At a rate of 2.5, a coin text of 3 gives a fiat
// value of 7.5, and a fiat text of 10 gives 10 * 0.4 = 4 coins. Text that is no amount, or fiat
// text without a usable rate, shows a bare 0.00 with no unit.
QString conversionLine(const QString &text, bool fiat, double fiatRate, const QString &abbreviation,
                       const QString &fiatName, const QString &currencySymbol)
{
    const auto number = finiteNumber(text);
    if (!number)
        return QStringLiteral("0.00");
    if (fiat) {
        const auto coins = shownCoins(text, fiatRate);
        if (!coins)
            return QStringLiteral("0.00");
        return amounttext::standardForm(*coins) + u' ' + abbreviation;
    }
    const double value = *roundToDecimal(*number * fiatRate, 2);
    return formatNumber(value, FormatType::decimal, DecimalType::automatic, currencySymbol) + u' ' + fiatName;
}

// Rewrites the field's text when the unit flips; fromFiat names the unit being left. At a rate of
// 2.5, 3 coins become 7.5 in fiat and 7.5 becomes 3 coins again. Both directions round, fiat to 2
// decimals and coins to 5, so two flips need not restore the first text: 0.001 coins at a rate of
// 1 become 0. No result tells the caller to keep the text.
std::optional<QString> toggledAmountText(const QString &text, bool fromFiat, double fiatRate)
{
    const auto number = finiteNumber(text);
    if (!number)
        return std::nullopt;
    if (!fromFiat)
        return amounttext::fieldText(*roundToDecimal(*number * fiatRate, 2));
    const auto coins = shownCoins(text, fiatRate);
    if (!coins)
        return std::nullopt;
    return amounttext::standardForm(*coins);
}

} // namespace receive

namespace {
QString orDefault(const QString &text, const QString &fallback)
{
    return text.isEmpty() ? fallback : text;
}
// Starts with a closing bracket, so the caller must have opened one before the abbreviation: "Send
// only Cacao (" and "CACAO" followed by this read as one sentence.
const QString kLostForever = QStringLiteral(") assets to this address. Assets from another network will be lost forever.");

QString fiatName(const CVAppState &state)
{
    return enumName(walletFiatCurrency(state));
}

void showCopiedToast()
{
    AlertToast t;
    t.title = QStringLiteral("Copied to clipboard");
    t.description = QString(); // no second line
    t.color = CorvaneTheme::instance()->success();
    t.showSuccessIcon = true;
    ToastOverlayModel::instance()->showCustomToast(std::move(t), 5);
}
} // namespace

// --- shared

ReceiveRequestModel::ReceiveRequestModel(QObject *parent) : CorvaneModel(parent)
{
    // The screens watch the application state: every notification redraws them.
    connect(appState(), &CVAppState::changed, this, [this] {
        // A disposed model must not redraw, so a notification that still reaches one is dropped.
        if (!isDisposed())
            refresh();
    });
}

CVAppState *ReceiveRequestModel::appState()
{
    return ReceiveServices::current().appState();
}

// Null for a missing chain or one without an id. The text getters test m_account before they read
// it, so a screen can be drawn without an account.
AccountStructPtr ReceiveRequestModel::accountFor(const ChainDataStructPtr &chain)
{
    if (!chain || !chain->id())
        return nullptr;
    return getAccountFromCurrentWallet(*chain->id(), appState()->currentWallet());
}

QString ReceiveRequestModel::fiatSymbol() const
{
    return fiatCurrencySymbol(walletFiatCurrency(*appState()));
}

// Both screens call this before they create their own models, and their dispose runs the other way
// round: own models first, this base last.
void ReceiveRequestModel::initState(QObject *context)
{
    m_topBarModel = createModel<TopBarModel>(context, this);
    m_warningModel = createModel<WarningModel>(context, this);
    for (int i = 0; i < 4; ++i)
        m_buttons.append(createModel<PinkBtnWTextModel>(context, this));
    emit embeddedChanged();
}

void ReceiveRequestModel::dispose()
{
    // This works on the state that appState() names now, so it must still be the object the
    // constructor connected to.
    disconnect(appState(), nullptr, this, nullptr);
    if (m_topBarModel)
        m_topBarModel->disposeModel();
    if (m_warningModel)
        m_warningModel->disposeModel();
    for (PinkBtnWTextModel *button : std::as_const(m_buttons))
        button->disposeModel();
    m_buttons.clear();
}

QVariant ReceiveRequestModel::chainHandle() const
{
    return cvhandle::wrap(m_chain);
}

// Missing parts do not stop the code from being built: an absent chain, account or memo goes in as
// an empty string. The amount is passed as the optional itself, so an unset amount stays distinct
// from any text.
QString ReceiveRequestModel::paymentCode() const
{
    const QString prefix = m_chain ? m_chain->shareUrlId() : QString();
    const QString address = m_account ? m_account->address() : QString();
    return encodePaymentCode(prefix, address, m_amount, m_memo.value_or(QString()));
}

// Copy and share both take their text here, so they hand out the same request. The abbreviation
// comes from requestAbbreviation, which each screen resolves in its own way.
QString ReceiveRequestModel::requestText() const
{
    // The amount as held, unrounded: whoever pays by the request pays what was asked.
    return getRequestShareString(m_amount, m_memo, m_account, requestAbbreviation());
}

// CACAO fills in when there is no chain or its abbreviation is empty.
QString ReceiveRequestModel::yourAddressText() const
{
    const QString abbreviation = m_chain ? m_chain->abbreviation() : QString();
    return QStringLiteral("Your ") + orDefault(abbreviation, QStringLiteral("CACAO")) + QStringLiteral(" address:");
}

QString ReceiveRequestModel::addressText() const
{
    return orDefault(m_account ? m_account->address() : QString(), QStringLiteral("-"));
}

QString ReceiveRequestModel::amountButtonText() const
{
    return m_amount ? QStringLiteral("Change amount") : QStringLiteral("Add amount");
}

QString ReceiveRequestModel::memoButtonText() const
{
    return hasMemo() ? QStringLiteral("Change memo") : QStringLiteral("Add memo");
}

int ReceiveRequestModel::pageTopMargin() const
{
    return appState()->pageTopMargin();
}

QCoro::QmlTask ReceiveRequestModel::copy()
{
    return copyTask();
}

QCoro::Task<> ReceiveRequestModel::copyTask()
{
    // The clipboard write is synchronous here; it either lands or reports nothing.
    ReceiveServices::current().clipboardOrSystem()->setText(requestText());
    showCopiedToast();
    // Nothing is awaited here; the co_return is what makes this function a coroutine, and so lets
    // it return a Task.
    co_return;
}

// The button is measured here, before any waiting, so the task holds a plain rectangle and no
// pointer to an item that might go away. An empty box counts as no origin.
QCoro::QmlTask ReceiveRequestModel::share(QQuickItem *button)
{
    std::optional<QRectF> origin;
    if (button) {
        const QRectF box = corvane::getWidgetBoundingBox(button);
        if (!box.isEmpty())
            origin = box;
    }
    return shareTask(origin);
}

QCoro::Task<> ReceiveRequestModel::shareTask(std::optional<QRectF> origin)
{
    pelko::platform::ShareSheet *sheet = ReceiveServices::current().shareSheetOrPlatform();
    if (!sheet) {
        qWarning() << "No share sheet on this platform";
        co_return;
    }
    // The text is fixed before the await, so a later change of amount or memo does not alter a
    // request already being shared. Nothing after the await touches the model, which is why this
    // task needs no QPointer guard.
    const QString text = requestText();
    // A sheet that fails shows nothing and leaves the button free for another try.
    try {
        co_await sheet->share(text, origin);
    } catch (const std::exception &e) {
        qWarning() << "The share sheet failed:" << e.what();
    }
}

void ReceiveRequestModel::removeAmount()
{
    m_amount.reset();
    refresh();
}

void ReceiveRequestModel::removeMemo()
{
    m_memo.reset();
    refresh();
}

// --- phone page

ShareAddressModel::ShareAddressModel(QObject *parent) : ReceiveRequestModel(parent) {}

void ShareAddressModel::initState(QObject *context)
{
    ReceiveRequestModel::initState(context);
    m_bottomNavModel = createModel<BottomNavModel>(context, this);
    emit embeddedChanged();
}

void ShareAddressModel::dispose()
{
    if (m_bottomNavModel)
        m_bottomNavModel->disposeModel();
    ReceiveRequestModel::dispose();
}

QVariant ShareAddressModel::chainsHandle() const
{
    return QVariant::fromValue(appState()->supportedChains());
}

bool ShareAddressModel::isUnlocked() const
{
    return appState()->isUnlocked();
}

// The amount sheet gets the account only while the application state is unlocked; otherwise it
// receives an empty QVariant.
QVariant ShareAddressModel::accountHandle() const
{
    return isUnlocked() ? cvhandle::wrap(m_account) : QVariant();
}

QString ShareAddressModel::warningText() const
{
    const QString name = m_chain ? m_chain->name() : QString();
    const QString abbreviation = m_chain ? m_chain->abbreviation() : QString();
    return QStringLiteral("Send only ") + name + QStringLiteral(" (") + abbreviation + kLostForever;
}

// Name and abbreviation fall back separately, so a chain that lacks only one of them keeps the
// other.
QString ShareAddressModel::assetText() const
{
    const QString name = m_chain ? m_chain->name() : QString();
    const QString abbreviation = m_chain ? m_chain->abbreviation() : QString();
    return orDefault(name, QStringLiteral("Cacao")) + QStringLiteral(" (") + orDefault(abbreviation, QStringLiteral("CACAO"))
        + u')';
}

QString ShareAddressModel::amountText() const
{
    if (!m_amount)
        return {};
    const QString abbreviation = m_chain ? m_chain->abbreviation() : QString();
    return receive::amountLine(*m_amount, orDefault(abbreviation, QStringLiteral("BNB")), m_chain ? m_chain->fiatRate() : 0,
                               fiatSymbol());
}

// Resolved from the account's chain id among the supported chains, not from m_chain. Without an
// account, or with an id that is not found, it is empty.
QString ShareAddressModel::requestAbbreviation() const
{
    if (!m_account)
        return {};
    return getAbbreviationFromChainId(m_account->chain(), appState()->supportedChains()).value_or(QString());
}

// Empty until start() has run, so no message shows before the account was looked up. After that a
// missing account gives one of two messages, depending on whether there are any wallets at all.
QString ShareAddressModel::emptyText() const
{
    if (!m_started || m_account)
        return {};
    return appState()->wallets().isEmpty() ? kNoWallet : kNoAccount;
}

void ShareAddressModel::start()
{
    const ChainDataStructPtr selected = appState()->selectedChain();
    if (selected && selected->id()) {
        m_chain = selected;
        m_account = accountFor(selected);
    }
    // Set even when no usable chain was selected, because emptyText waits for it before it
    // explains the missing account.
    m_started = true;
    safeSetState();
}

// The choice also goes to the application state, which is where start() reads the chain. A handle
// that holds no chain changes nothing.
void ShareAddressModel::chooseAsset(const QVariant &chain)
{
    const ChainDataStructPtr chosen = cvhandle::chain(chain);
    if (!chosen)
        return;
    appState()->setSelectedChain(chosen);
    m_chain = chosen;
    m_account = accountFor(chosen);
    safeSetState();
}

QCoro::QmlTask ShareAddressModel::openAssetPicker()
{
    return openAssetPickerTask();
}

QCoro::Task<> ShareAddressModel::openAssetPickerTask()
{
    // The page can go while the sheet is open, so the guard is tested after the await and before
    // any member is used. No result means that the sheet closed without a choice, and the asset
    // stays as it was.
    QPointer<ShareAddressModel> self(this);
    QVariantMap properties{{QStringLiteral("chains"), chainsHandle()}};
    CVPending *pending =
        CVRouter::instance()->showSheet(cvQmlUrl(QStringLiteral("pages/receive/ReceiveAssetSheet.qml")), properties);
    const std::optional<QVariant> chosen = co_await CVPending::wait(pending);
    if (!self)
        co_return;
    if (chosen)
        chooseAsset(*chosen);
    safeSetState();
}

// Text that isAmount refuses leaves the held amount alone and returns false. Accepted text is kept
// exactly as given, without rounding.
bool ShareAddressModel::takeAmount(const QString &amount)
{
    if (!amounttext::isAmount(amount))
        return false;
    m_amount = amount;
    safeSetState();
    return true;
}

QCoro::QmlTask ShareAddressModel::openAmountSheet()
{
    return openAmountSheetTask();
}

QCoro::Task<> ShareAddressModel::openAmountSheetTask()
{
    QPointer<ShareAddressModel> self(this);
    QVariantMap properties{{QStringLiteral("chain"), cvhandle::wrap(m_chain)}, {QStringLiteral("account"), accountHandle()}};
    CVPending *pending =
        CVRouter::instance()->showSheet(cvQmlUrl(QStringLiteral("pages/receive/ShareAddressAmountSheet.qml")), properties);
    const std::optional<QVariant> amount = co_await CVPending::wait(pending);
    if (!self)
        co_return;
    if (amount)
        takeAmount(amount->toString());
    safeSetState();
}

// An empty memo is held as none, so clearing the field in the sheet removes the memo from the
// request.
void ShareAddressModel::takeMemo(const QString &memo)
{
    if (memo.isEmpty())
        m_memo.reset();
    else
        m_memo = memo;
    safeSetState();
}

QCoro::QmlTask ShareAddressModel::openMemoSheet()
{
    return openMemoSheetTask();
}

QCoro::Task<> ShareAddressModel::openMemoSheetTask()
{
    QPointer<ShareAddressModel> self(this);
    MemoSheetRequest request;
    request.initialMemo = m_memo;
    // The callback holds the guard instead of this, since the page may be gone by the time
    // Continue runs it. onClose stays unset, which leaves the closing to the sheet.
    request.onMemo = [self](QString memo) -> QCoro::Task<> {
        if (self)
            self->takeMemo(memo);
        co_return;
    };
    co_await MemoBottomSheetModel::open(std::move(request));
    if (self)
        self->safeSetState();
}

void ShareAddressModel::back()
{
    CVRouter::instance()->safePop();
}

// --- desktop dialog

ReceiveDialogModel::ReceiveDialogModel(QObject *parent)
    : ReceiveRequestModel(parent), m_amountText(new CVTextController(this)), m_amountFocus(new CVFocusNode(this)),
      m_memoText(new CVTextController(this)), m_memoFocus(new CVFocusNode(this))
{
}

void ReceiveDialogModel::initState(QObject *context)
{
    ReceiveRequestModel::initState(context);
    m_selectCoinModel = createModel<SelectCoinModel>(context, this);
    // A coin picked in the embedded list is wrapped into a handle so that it goes through the same
    // chooseAsset as any other choice, with the same resets.
    m_selectCoinModel->setOnSelect([self = QPointer<ReceiveDialogModel>(this)](ChainDataStructPtr chain) -> QCoro::Task<> {
        if (self)
            self->chooseAsset(cvhandle::wrap(chain));
        co_return;
    });
    m_topBarModel2 = createModel<TopBarModel>(context, this);
    m_topBarModel3 = createModel<TopBarModel>(context, this);
    emit embeddedChanged();
}

void ReceiveDialogModel::dispose()
{
    // The debounced redraws capture this, so those still waiting are cancelled before anything
    // else is taken down.
    corvane::cancelDebounce(receive::kAmountDebounceKey, this);
    corvane::cancelDebounce(receive::kMemoDebounceKey, this);
    if (m_selectCoinModel)
        m_selectCoinModel->disposeModel();
    if (m_topBarModel2)
        m_topBarModel2->disposeModel();
    if (m_topBarModel3)
        m_topBarModel3->disposeModel();
    ReceiveRequestModel::dispose();
}

// Step 1 shows the code, 2 is the amount form and 3 the memo form; 0 is the start that
// backFromCode returns to. Steps 0 and 3 share the default width.
int ReceiveDialogModel::frameWidth() const
{
    switch (m_step) {
    case 1: return 720;
    case 2: return 680;
    default: return 440;
    }
}

// Writing the same value again returns early and so causes no redraw.
void ReceiveDialogModel::setCloseOnBack(bool v)
{
    if (v == m_closeOnBack)
        return;
    m_closeOnBack = v;
    refresh();
}

QVariant ReceiveDialogModel::chainsHandle() const
{
    return QVariant::fromValue(appState()->supportedChains());
}

// Without a chain the rate is 0, which shownCoins refuses, so a fiat text then shows 0.00 instead
// of a coin amount.
double ReceiveDialogModel::fiatRate() const
{
    return m_chain ? m_chain->fiatRate() : 0;
}

// Needed only for the value the form hands over; the conversion line and the unit switch work from
// the rate alone.
double ReceiveDialogModel::coinFactor() const
{
    return m_chain ? m_chain->conversion() : 0;
}

QString ReceiveDialogModel::abbreviation() const
{
    return orDefault(m_chain ? m_chain->abbreviation() : QString(), QStringLiteral("BNB"));
}

QString ReceiveDialogModel::warningText() const
{
    const QString name = orDefault(m_chain ? m_chain->name() : QString(), QStringLiteral("Binance"));
    return QStringLiteral("Send only ") + name + u'(' + abbreviation() + kLostForever;
}

QString ReceiveDialogModel::assetText() const
{
    const QString name = orDefault(m_chain ? m_chain->name() : QString(), QStringLiteral("Binance"));
    return name + QStringLiteral(" (") + abbreviation() + u')';
}

QString ReceiveDialogModel::amountText() const
{
    if (!m_amount)
        return {};
    return receive::amountLine(*m_amount, abbreviation(), fiatRate(), fiatSymbol());
}

QString ReceiveDialogModel::requestAbbreviation() const
{
    return m_chain ? m_chain->abbreviation() : QString();
}

// Without a chain a default-constructed one is passed on, so both helpers have a chain to work
// with. The unit follows the form's switch.
QString ReceiveDialogModel::availableText() const
{
    // Cut toward zero, as the send shortcuts write it: never more than can be sent.
    const ChainDataStruct chain = m_chain ? *m_chain : ChainDataStruct();
    if (m_isFiat) {
        const double value = amounttext::toDouble(spendableFiat(m_account.get(), chain, fiatRate()));
        return formatNumber(value, FormatType::decimal, DecimalType::automatic, fiatSymbol()) + u' ' + fiatName(*appState())
            + QStringLiteral(" available");
    }
    return amounttext::standardForm(spendableAmount(m_account.get(), chain)) + u' ' + abbreviation()
        + QStringLiteral(" available");
}

QString ReceiveDialogModel::unitText() const
{
    return m_isFiat ? fiatName(*appState()) : abbreviation();
}

// Follows the text in the field, not the held amount, which takes the field's value only on
// Continue.
QString ReceiveDialogModel::conversionText() const
{
    return receive::conversionLine(m_amountText->text(), m_isFiat, fiatRate(), abbreviation(), fiatName(*appState()),
                                   fiatSymbol());
}

// Makes the same call as continueAmount, so this is true exactly when continuing would take a
// value. A zero counts too, and then clears the amount.
bool ReceiveDialogModel::amountContinueEnabled() const
{
    return receive::amountFormValue(m_amountText->text(), m_isFiat, fiatRate(), coinFactor()).has_value();
}

// Chain and account change together, so the address, the payment code and the asset texts belong
// to the same chain.
void ReceiveDialogModel::setChain(const ChainDataStructPtr &chain)
{
    m_chain = chain;
    m_account = accountFor(chain);
}

// A given chain skips the asset choice and opens on the code; without one the step stays as it is.
void ReceiveDialogModel::start(const QVariant &chain)
{
    const ChainDataStructPtr given = cvhandle::chain(chain);
    if (given) {
        setChain(given);
        m_step = 1;
    }
    safeSetState();
}

void ReceiveDialogModel::chooseAsset(const QVariant &chain)
{
    const ChainDataStructPtr chosen = cvhandle::chain(chain);
    if (!chosen)
        return;
    setChain(chosen);
    m_step = 1;
    // An amount, memo or unit entered for the previous asset must not carry over to the new one.
    m_amount.reset();
    m_memo.reset();
    m_isFiat = false;
    // The fields have to be emptied as well: openAmountForm and openMemoForm fill them only when a
    // value is held, so the old text would otherwise show up again.
    m_amountText->setText(QString());
    m_memoText->setText(QString());
    safeSetState();
}

// Does not close anything itself: true leaves the closing to the caller, false means the dialog
// has gone back to step 0.
bool ReceiveDialogModel::backFromCode()
{
    if (m_closeOnBack)
        return true;
    m_step = 0;
    safeSetState();
    return false;
}

// Leaves a form without taking its text; the held amount and memo stay as they were.
void ReceiveDialogModel::backToCode()
{
    m_step = 1;
    safeSetState();
}

void ReceiveDialogModel::openAmountForm()
{
    if (m_amount)
        m_amountText->setText(amounttext::fieldText(*m_amount));
    m_step = 2;
    // The held amount is in coins, since continueAmount converts fiat before storing it. The form
    // must therefore open in the coin unit, or the number just filled in would be read as fiat.
    m_isFiat = false;
    safeSetState();
}

void ReceiveDialogModel::openMemoForm()
{
    if (m_memo)
        m_memoText->setText(*m_memo);
    m_step = 3;
    m_isFiat = false;
    safeSetState();
}

void ReceiveDialogModel::amountEdited(const QString &text)
{
    // Held at once because the Continue check and continueAmount read this text; only the redraw
    // waits until the typing pauses.
    m_amountText->setText(text);
    corvane::debounce(receive::kAmountDebounceKey, receive::kAmountDebounceMs, this, [this] { safeSetState(); });
}

QString ReceiveDialogModel::memoWarning() const
{
    return memorule::warning(m_memoText->text());
}

void ReceiveDialogModel::memoEdited(const QString &text)
{
    // Never cut: a longer memo is refused with its warning.
    m_memoText->setText(text);
    corvane::debounce(receive::kMemoDebounceKey, receive::kMemoDebounceMs, this, [this] { safeSetState(); });
}

void ReceiveDialogModel::toggleUnit()
{
    // Read before the flip, because the conversion needs the unit the text was written in. Where
    // no conversion is possible the unit still flips and the text stays.
    const bool fromFiat = m_isFiat;
    m_isFiat = !m_isFiat;
    if (const auto text = receive::toggledAmountText(m_amountText->text(), fromFiat, fiatRate()))
        m_amountText->setText(*text);
    safeSetState();
}

void ReceiveDialogModel::continueAmount()
{
    const auto value = receive::amountFormValue(m_amountText->text(), m_isFiat, fiatRate(), coinFactor());
    // The last drawing can lag behind the typing by the debounce time, so the text is checked
    // again here; a refused one leaves the form open.
    if (!value)
        return;
    // Zero is held as no amount, so entering 0 takes a previous amount out of the request.
    if (amounttext::isZero(*value))
        m_amount.reset();
    else
        m_amount = *value;
    m_step = 1;
    safeSetState();
}

void ReceiveDialogModel::continueMemo()
{
    const QString memo = m_memoText->text();
    if (memorule::tooLong(memo)) {
        // Redrawing now brings up the warning without waiting for the debounce; the form stays
        // open and the held memo is unchanged.
        safeSetState();
        return;
    }
    // An empty field removes the memo, as takeMemo does on the phone page.
    if (memo.isEmpty())
        m_memo.reset();
    else
        m_memo = memo;
    m_step = 1;
    safeSetState();
}
