#pragma once

#include "backend/schema/enums/enums.h"
#include "backend/schema/structs/chain_data_struct.h"
#include "backend/schema/structs/fiat_currency_struct.h"
#include "backend/schema/structs/qr_struct.h"
#include "backend/schema/structs/supported_swap_provider_data_struct.h"
#include "backend/schema/structs/transaction_struct.h"
#include "backend/schema/structs/transactions_filter_struct.h"
#include "backend/schema/structs/wallet_struct.h"
#include "platform/secure_store.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>
#include <stdexcept>

namespace pelko {
class Deployment;
}

// A wallet list was about to be stored before the stored one could be read.
class WalletListUnreadable : public std::runtime_error
{
public:
    WalletListUnreadable()
        : std::runtime_error("The stored wallet list has not been read; no wallet is saved until it can be read")
    {
    }
};

// The one application state. Only update() notifies (one `changed` signal per call); setting a
// field never does. Nine persisted fields queue their secure-store write when set, without
// waiting; writes and deletions pass one FIFO lock so the store ends with the last value set.
//
// Secrets (tempPassword, tempMnemonic and the service credentials) have C++ accessors only: no
// property, no invokable, never in a log line.
class CVAppState : public QObject
{
    Q_OBJECT
    Q_PROPERTY(bool hasSetupWallet READ hasSetupWallet NOTIFY changed)
    Q_PROPERTY(int currentWalletIndex READ currentWalletIndex NOTIFY changed)
    Q_PROPERTY(int walletCount READ walletCount NOTIFY changed)
    Q_PROPERTY(double fiatTotal READ fiatTotal NOTIFY changed)
    Q_PROPERTY(bool isLoadingTransactions READ isLoadingTransactions NOTIFY changed)
    Q_PROPERTY(QString assetSortKey READ assetSortKey NOTIFY changed)
    Q_PROPERTY(int pageTopMargin READ pageTopMargin NOTIFY changed)
    Q_PROPERTY(bool isBiometricEnabled READ isBiometricEnabled NOTIFY changed)
    Q_PROPERTY(bool biometricsCheckFlag READ biometricsCheckFlag NOTIFY changed)
    Q_PROPERTY(bool isUpdatingBalances READ isUpdatingBalances NOTIFY changed)
    Q_PROPERTY(bool scanInProgress READ scanInProgress NOTIFY changed)
    Q_PROPERTY(bool isUnlocked READ isUnlocked NOTIFY changed)
    Q_PROPERTY(bool hasAcceptedPrivacyPolicy READ hasAcceptedPrivacyPolicy NOTIFY changed)
    Q_PROPERTY(QString appVersion READ appVersion NOTIFY changed)
    Q_PROPERTY(int idleSeconds READ idleSeconds NOTIFY changed)
    Q_PROPERTY(bool isMac READ isMac NOTIFY changed)
    Q_PROPERTY(double safePaddingBottom READ safePaddingBottom NOTIFY changed)
    Q_PROPERTY(double safePaddingTop READ safePaddingTop NOTIFY changed)
    Q_PROPERTY(QString pendingRecipient READ pendingRecipient NOTIFY changed)
    Q_PROPERTY(bool seenContactsInfo READ seenContactsInfo NOTIFY changed)
    Q_PROPERTY(bool hideBalance READ hideBalance NOTIFY changed)

public:
    // The persisted entries in loading order.
    static const QStringList &persistedKeys();
    // Every secure-store entry the application keeps: the persisted settings and the wallet
    // services' entries. The keychain cannot list its entries, so the first-start wipe uses this.
    static QStringList knownSecureStoreKeys();
    static inline const QString walletListKey = QStringLiteral("wallet");
    static inline const QString decodeFailureLine = QStringLiteral("Can't decode persisted data type. Error: .");

    // The application's instance, created with the defaults on first use.
    static CVAppState *instance();
    // A separate instance (tests); the application uses instance().
    explicit CVAppState(QObject *parent = nullptr);
    ~CVAppState() override;

    // Runs the change, then notifies every watcher once.
    void update(const std::function<void()> &change = {});
    Q_INVOKABLE void notify() { update(); }

    // Takes the deployment's credentials as the built-in values (before the persisted load).
    void applyDeployment(const pelko::Deployment &deployment);

    // Opens the store and loads the sixteen persisted fields in order. A value that does not
    // decode is skipped as its rule says; a store that cannot be read throws SecureStoreError
    // (it is never taken as empty).
    QCoro::Task<> initializePersistedState(pelko::platform::SecureStore *store);
    pelko::platform::SecureStore *secureStorage() const { return m_secureStorage; }

    // --- fields, in declaration order ---
    bool hasSetupWallet() const { return m_hasSetupWallet; }
    void setHasSetupWallet(bool value);

    const QList<WalletStructPtr> &wallets() const { return m_wallets; }
    void setWallets(QList<WalletStructPtr> value) { m_wallets = std::move(value); }
    int walletCount() const { return int(m_wallets.size()); }

