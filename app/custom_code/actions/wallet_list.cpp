#include "wallet_list.h"

#include "app_state.h"
#include "custom_code/actions/chain_gateway.h"
#include "custom_code/actions/password_records.h"
#include "custom_code/actions/recovery_phrase.h"
#include "custom_code/actions/secret_text.h"
#include "custom_code/actions/wallet_keystore.h"

#include <QJsonArray>
#include <QJsonDocument>

#include <QDebug>

#include <exception>
#include <optional>
#include <stdexcept>

namespace pelko::services {

namespace {

platform::SecureStore *storeOf(CVAppState *state)
{
    if (!state || !state->secureStorage())
        throw platform::SecureStoreError(QStringLiteral("The secure store is not open"));
    return state->secureStorage();
}

} // namespace

QCoro::Task<bool> setWallets(CVAppState *state, QList<WalletStructPtr> wallets)
{
    storeOf(state);
    if (!state->walletsReadable())
        throw WalletListUnreadable();
    state->setWallets(std::move(wallets));
    co_await state->saveWallets();
    co_return true;
}

QCoro::Task<> saveWalletsAfterUndo(CVAppState *state, int writesBefore)
{
    if (state->walletListWrites() == writesBefore)
        co_return;
    try {
        co_await state->saveWallets();
    } catch (const std::exception &e) {
        qWarning().noquote() << "Writing the wallet list back after an undone change failed:" << e.what();
    }
}

QCoro::Task<int> getNextWalletIndex(CVAppState *state)
{
    const auto text = co_await storeOf(state)->read(CVAppState::walletListKey);
    if (!text)
        co_return 0;
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(text->toUtf8(), &error);
    if (error.error != QJsonParseError::NoError || !doc.isArray())
        throw std::runtime_error("The stored wallet list is malformed");
    co_return int(doc.array().size());
}

QCoro::Task<> addWallet(CVAppState *state, WalletStructPtr wallet, QString password, QString phrase)
{
    struct Wipe
    {
        QString &a, &b;
        ~Wipe()
        {
            wipeText(a);
            wipeText(b);
        }
    } wipe{password, phrase};
    if (!wallet)
        throw std::invalid_argument("No wallet to add");
    if (password.isEmpty())
        throw std::invalid_argument("A wallet needs a password");
    if (!isValidMnemonic(phrase))
        throw std::invalid_argument("The recovery phrase is not valid");
    storeOf(state);
    // The index below comes from the list in memory, which means nothing until the stored list
    // was read; refusing here also keeps the password records of stored wallets untouched.
    if (!state->walletsReadable())
        throw WalletListUnreadable();

    const int index = int(state->wallets().size());
    const PasswordRecordsSnapshot records = co_await snapshotPasswordRecords(state);
    const std::optional<QString> oldKeystore = wallet->hasKeystore() ? std::optional(wallet->keystore()) : std::nullopt;
    bool listed = false;
    int writesBefore = 0;
    std::exception_ptr failure;
    try {
        co_await setPassword(state, password, index);
        SecretUtf8 phraseBytes(phrase);
        // Named first: see ChainGateway on temporaries in co_await.
        auto task = ChainGateway::onWorker([bytes = phraseBytes.str(), password]() mutable {
            QString text = createKeystoreText(bytes, password);
            chainlib::secureWipe(bytes);
            wipeText(password);
            return text;
        });
        const QString keystore = co_await std::move(task);
        // The password record was written for the position the wallet takes now.
        if (state->wallets().size() != index)
            throw std::runtime_error("The wallet list changed while the wallet was being added");
        wallet->setKeystore(keystore);
        // Into memory before the write: a save issued meanwhile (a refresh, a history step, a
        // cloud sync) stores the list in memory, which must hold the new wallet by then.
        QList<WalletStructPtr> next = state->wallets();
        next.append(wallet);
        writesBefore = state->walletListWrites();
        state->setWallets(next);
        listed = true;
        co_await state->saveWallets();
        state->setCurrentWalletIndex(index);
        state->setCurrentWallet(wallet);
        co_return;
    } catch (...) {
        failure = std::current_exception();
    }
    if (listed) {
        QList<WalletStructPtr> back = state->wallets();
        back.removeOne(wallet);
        state->setWallets(back);
    }
    wallet->setKeystore(oldKeystore);
    try {
        co_await restorePasswordRecords(state, records);
    } catch (const std::exception &e) {
        qWarning().noquote() << "Restoring the password records after a failed wallet addition failed:" << e.what();
    }
    // Another save may have stored the new wallet meanwhile.
    if (listed)
        co_await saveWalletsAfterUndo(state, writesBefore);
    std::rethrow_exception(failure);
}

} // namespace pelko::services
