/*
 * Opens a settings chooser over a wallet with fixed preferences, in the form that suits the
 * window. showSettingsChooserShot writes the state first and then takes one of two parallel paths:
 * a page over Home when narrow, a dialog over HomeDesktop when wide. Both paths test the names in
 * the same order and treat whatever is left as a default-asset chooser, so a new shot needs a case
 * in both as well as an entry in isSettingsChooserShot.
 */
#include "screenshot_settings_choosers.h"

#include "coin_fixtures.h"
#include "app_state.h"
#include "corvane/nav/router.h"

bool isSettingsChooserShot(const QString &what)
{
    static const QStringList shots = {QStringLiteral("settings-display"), QStringLiteral("settings-fiat"),
                                      QStringLiteral("settings-default-input"), QStringLiteral("settings-default-output"),
                                      QStringLiteral("settings-manage")};
    return shots.contains(what);
}

void showSettingsChooserShot(const QString &what, bool wide)
{
    CVAppState *state = CVAppState::instance();
    state->update([&] {
        const auto coins = offeredCoins();
        // The list is const but holds pointers, so the coin itself can still be changed. The
        // choice goes by position, so reordering offeredCoins() hides a different asset.
        coins[3]->setIsSelected(false); // one asset hidden
        state->setSupportedChains(coins);
        auto wallet = walletFixture(coins, QList<std::optional<double>>(coins.size(), 0.0));
        wallet->setAlias(QStringLiteral("Main wallet"));
        auto settings = std::make_shared<ConfigDataStruct>();
        // Gives the fiat and default-asset choosers a known current choice, with different assets
        // for input and output so that the two shots can be told apart.
        settings->setDefaultFiat(Fiats::EUR).setDefaultInputCrypto(Chains::Solana).setDefaultOutputCrypto(Chains::USDT);
        wallet->setSettings(settings);
        state->setWallets({wallet});
        state->setCurrentWallet(wallet);
        state->setHasSetupWallet(true);
        state->setIdleSeconds(120);
    });
    auto *router = CVRouter::instance();
    const auto page = [](const QString &file) { return cvQmlUrl(QStringLiteral("pages/settings/choosers/") + file); };
    // The default-asset page takes its direction as text in the route: settings-default-output
    // becomes /defaultCryptoPage?isInput=false. The dialog below gets the same choice as a bool
    // property.
    if (!wide) {
        router->goNamed(QStringLiteral("Home"));
        if (what == QLatin1String("settings-display"))
            router->pushNamed(QStringLiteral("displayPage"));
        else if (what == QLatin1String("settings-fiat"))
            router->pushNamed(QStringLiteral("setCurrencyFiatPage"));
        else if (what == QLatin1String("settings-manage"))
            router->pushNamed(QStringLiteral("ManageCrypto"));
        else
            router->go(QStringLiteral("/defaultCryptoPage?isInput=") +
                       (what == QLatin1String("settings-default-input") ? QStringLiteral("true") : QStringLiteral("false")));
        return;
    }
    router->goNamed(QStringLiteral("HomeDesktop"));
    if (what == QLatin1String("settings-display"))
        router->showDialog(page(QStringLiteral("DisplayDialogWidget.qml")));
    else if (what == QLatin1String("settings-fiat"))
        router->showDialog(page(QStringLiteral("SetCurrencyFiatDialogWidget.qml")));
    else if (what == QLatin1String("settings-manage"))
        router->showDialog(page(QStringLiteral("ManageCryptoComponentWidget.qml")), {{QStringLiteral("height"), 592}});
    else
        router->showDialog(page(QStringLiteral("DefaultCryptoDialogWidget.qml")),
                           {{QStringLiteral("isInput"), what == QLatin1String("settings-default-input")}});
}