    // Whether the stored wallet list is known: read successfully in this run, emptied by the
    // first-start wipe, or found absent when the store was opened. Until then the list in memory
    // says nothing about the store, and saveWallets refuses to replace it.
    bool walletsReadable() const { return m_walletsReadable; }
    void setWalletsReadable(bool value) { m_walletsReadable = value; }
    // The wallet list's one writer: stores the list in memory (the entry "wallet": a JSON list of
    // the wallets' stored texts) in one atomic write behind the store's write lock. The list is
    // taken when the write reaches the store, not when it was asked for, so a save queued behind
    // another never lands an older list than the one before it. A change to the list goes into
    // memory first and is taken back there if its save fails. Throws WalletListUnreadable while
    // walletsReadable() is false, so a list that could not be read is never overwritten.
    QCoro::Task<> saveWallets();
    // How many list writes have landed in this run: an undone change needs writing back only
    // when a list was stored while memory held it.
    int walletListWrites() const { return m_walletListWrites; }

    int currentWalletIndex() const { return m_currentWalletIndex; }
    void setCurrentWalletIndex(int value);

    // The wallet in use: the entry of wallets() itself, not a copy.
    const WalletStructPtr &currentWallet() const { return m_currentWallet; }
    void setCurrentWallet(WalletStructPtr value) { m_currentWallet = value ? std::move(value) : std::make_shared<WalletStruct>(); }

    const QList<ChainDataStructPtr> &supportedChains() const { return m_supportedChains; }
    void setSupportedChains(QList<ChainDataStructPtr> value) { m_supportedChains = std::move(value); }

    const QString &tempPassword() const { return m_tempPassword; }
    void setTempPassword(const QString &value) { m_tempPassword = value; }
    void clearTempPassword();

    const ChainDataStructPtr &selectedChain() const { return m_selectedChain; }
    void setSelectedChain(ChainDataStructPtr value) { m_selectedChain = value ? std::move(value) : std::make_shared<ChainDataStruct>(); }

    const QString &priceApiKey() const { return m_priceApiKey; }

    double fiatTotal() const { return m_fiatTotal; }
    void setFiatTotal(double value) { m_fiatTotal = value; }

    const QList<Chains> &favoriteTokens() const { return m_favoriteTokens; }
    void setFavoriteTokens(QList<Chains> value);

    const QString &pelkoApiToken() const { return m_pelkoApiToken; }

    bool isLoadingTransactions() const { return m_isLoadingTransactions; }
    void setIsLoadingTransactions(bool value) { m_isLoadingTransactions = value; }

    const QList<SupportedSwapProviderDataStructPtr> &supportedSwapProviders() const { return m_supportedSwapProviders; }
    void setSupportedSwapProviders(QList<SupportedSwapProviderDataStructPtr> value) { m_supportedSwapProviders = std::move(value); }

    const QString &assetSortKey() const { return m_assetSortKey; }
    void setAssetSortKey(const QString &value) { m_assetSortKey = value; }

    int pageTopMargin() const { return m_pageTopMargin; }
    void setPageTopMargin(int value) { m_pageTopMargin = value; }

    bool isBiometricEnabled() const { return m_isBiometricEnabled; }
    void setIsBiometricEnabled(bool value);

    const QList<bool> &walletsBiometricStatus() const { return m_walletsBiometricStatus; }
    void setWalletsBiometricStatus(QList<bool> value);

    bool biometricsCheckFlag() const { return m_biometricsCheckFlag; }
    void setBiometricsCheckFlag(bool value) { m_biometricsCheckFlag = value; }

    bool isUpdatingBalances() const { return m_isUpdatingBalances; }
    void setIsUpdatingBalances(bool value) { m_isUpdatingBalances = value; }

    bool scanInProgress() const { return m_scanInProgress; }
    void setScanInProgress(bool value) { m_scanInProgress = value; }

    const QrStructPtr &scannedQr() const { return m_scannedQr; }
    void setScannedQr(QrStructPtr value) { m_scannedQr = value ? std::move(value) : std::make_shared<QrStruct>(); }

    bool isUnlocked() const { return m_isUnlocked; }
    void setIsUnlocked(bool value) { m_isUnlocked = value; }

    bool hasAcceptedPrivacyPolicy() const { return m_hasAcceptedPrivacyPolicy; }
    void setHasAcceptedPrivacyPolicy(bool value);

    const QString &tempMnemonic() const { return m_tempMnemonic; }
    void setTempMnemonic(const QString &value) { m_tempMnemonic = value; }
    void clearTempMnemonic();

    const QString &appVersion() const { return m_appVersion; }
    void setAppVersion(const QString &value) { m_appVersion = value; }

    int idleSeconds() const { return m_idleSeconds; }
    void setIdleSeconds(int value);

    const QList<FiatCurrencyStructPtr> &allCurrencies() const { return m_allCurrencies; }
    void setAllCurrencies(QList<FiatCurrencyStructPtr> value) { m_allCurrencies = std::move(value); }

    std::optional<Chains> defaultOutputCrypto() const { return m_defaultOutputCrypto; }
    void setDefaultOutputCrypto(std::optional<Chains> value) { m_defaultOutputCrypto = value; }

