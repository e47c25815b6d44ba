#pragma once
// The settings hub shared by the phone page (SettingsModel) and the desktop page
// (SettingsDesktopModel): which sections and entries a query and the wallet state show, the values
// in the rows, and the quick actions. The choosers it opens belong to their own room.

#include "corvane/components/header_models.h"
#include "corvane/components/nav_models.h"
#include "corvane/components/search_bar_model.h"
#include "corvane/model/corvane_model.h"
#include "pages/wallets/entry/wallet_entry_models.h"

#include <QCoro/QCoroQmlTask>
#include <QCoro/QCoroTask>
#include <QPointer>
#include <QStringList>

#include <optional>

class QQuickItem;

class SettingsComponentModel : public CorvaneModel
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Created by SettingsComponentWidget")
    Q_PROPERTY(TopBarModel *topBarModel READ topBarModel NOTIFY embeddedChanged)
    Q_PROPERTY(ConnectOrWalletInfoModel *connectOrWalletInfoModel READ connectOrWalletInfoModel NOTIFY embeddedChanged)
    Q_PROPERTY(SearchBarModel *searchBarModel READ searchBarModel NOTIFY embeddedChanged)
    Q_PROPERTY(int pageTopMargin READ pageTopMargin NOTIFY changed)
    Q_PROPERTY(QString walletAlias READ walletAlias NOTIFY changed)
    Q_PROPERTY(QString fiatValue READ fiatValue NOTIFY changed)
    Q_PROPERTY(QString defaultInputValue READ defaultInputValue NOTIFY changed)
    Q_PROPERTY(QString defaultOutputValue READ defaultOutputValue NOTIFY changed)
    Q_PROPERTY(QString versionLine READ versionLine NOTIFY changed)
    Q_PROPERTY(bool syncSwitchValue READ syncSwitchValue NOTIFY changed)
    Q_PROPERTY(bool darkThemeSwitchValue READ darkThemeSwitchValue NOTIFY changed)
    Q_PROPERTY(bool biometricSwitchValue READ biometricSwitchValue NOTIFY changed)

public:
    Q_INVOKABLE explicit SettingsComponentModel(QObject *parent = nullptr) : CorvaneModel(parent) {}

    // The search field's hint and the sections' tags; each section's first tag is its word.
    static inline const QString kDataSyncTag = QStringLiteral("Data synchronization");
    static inline const QString kDownloadKeystoreTag = QStringLiteral("Download keystore");
    static inline const QString kViewMnemonicTag = QStringLiteral("View mnemonic");
    static inline const QString kDeleteCloudDataTag = QStringLiteral("Delete cloud data");
    static inline const QString kBiometricTag = QStringLiteral("Biometric authentication");

    TopBarModel *topBarModel() const { return m_topBarModel.data(); }
    ConnectOrWalletInfoModel *connectOrWalletInfoModel() const { return m_connectModel.data(); }
    SearchBarModel *searchBarModel() const { return m_searchBarModel.data(); }

    const QStringList &generalTags() const { return m_generalTags; }
    const QStringList &appearanceTags() const { return m_appearanceTags; }
    const QStringList &privacyTags() const { return m_privacyTags; }
    const QStringList &otherTags() const { return m_otherTags; }
    void addToGeneralTags(const QString &tag) { m_generalTags.append(tag); }
    void addToPrivacyTags(const QString &tag) { m_privacyTags.append(tag); }
    void addToOtherTags(const QString &tag) { m_otherTags.append(tag); }
    void removeFromOtherTags(const QString &tag) { m_otherTags.removeOne(tag); }

    int pageTopMargin() const;
    QString walletAlias() const;
    QString fiatValue() const;
    QString defaultInputValue() const;
    QString defaultOutputValue() const;
    QString versionLine() const;
    bool syncSwitchValue() const { return m_syncSwitchValue.value_or(true); }
    bool darkThemeSwitchValue() const;
    bool biometricSwitchValue() const { return m_biometricSwitchValue.value_or(false); }
    std::optional<bool> unsyncAnswer() const { return m_unsyncAnswer; }

    // The search field's query (empty before the field exists).
    QString query() const;
    // Sections: "general", "appearance", "privacy", "others".
    Q_INVOKABLE bool sectionShown(const QString &section) const;
    // Entries: "wallets", "fiat", "defaultInput", "defaultOutput", "manageCrypto", "coinsUnloaded"
    // (the line in place of the coin entries while the offered coins are not loaded), "dataSync",
    // "lockdown", "darkTheme", "lockWallet", "biometric", "privacyPolicy", "downloadKeystore",
    // "viewMnemonic", "deleteCloudData", "version". `windowWidth` decides the phone-only entry.
    Q_INVOKABLE bool entryShown(const QString &entry, qreal windowWidth) const;
    // The shown entries in order, for tests and pictures.
    QStringList shownEntries(qreal windowWidth) const;

    // After the first frame: the wallet's entries, the platform test, the version.
    Q_INVOKABLE QCoro::QmlTask start();
    QCoro::Task<> startTask();

    // The rows' actions; each completes when what it opened has closed.
    Q_INVOKABLE QCoro::QmlTask openWallets();
    Q_INVOKABLE QCoro::QmlTask openFiat();
    Q_INVOKABLE QCoro::QmlTask openDefaultCrypto(bool isInput);
    Q_INVOKABLE QCoro::QmlTask openManageCrypto();
    Q_INVOKABLE QCoro::QmlTask openLockdown();
    Q_INVOKABLE void lockWallet();
    Q_INVOKABLE void setDarkTheme(bool on);
    Q_INVOKABLE QCoro::QmlTask setSyncSwitch(bool on);
    QCoro::Task<> setSyncSwitchTask(bool on);
    Q_INVOKABLE QCoro::QmlTask setBiometricSwitch(bool on);
    QCoro::Task<> setBiometricSwitchTask(bool on);
    Q_INVOKABLE QCoro::QmlTask openPrivacyPolicy();
    Q_INVOKABLE QCoro::QmlTask downloadKeystore();
    Q_INVOKABLE QCoro::QmlTask viewMnemonic();
    QCoro::Task<> viewMnemonicTask();
    Q_INVOKABLE void openDeleteData();

    void initState(QObject *context) override;
    void dispose() override;

