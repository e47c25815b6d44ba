#include "pages/settings/choosers/default_crypto_models.h"

#include "app_state.h"
#include "corvane/async/detached.h"
#include "corvane/components/record_handles.h"
#include "corvane/custom_functions/lookups.h"
#include "corvane/custom_functions/search_sort.h"
#include "pages/settings/choosers/settings_save.h"

namespace {

std::optional<Chains> defaultOf(const CVAppState *state, bool isInput)
{
    const auto settings = state->currentWallet()->settings();
    return isInput ? settings->defaultInputCrypto() : settings->defaultOutputCrypto();
}

} // namespace

QString defaultCryptoAbbreviation(const CVAppState *state, bool isInput)
{
    return getAbbreviationFromChainId(defaultOf(state, isInput), state->supportedChains()).value_or(QString());
}

void DefaultCryptoComponentModel::setIsInput(bool v)
{
    m_isInput = v;
    refresh();
}

QString DefaultCryptoComponentModel::title() const
{
    return m_isInput ? QStringLiteral("Set default input crypto currency") : QStringLiteral("Set default output crypto currency");
}

std::optional<Chains> DefaultCryptoComponentModel::chosen() const
{
    return defaultOf(state(), m_isInput);
}

QVariantList DefaultCryptoComponentModel::rows() const
{
    QVariantList out;
    const std::optional<Chains> current = chosen();
    const QString q = query();
    for (const ChainDataStructPtr &c : state()->supportedChains()) {
        if (!c || !c->id())
            continue;
        out.append(QVariantMap{{QStringLiteral("key"), enumName(*c->id())},
                               {QStringLiteral("chain"), cvhandle::wrap(c)},
                               {QStringLiteral("selected"), c->id() == current},
                               {QStringLiteral("shown"), returnMatch(q, c->abbreviation(), c->name())}});
    }
    return out;
}

void DefaultCryptoComponentModel::choose(const QString &key)
{
    CVAppState *s = state();
    std::optional<Chains> picked;
    for (const ChainDataStructPtr &c : s->supportedChains())
        if (c && c->id() && enumName(*c->id()) == key)
            picked = c->id();
    if (!picked)
        return;
    const bool input = m_isInput;
    const auto change = [input, picked](ConfigDataStruct &settings) {
        if (input)
            settings.setDefaultInputCrypto(picked);
        else
            settings.setDefaultOutputCrypto(picked);
    };
    settings::SettingsChange made = settings::changeCurrentSettings(s, change);
    refresh();
    s->update();
    // A change the device cannot store is taken back there; this chooser shows it at the notification.
    corvane::async::runDetached(settings::saveSettingsChange(QStringLiteral("Confirm your password to synchronize your default crypto."),
                                                             std::move(made)),
                                corvane::async::logErrorSink(QStringLiteral("Default asset not saved: ")));
}
