/*
 * Lists the offered assets and switches each one on or off. The list model hands every row a
 * handle to its asset; the row keeps its own switch value and writes the flag to the offered list
 * in the app state. With a wallet, a copy of the whole list also goes into its settings and a
 * detached task saves it. If the device refuses the write, the settings are taken back by the save
 * rule, while the offered list and the switch are put back here.
 */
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
        // The key follows the asset when the list is reordered, except for an asset without an id,
        // which is keyed by its position. Here shown means that the search matches, not that the
        // asset is switched on.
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
    // Later calls replace the record but leave the switch alone, so a new handle does not
    // overwrite what the user set. A null chain does not count as the first call.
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

namespace {

// The offered asset of a row, found by its chain id now: a reload of the offered list moves or
// drops assets under an open chooser.
int offeredIndex(const CVAppState *state, const ChainDataStructPtr &chain)
{
    // The chain must not be null; toggle() checks it first. An asset without an id matches only
    // the very same record.
    const auto &chains = state->supportedChains();
    for (int i = 0; i < chains.size(); ++i)
        if (chains[i] && (chain->id() ? chains[i]->id() == chain->id() : chains[i] == chain))
            return i;
    return -1;
}

// Sets the asset's flag on a new record: the wallet's settings list may share the old one, and
// must keep what it held until the change is made there.
void showOffered(CVAppState *state, int index, bool shown)
{
    state->updateSupportedChainsAtIndex(index, [shown](ChainDataStructPtr c) {
        auto copy = std::make_shared<ChainDataStruct>(*c);
        copy->setIsSelected(shown);
        return copy;
    });
}

} // namespace

void ManageCryptoRowModel::toggle(bool value)
{
    // The switch moves before any lookup, so it follows the user even when the row has no asset or
    // the asset is no longer offered; those cases end without a write.
    m_switchValue = value;
    refresh();
    CVAppState *s = settings::choosersState();
    if (!m_chain)
        return;
    const int index = offeredIndex(s, m_chain);
    if (index < 0)
        return;
    showOffered(s, index, value);
    refresh();
    if (!s->hasSetupWallet())
        return;
    // The settings get records of their own, with null entries kept in place, so the two lists
    // never share an asset.
    QList<ChainDataStructPtr> copy;
    for (const ChainDataStructPtr &c : s->supportedChains())
        copy.append(c ? std::make_shared<ChainDataStruct>(*c) : nullptr);
    settings::SettingsChange made =
        settings::changeCurrentSettings(s, [&copy](ConfigDataStruct &settings) { settings.setSupportedChains(copy); });
    refresh();
    // The task gets its values as parameters, which live in the coroutine frame; captures would
    // die with the temporary lambda. The row may be gone or hold another asset when the store
    // answers.
    QPointer<ManageCryptoRowModel> self(this);
    corvane::async::runDetached(
        [](QPointer<ManageCryptoRowModel> self, ChainDataStructPtr chain, bool value,
           settings::SettingsChange made) -> QCoro::Task<> {
            const settings::SaveOutcome outcome = co_await settings::saveSettingsChange(
                QStringLiteral("Confirm your password to synchronize your manage crypto settings."), std::move(made));
            if (outcome == settings::SaveOutcome::NotStored) {
                // Not stored: the asset shows as it did, unless it was switched again meanwhile.
                CVAppState *s = settings::choosersState();
                // Looked up again because the list may have changed during the wait. Example:
                // switched off, then on again before the refusal arrives; the flag is true while
                // value is false, so it stays on.
                const int index = offeredIndex(s, chain);
                if (index >= 0 && s->supportedChains().at(index)->isSelected() == value) {
                    showOffered(s, index, !value);
                    s->update();
                }
                // Tested apart from the list, since the flag must go back even when the row no
                // longer exists.
                if (self && self->m_switchValue == value) {
                    self->m_switchValue = !value;
                    self->refresh();
                }
            } else if (outcome == settings::SaveOutcome::Synchronised && self) {
                self->safeSetState();
            }
        }(self, m_chain, value, std::move(made)),
        corvane::async::logErrorSink(QStringLiteral("Shown assets not saved: ")));
}