    std::optional<Chains> defaultInputCrypto() const { return m_defaultInputCrypto; }
    void setDefaultInputCrypto(std::optional<Chains> value) { m_defaultInputCrypto = value; }

    std::optional<Fiats> defaultCurrencyFiat() const { return m_defaultCurrencyFiat; }
    void setDefaultCurrencyFiat(std::optional<Fiats> value) { m_defaultCurrencyFiat = value; }

    bool isMac() const { return m_isMac; }
    void setIsMac(bool value) { m_isMac = value; }

    double safePaddingBottom() const { return m_safePaddingBottom; }
    void setSafePaddingBottom(double value) { m_safePaddingBottom = value; }

    double safePaddingTop() const { return m_safePaddingTop; }
    void setSafePaddingTop(double value) { m_safePaddingTop = value; }

    const QString &quickNodePrivate() const { return m_quickNodePrivate; }

    const TransactionStructPtr &lastTransaction() const { return m_lastTransaction; }
    void setLastTransaction(TransactionStructPtr value) { m_lastTransaction = value ? std::move(value) : std::make_shared<TransactionStruct>(); }

    const QString &pendingRecipient() const { return m_pendingRecipient; }
    void setPendingRecipient(const QString &value) { m_pendingRecipient = value; }

    bool seenContactsInfo() const { return m_seenContactsInfo; }
    void setSeenContactsInfo(bool value) { m_seenContactsInfo = value; }

    const QString &cardanoProjectId() const { return m_cardanoProjectId; }

    const TransactionsFilterStructPtr &transactionsFilter() const { return m_transactionsFilter; }
    void setTransactionsFilter(TransactionsFilterStructPtr value);

    bool hideBalance() const { return m_hideBalance; }
    void setHideBalance(bool value);

    // --- update helpers ---
    // The entry becomes change(old entry). When the old entry was the current wallet, the result
    // becomes the current wallet too, so the two stay one object.
    void updateWalletsAtIndex(int index, const std::function<WalletStructPtr(WalletStructPtr)> &change);
    void removeAtIndexFromWallets(int index);
    void updateCurrentWalletStruct(const std::function<void(WalletStruct &)> &change);
    void updateSupportedChainsAtIndex(int index, const std::function<ChainDataStructPtr(ChainDataStructPtr)> &change);
    void addToFavoriteTokens(Chains value);
    void removeFromFavoriteTokens(Chains value);
    // Remove the entry from the store (queued behind earlier writes); the field keeps its value.
    void deleteFavoriteTokens();
    void deleteCurrentWalletIndex();
    void deleteWalletsBiometricStatus();

    // Completes when every queued write and deletion issued so far has landed (or failed).
    QCoro::Task<> flushWrites();

signals:
    void changed();

private:
    bool storeReady(const QString &key) const;
    void queueWrite(QCoro::Task<> write, const QString &key);
    void persistFavoriteTokens();

    pelko::platform::SecureStore *m_secureStorage = nullptr;
    bool m_hasSetupWallet = false;
    QList<WalletStructPtr> m_wallets;
    bool m_walletsReadable = false;
    int m_walletListWrites = 0;
    int m_currentWalletIndex = 0;
    WalletStructPtr m_currentWallet = std::make_shared<WalletStruct>();
    QList<ChainDataStructPtr> m_supportedChains;
    QString m_tempPassword;
    ChainDataStructPtr m_selectedChain = std::make_shared<ChainDataStruct>();
    QString m_priceApiKey;
    double m_fiatTotal = 0;
    QList<Chains> m_favoriteTokens;
    QString m_pelkoApiToken;
    bool m_isLoadingTransactions = false;
    QList<SupportedSwapProviderDataStructPtr> m_supportedSwapProviders;
    QString m_assetSortKey;
    int m_pageTopMargin = 4;
    bool m_isBiometricEnabled = false;
    QList<bool> m_walletsBiometricStatus;
    bool m_biometricsCheckFlag = false;
    bool m_isUpdatingBalances = false;
    bool m_scanInProgress = false;
    QrStructPtr m_scannedQr = std::make_shared<QrStruct>();
    bool m_isUnlocked = false;
    bool m_hasAcceptedPrivacyPolicy = false;
    QString m_tempMnemonic;
    QString m_appVersion;
    int m_idleSeconds = 60;
    QList<FiatCurrencyStructPtr> m_allCurrencies;
    std::optional<Chains> m_defaultOutputCrypto = Chains::Bitcoin;
    std::optional<Chains> m_defaultInputCrypto = Chains::Bitcoin;
    std::optional<Fiats> m_defaultCurrencyFiat = Fiats::USD;
    bool m_isMac = false;
    double m_safePaddingBottom = 0;
    double m_safePaddingTop = 0;
    QString m_quickNodePrivate;
    TransactionStructPtr m_lastTransaction = std::make_shared<TransactionStruct>();
    QString m_pendingRecipient;
    bool m_seenContactsInfo = false;
    QString m_cardanoProjectId;
    TransactionsFilterStructPtr m_transactionsFilter;
    bool m_hideBalance = false;
};
