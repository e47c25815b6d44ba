#pragma once
// Reads the offered chains, tokens and swap providers from the hosted backend.

#include "backend/schema/structs/chain_data_struct.h"
#include "backend/schema/structs/supported_swap_provider_data_struct.h"
#include "corvane/values/color.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QString>
#include <QUrl>

#include <functional>

class CVAppState;
class SupabaseClient;

// "#rrggbb" (any case) as an opaque colour; eight digits as alpha, red, green, blue; other
// lengths are read as they are. Throws std::invalid_argument for text that is not hexadecimal.
CVColor hexToColor(const QString &text);

// Where the loaded lists go: the providers right after the first request, the chains at the end.
struct ChainsAndProvidersSink
{
    std::function<void(QList<SupportedSwapProviderDataStructPtr>)> setSupportedSwapProviders;
    std::function<void(QList<ChainDataStructPtr>)> setSupportedChains;
};

// Two requests together, then one per usable token, all together. Rows naming an unknown
// chain or provider are skipped; any other failure ends the load with that error, leaving the
// chain list untouched (and the provider list as far as it got).
QCoro::Task<> loadChainsAndProviders(const SupabaseClient &client, ChainsAndProvidersSink sink);

// Fills the application state: the providers directly, the chains through update() so that the
// screens are notified. A failure reaches the caller (the Load page) and leaves the chain list
// as it was.
QCoro::Task<> initChainsAndProviders(CVAppState *state, const SupabaseClient &client);

// Starts that load now, while the splash shows: the Load page comes only after it, and its chain
// step then waits just for what is left of it. The next initChainsAndProviders of the same state
// takes this load (its failure included) instead of asking again; the one after it (a retry) asks.
void startChainsAndProviders(CVAppState *state, const SupabaseClient &client);
// The same over the application state and the hosted backend (installHostedBackend).
void startHostedChainsAndProviders();

// Starts the backend client with the deployment's project address and public key and makes the
// Load page's chain loading use it. Without an address the client stays unstarted and the loading
// fails with a clear error.
void installHostedBackend(const QUrl &url, const QString &anonKey);
