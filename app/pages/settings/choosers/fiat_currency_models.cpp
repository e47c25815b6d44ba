/*
 * Builds the fiat currency rows and applies a picked one. Rows are made anew from the app state at
 * each read, and each carries the position that choose() takes back. A choice is made in memory
 * and shown at once, then saved by a detached task that can outlive the model. The second model
 * uses the same rows with no search and nothing ticked.
 */
#include "pages/settings/choosers/fiat_currency_models.h"

#include "app_state.h"
#include "corvane/async/detached.h"
#include "corvane/custom_functions/search_sort.h"
#include "pages/settings/choosers/settings_save.h"

namespace {

QVariantList currencyRows(CVAppState *state, const QString &query, std::optional<Fiats> chosen)
{
    QVariantList out;
    const auto &currencies = state->allCurrencies();
    for (int i = 0; i < currencies.size(); ++i) {
        const FiatCurrencyStructPtr &c = currencies[i];
        // A null entry leaves a gap in the numbering: with the second of three null, the rows
        // carry index 0 and 2. The index is a place in allCurrencies(), not in the returned rows.
        if (!c)
            continue;
        const QString text = c->currencyAbbreviature() + QLatin1Char(' ') + c->currencyName();
        // Rows that miss the search stay in the list with shown false. The test of chosen comes
        // first because two empty optionals compare equal, which would tick a currency without an
        // enum.
        out.append(QVariantMap{{QStringLiteral("index"), i},
                               {QStringLiteral("abbreviation"), c->currencyAbbreviature()},
                               {QStringLiteral("name"), c->currencyName()},
                               {QStringLiteral("flagCode"), c->flagCode()},
                               {QStringLiteral("selected"), chosen && c->fiatAbbreviatureEnum() == chosen},
                               {QStringLiteral("shown"), showSearchResult(query, text)}});
    }
    return out;
}

} // namespace

QVariantList SetCurrencyFiatComponentModel::rows() const
{
    const auto settings = state()->currentWallet()->settings();
    return currencyRows(state(), query(), settings->defaultFiat());
}

void SetCurrencyFiatComponentModel::choose(int index)
{
    CVAppState *s = state();
    // value() gives a null pointer for an index out of range, so a stale or negative index ends at
    // the next check.
    const FiatCurrencyStructPtr currency = s->allCurrencies().value(index);
    if (!currency || !currency->fiatAbbreviatureEnum())
        return;
    const Fiats fiat = *currency->fiatAbbreviatureEnum();
    const auto change = [fiat](ConfigDataStruct &settings) { settings.setDefaultFiat(fiat); };
    settings::SettingsChange made = settings::changeCurrentSettings(s, change);
    // changeCurrentSettings does not notify, so without these two calls the tick and the other
    // screens would keep the old currency.
    refresh();
    s->update();
    QPointer<SetCurrencyFiatComponentModel> self(this);
    // A change the device cannot store is taken back there; this chooser shows it at the notification.
    corvane::async::runDetached(
        [](QPointer<SetCurrencyFiatComponentModel> self, settings::SettingsChange made) -> QCoro::Task<> {
            const settings::SaveOutcome outcome = co_await settings::saveSettingsChange(
                QStringLiteral("Confirm your password to synchronize your default FIAT."), std::move(made));
            if (outcome == settings::SaveOutcome::Synchronised && self)
                self->safeSetState();
        }(self, std::move(made)),
        corvane::async::logErrorSink(QStringLiteral("Currency not saved: ")));
}

QVariantList SetCurrencyFiatOptionModel::rows() const
{
    return currencyRows(state(), QString(), std::nullopt);
}
