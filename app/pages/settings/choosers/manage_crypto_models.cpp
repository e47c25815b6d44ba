#include "pages/settings/choosers/manage_crypto_models.h"

#include "app_state.h"
#include "corvane/async/detached.h"
#include "corvane/components/record_handles.h"
#include "corvane/custom_functions/search_sort.h"
#include "pages/settings/choosers/settings_save.h"

QVariantList ManageCryptoComponentModel::rows() const
{
    QVariantList out;
    const QString q = query();
    const auto &chains = state()->supportedChains();
    for (int i = 0; i < chains.size(); ++i) {
        const ChainDataStructPtr &c = chains[i];
        if (!c)
            continue;
        out.append(QVariantMap{{QStringLiteral("key"), c->id() ? enumName(*c->id()) : QString::number(i)},
                               {QStringLiteral("index"), i},
                               {QStringLiteral("chain"), cvhandle::wrap(c)},
                               {QStringLiteral("shown"), returnMatch(q, c->name(), c->abbreviation())}});
    }
    return out;
}

void ManageCryptoRowModel::setChain(const QVariant &chain)
{
    m_chain = cvhandle::chain(chain);
    if (!m_hasChain && m_chain) {
        m_hasChain = true;
        m_switchValue = m_chain->isSelected();
    }
    refresh();
}

QString ManageCryptoRowModel::abbreviationText() const
{
    const QString a = m_chain ? m_chain->abbreviation() : QString();
    return a.isEmpty() ? QStringLiteral("SOL") : a;
}

QString ManageCryptoRowModel::nameText() const
{
    const QString n = m_chain ? m_chain->name() : QString();
    return n.isEmpty() ? QStringLiteral("Solana") : n;
}

void ManageCryptoRowModel::toggle(bool value)
{
    m_switchValue = value;
    refresh();
    CVAppState *s = settings::choosersState();
    if (!m_chain)
        return;
    // Looked up now: a reload of the offered list moves or drops assets under an open chooser.
    int index = -1;
    const auto &chains = s->supportedChains();
    for (int i = 0; i < chains.size() && index < 0; ++i)
        if (chains[i] && (m_chain->id() ? chains[i]->id() == m_chain->id() : chains[i] == m_chain))
            index = i;
    if (index < 0)
        return;
    s->updateSupportedChainsAtIndex(index, [value](ChainDataStructPtr c) {
        c->setIsSelected(value);
        return c;
    });
    refresh();
    if (!s->hasSetupWallet())
        return;
    QList<ChainDataStructPtr> copy;
    for (const ChainDataStructPtr &c : s->supportedChains())
        copy.append(c ? std::make_shared<ChainDataStruct>(*c) : nullptr);
    settings::changeCurrentSettings(s, [&copy](ConfigDataStruct &settings) { settings.setSupportedChains(copy); });
    refresh();
    QPointer<ManageCryptoRowModel> self(this);
    corvane::async::runDetached(
        [](QPointer<ManageCryptoRowModel> self) -> QCoro::Task<> {
            const bool synced = co_await settings::saveSettingsChange(
                QStringLiteral("Confirm your password to synchronize your manage crypto settings."));
            if (synced && self)
                self->safeSetState();
        }(self),
        corvane::async::logErrorSink(QStringLiteral("Shown assets not saved: ")));
}
