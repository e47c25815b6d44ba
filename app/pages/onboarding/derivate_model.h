#pragma once

#include "backend/schema/structs/account_struct.h"
#include "backend/schema/structs/chain_data_struct.h"
#include "corvane/model/corvane_model.h"

#include <QCoro/QCoroQmlTask>
#include <QCoro/QCoroTask>
#include <QPointer>
#include <QStringList>
#include <QVariantMap>

#include <optional>

// What the building dialog works on. It stays in C++: the dialog's view only gets a job number,
// so neither the phrase nor the password ever reaches QML.
struct DerivateJob
{
    QStringList words;
    std::optional<QString> alias;
    bool isUpdate = false;
    QList<ChainDataStructPtr> chains;
    std::optional<QString> password;
    // Overwrites the phrase and password.
    void wipe();
};

// The wallet-building dialog: builds a wallet from a phrase, or adds accounts for new chains to
// the current wallet, once, right after its first frame, and then closes itself. Its result tells
// the opener whether the wallet was built; on a failure nothing is stored and the error names
// the step that failed.
class DerivateModel : public CorvaneModel
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Created by DerivateWidget")
    Q_PROPERTY(bool isUpdate READ isUpdate NOTIFY changed)

public:
    Q_INVOKABLE explicit DerivateModel(QObject *parent = nullptr) : CorvaneModel(parent) {}
    ~DerivateModel() override;

    // Registers a job for a dialog about to open; the dialog takes it by its number.
    static int submitJob(DerivateJob job);
    // Drops a job that no dialog took (wiped).
    static void dropJob(int id);

    // Opens the dialog for `job`, waits for it to close and answers whether the wallet was built.
    // A failure has been shown to the user by then.
    static QCoro::Task<bool> buildWallet(DerivateJob job);

    bool isUpdate() const { return m_isUpdate; }
    // Whether job `jobId` updates a wallet, from the moment the dialog has its number: the title
    // must not read as a creation until the job starts after the first frame.
    Q_INVOKABLE bool isUpdateJob(int jobId) const;
    int chainIndex() const { return m_chainIndex; }
    const QList<AccountStructPtr> &newAccounts() const { return m_newAccounts; }

    // Runs the building sequence of job `jobId` once; answers {built: bool, error: text}.
    Q_INVOKABLE QCoro::QmlTask start(int jobId);
    QCoro::Task<QVariantMap> run(int jobId);

    // Reloads the prices through the onboarding services (building and unlocking need no network):
    // a failure is logged under `context` and shown in a toast once per failure episode, so the
    // refresh that follows does not show it again.
    static QCoro::Task<> reloadPrices(QString context);

    // The error texts, one per step that can fail.
    static inline const QString kNoPassword = QStringLiteral("The wallet was not created: no password was given for it.");
    static inline const QString kDeriveFailed = QStringLiteral("The wallet was not created: its accounts could not be derived from the secret phrase.");
    static inline const QString kStoreFailed = QStringLiteral("The wallet was not created: it could not be saved on this device.");
    static inline const QString kUpdateFailed = QStringLiteral("The wallet was not updated: the accounts of the new chains could not be added.");
    static inline const QString kPricesFailed = QStringLiteral("Prices could not be updated; they will refresh later.");
    static inline const QString kSyncFailed = QStringLiteral("Your contacts and settings could not be synchronised; they will sync later.");

private:
    static QCoro::Task<QVariantMap> runJob(QPointer<DerivateModel> self, int jobId);
    static QCoro::Task<bool> deriveAndStore(QPointer<DerivateModel> self, const DerivateJob &job, QString *error);
    bool m_started = false;
    bool m_isUpdate = false;
    int m_chainIndex = 0;
    QList<AccountStructPtr> m_newAccounts;
    QList<ChainDataStructPtr> m_chainsToDerive;
    AccountStructPtr m_lastAccount;
    std::optional<QList<AccountStructPtr>> m_derivedAccounts;
};