signals:
    void embeddedChanged();

private:
    bool isWide(bool atLeast767) const;
    QCoro::Task<> openChooser(QString dialogFile, QVariantMap properties, QString route, QString isInput, bool atLeast767);
    // Turns the wallet's cloud copy back on after the user agreed, stored before it synchronises;
    // false when they did not agree or the answer could not be stored. A synchronisation that
    // fails is told and leaves the wallet on, for the next one to do.
    QCoro::Task<bool> enableCloudSync();
    void setCurrentCloudSynchronized(bool on);

    QPointer<TopBarModel> m_topBarModel;
    QPointer<ConnectOrWalletInfoModel> m_connectModel;
    QPointer<SearchBarModel> m_searchBarModel;
    QStringList m_generalTags{QStringLiteral("General"), QStringLiteral("Set currency (Fiat)"),
                              QStringLiteral("Set default input crypto currency"),
                              QStringLiteral("Set default output crypto currency"), QStringLiteral("Manage Crypto"),
                              QStringLiteral("Cloud Synchronization")};
    QStringList m_appearanceTags{QStringLiteral("Appearance"), QStringLiteral("Lockdown time"), QStringLiteral("Dark Theme")};
    QStringList m_privacyTags{QStringLiteral("Privacy"), QStringLiteral("Lock wallet")};
    QStringList m_otherTags{QStringLiteral("Others"), QStringLiteral("Privacy policy")};
    std::optional<bool> m_isMacResult;
    std::optional<QString> m_versionText;
    std::optional<bool> m_syncSwitchValue;
    std::optional<bool> m_unsyncAnswer;
    std::optional<bool> m_darkThemeSwitchValue;
    std::optional<bool> m_biometricSwitchValue;
    std::optional<bool> m_disableBiometricAnswer;
    std::optional<bool> m_biometricStoreCleared;
    bool m_busy = false;
};

// The phone page: the hub above the bottom navigation.
class SettingsModel : public CorvaneModel
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Created by SettingsWidget")
    Q_PROPERTY(SettingsComponentModel *settingsComponentModel READ settingsComponentModel NOTIFY embeddedChanged)
    Q_PROPERTY(BottomNavModel *bottomNavModel READ bottomNavModel NOTIFY embeddedChanged)

public:
    Q_INVOKABLE explicit SettingsModel(QObject *parent = nullptr) : CorvaneModel(parent) {}
    SettingsComponentModel *settingsComponentModel() const { return m_hub.data(); }
    BottomNavModel *bottomNavModel() const { return m_bottomNavModel.data(); }
    void initState(QObject *context) override;
    void dispose() override;

signals:
    void embeddedChanged();

private:
    QPointer<SettingsComponentModel> m_hub;
    QPointer<BottomNavModel> m_bottomNavModel;
};

// The desktop page: the side menu beside the hub.
class SettingsDesktopModel : public CorvaneModel
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Created by SettingsDesktopWidget")
    Q_PROPERTY(SideMenuModel *sideMenuModel READ sideMenuModel NOTIFY embeddedChanged)
    Q_PROPERTY(SettingsComponentModel *settingsComponentModel READ settingsComponentModel NOTIFY embeddedChanged)

public:
    Q_INVOKABLE explicit SettingsDesktopModel(QObject *parent = nullptr) : CorvaneModel(parent) {}
    SideMenuModel *sideMenuModel() const { return m_sideMenuModel.data(); }
    SettingsComponentModel *settingsComponentModel() const { return m_hub.data(); }
    void initState(QObject *context) override;
    void dispose() override;

signals:
    void embeddedChanged();

private:
    QPointer<SideMenuModel> m_sideMenuModel;
    QPointer<SettingsComponentModel> m_hub;
};
