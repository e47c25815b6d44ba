/*
 * Puts the app into the state a send picture needs, with canned answers in place of a node.
 * showSendShot fills CVAppState with an unlocked wallet holding 0.5 BTC, then replaces the fee and
 * send functions in SendServices, and navigates last, to an entry page or to the transaction sheet
 * over Home. That order matters, as whatever opens should find the fixture state and the replaced
 * services already there. isSendShot tells which names belong here; showSendShot does not check
 * again, and a name it has no case for ends as the sheet with 0.1 BTC.
 */
#include "screenshot_send.h"
#include "screenshot_components.h"

#include "coin_fixtures.h"
#include "app_state.h"
#include "corvane/async/async_result.h"
#include "corvane/nav/router.h"
#include "pages/send/send_services.h"
#include "pages/send/transaction_info_model.h"
#include "payments/held_words.h"

#include <QQuickItem>
#include <QQuickWindow>
#include <QTimer>

#include <stdexcept>

namespace {
// Serves both as the Bitcoin account's address and as the recipient in send-recipient-warning; the
// two must stay equal for the page to refuse it.
const QString kOwn = QStringLiteral("bc1qxy2kgdygjrsqtzq2n0yrf2493p83kkfjhx0wlh");
const QString kRecipient = QStringLiteral("bc1qar0srrr7xfkvy5l643lydnw9re59gtzzwf5mdq");

} // namespace

bool isSendShot(const QString &what)
{
    static const QStringList shots = {QStringLiteral("send-sheet-ready"), QStringLiteral("send-sheet-short"),
                                      QStringLiteral("send-sheet-no-fee"), QStringLiteral("send-sheet-held"),
                                      QStringLiteral("send-processing"), QStringLiteral("send-amount"),
                                      QStringLiteral("send-recipient-warning")};
    return shots.contains(what);
}

void showSendShot(const QString &what, QQuickWindow *window)
{
    CVAppState *state = CVAppState::instance();
    const auto coins = offeredCoins();
    QList<std::optional<double>> balances(coins.size(), 0.0);
    // Relies on Bitcoin being third in offeredCoins(), unlike the lookups by chain id below. In
    // another order the 0.5 would land on a different coin and the amounts picked for the shots
    // would no longer fit.
    balances[2] = 0.5; // Bitcoin
    auto wallet = walletFixture(coins, balances);
    wallet->setAlias(QStringLiteral("Main wallet"));
    wallet->setSettings(std::make_shared<ConfigDataStruct>());
    AccountStructPtr btc;
    // The fixture must hold a Bitcoin account, since btc is dereferenced right after this loop.
    for (const auto &a : wallet->accounts())
        if (a->chain() == Chains::Bitcoin)
            btc = a;
    btc->setAddress(kOwn);
    ChainDataStructPtr bitcoin;
    for (const auto &c : coins)
        if (c->id() == Chains::Bitcoin)
            bitcoin = c;
    state->update([&] {
        state->setSupportedChains(coins);
        state->setWallets({wallet});
        state->setCurrentWallet(wallet);
        state->setHasSetupWallet(true);
        state->setIsUnlocked(true);
        state->setSelectedChain(bitcoin);
    });

    auto &services = SendServices::current();
    // No fee: the whole balance is sent and the node will not quote the fee.
    static bool noFee;
    // Assigned apart from the declaration: a static's initialiser runs once, while the flag has to
    // follow the shot on each call. Being static, it can be read by the fee lambda without a
    // capture, also after this function has returned.
    noFee = what == QLatin1String("send-sheet-no-fee");
    // Held: the payment cannot be built to take the place of two held ones (the longest words).
    static bool held;
    held = what == QLatin1String("send-sheet-held");
    // The co_return makes this a coroutine, so what it throws is kept in the task and reaches the
    // caller at its co_await, not at the call itself.
    services.getTransactionFee = [](QString, QString, ChainDataStruct, QString, std::optional<QString>) -> QCoro::Task<QString> {
        if (noFee)
            throw std::runtime_error("The network refused the transaction; nothing was sent.");
        if (held)
            throw std::runtime_error(pelko::services::cannotReplaceText(
                                         {QStringLiteral("1234.123456789012345678 BTC to bc1qar0...mdq (5f2e9a\u20267c01)"),
                                          QStringLiteral("0.00012345 BTC to bc1qxy2...wlh (0xab12\u2026cd34)")})
                                         .toStdString());
        // Against the 0.5 balance, 0.5 + 0.0000215 = 0.5000215 is too much for send-sheet-short,
        // while 0.12345678 + 0.0000215 = 0.12347828 fits for send-sheet-ready.
        co_return QStringLiteral("0.0000215");
    };
    // The send never answers: the processing face stays.
    services.makeTransaction = [](QString, ChainDataStruct, QString, QString, std::optional<QString>,
                                  std::optional<QString>) -> QCoro::Task<SendResultStruct> {
        // Nothing completes this result, so the coroutine stays suspended at the co_await and the
        // caller keeps waiting.
        corvane::async::AsyncResult<SendResultStruct> never;
        SendResultStruct result = co_await never;
        co_return result;
    };

    auto *router = CVRouter::instance();
    if (what == QLatin1String("send-amount")) {
        router->goNamed(QStringLiteral("Home"));
        router->pushNamed(QStringLiteral("EnterTokenAmount"));
        return;
    }
    if (what == QLatin1String("send-recipient-warning")) {
        router->goNamed(QStringLiteral("Home"));
        router->pushNamed(QStringLiteral("EnterTokenAmount"));
        router->pushNamed(QStringLiteral("SelectDestination"),
                          {{QStringLiteral("amount"), 0.1}, {QStringLiteral("address"), kOwn}});
        return;
    }
    router->goNamed(QStringLiteral("Home"));
    ContactStruct alice;
    alice.setAlias(QStringLiteral("Alice"));
    TransactionInfoRequest request;
    request.account = btc;
    request.address = kRecipient;
    request.contact = alice;
    request.chain = bitcoin;
    // Ready: an amount in all its satoshi and a memo, as they are signed.
    request.amount = what == QLatin1String("send-sheet-short") || noFee ? QStringLiteral("0.5")
                     : what == QLatin1String("send-sheet-ready") ? QStringLiteral("0.12345678")
                                                                 : QStringLiteral("0.1");
    if (what == QLatin1String("send-sheet-ready"))
        request.memo = QStringLiteral("Invoice 2026-114, thank you!");
    // The replaced makeTransaction ignores its arguments, so this text need not be a real phrase.
    request.mnemonic = QStringLiteral("fixture");
    TransactionInfoModel::showSheet(std::move(request));
    if (what == QLatin1String("send-processing")) {
        // The delay leaves time for the sheet to be created before it is looked up by name. With
        // the window as context, the call is dropped if the window is destroyed first. When no
        // model of the right type is found, the sheet is left unconfirmed.
        QTimer::singleShot(500, window, [window] {
            QQuickItem *view = findItem(window->contentItem(), QStringLiteral("transactionInfo"));
            auto *model = view ? qobject_cast<TransactionInfoModel *>(view->property("model").value<QObject *>()) : nullptr;
            if (model)
                model->confirm();
        });
    }
}
