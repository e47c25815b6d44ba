#pragma once
// The page that deletes the current wallet's cloud copy of its contacts, its settings or both and
// stops synchronising them; the device keeps its own data. It leaves for the home page only once
// the cloud write has succeeded: a failure is shown and leaves the wallet's flags as they were.

#include "corvane/components/nav_models.h"
#include "corvane/model/corvane_model.h"
#include "pages/wallets/entry/wallet_entry_models.h"

#include <QCoro/QCoroQmlTask>
#include <QCoro/QCoroTask>
#include <QPointer>

#include <optional>

class DeleteDataModel : public CorvaneModel
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Created by DeleteDataWidget")
    Q_PROPERTY(SideMenuModel *sideMenuModel READ sideMenuModel NOTIFY embeddedChanged)
    Q_PROPERTY(ConnectOrWalletInfoModel *connectOrWalletInfoModel1 READ connectOrWalletInfoModel1 NOTIFY embeddedChanged)
    Q_PROPERTY(ConnectOrWalletInfoModel *connectOrWalletInfoModel2 READ connectOrWalletInfoModel2 NOTIFY embeddedChanged)
    Q_PROPERTY(BottomNavModel *bottomNavModel READ bottomNavModel NOTIFY embeddedChanged)
    Q_PROPERTY(bool deleteContacts READ deleteContacts NOTIFY changed)
    Q_PROPERTY(bool deleteConfigurations READ deleteConfigurations NOTIFY changed)
    Q_PROPERTY(bool hasWallet READ hasWallet NOTIFY changed)
    Q_PROPERTY(bool cloudSynchronized READ cloudSynchronized NOTIFY changed)
    Q_PROPERTY(bool showsContactsRow READ showsContactsRow NOTIFY changed)
    Q_PROPERTY(bool showsConfigurationsRow READ showsConfigurationsRow NOTIFY changed)
    Q_PROPERTY(QString buttonCaption READ buttonCaption NOTIFY changed)
    Q_PROPERTY(bool buttonEnabled READ buttonEnabled NOTIFY changed)
    Q_PROPERTY(int pageTopMargin READ pageTopMargin NOTIFY changed)

public:
    Q_INVOKABLE explicit DeleteDataModel(QObject *parent = nullptr) : CorvaneModel(parent) {}

    SideMenuModel *sideMenuModel() const { return m_sideMenuModel.data(); }
    ConnectOrWalletInfoModel *connectOrWalletInfoModel1() const { return m_connect1.data(); }
    ConnectOrWalletInfoModel *connectOrWalletInfoModel2() const { return m_connect2.data(); }
    BottomNavModel *bottomNavModel() const { return m_bottomNavModel.data(); }

    bool deleteContacts() const { return m_deleteContacts; }
    bool deleteConfigurations() const { return m_deleteConfigurations; }
    std::optional<bool> confirmAnswer() const { return m_confirmAnswer; }
    bool hasWallet() const;
    bool cloudSynchronized() const;
    bool showsContactsRow() const;
    bool showsConfigurationsRow() const;
    // "No data to delete" once the wallet synchronises neither part.
    QString buttonCaption() const;
    bool buttonEnabled() const;
    int pageTopMargin() const;

    // After the first frame: the boxes follow what the wallet still synchronises.
    Q_INVOKABLE void start();
    Q_INVOKABLE void toggleContacts();
    Q_INVOKABLE void toggleConfigurations();
    // The button: confirmation, password, deletion; home only once the cloud has it.
    Q_INVOKABLE QCoro::QmlTask deleteData();
    QCoro::Task<> deleteDataTask();
    // The phone's "Connect Wallet" pill: the wallets sheet.
    Q_INVOKABLE QCoro::QmlTask connectWallet();

    void initState(QObject *context) override;
    void dispose() override;

signals:
    void embeddedChanged();

private:
    QPointer<SideMenuModel> m_sideMenuModel;
    QPointer<ConnectOrWalletInfoModel> m_connect1;
    QPointer<ConnectOrWalletInfoModel> m_connect2;
    QPointer<BottomNavModel> m_bottomNavModel;
    bool m_deleteContacts = true;
    bool m_deleteConfigurations = true;
    std::optional<bool> m_confirmAnswer;
    bool m_busy = false;
};
