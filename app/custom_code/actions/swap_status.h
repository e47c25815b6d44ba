#pragma once
// The swap providers' halt flags: each provider's status URL answers a JSON object of integer
// flags, one per chain under the chain's status key (0 open, anything else halted). The flags
// land in the offered chains' provider entries (isAvailable), in memory only.

#include "custom_code/actions/swap_ui_context.h"

#include "backend/schema/enums/enums.h"

#include <QCoro/QCoroTask>
#include <QString>
#include <QStringList>

#include <chrono>
#include <functional>

class CVAppState;

namespace pelko::services {

inline constexpr std::chrono::milliseconds kStatusTimeLimit{10000};

// Checks every provider with a status URL, one after another; names the chains flagged 1 in an
// "Unavailable Chains" toast. A provider whose URL does not answer ends the check there.
QCoro::Task<> updateSwapProvidersStatuses(CVAppState *state, SwapUiContext *ui);

// Checks one provider silently, then awaits the callback; nothing at all when the provider has
// no status URL or the URL does not answer.
QCoro::Task<> updateSwapStatuses(CVAppState *state, SwapProviders provider, std::function<QCoro::Task<>()> callback);

// "Trading is currently unavailable for A, B and C for Thor".
QString unavailableChainsNotice(const QStringList &names, SwapProviders provider);

// Status URLs come from the backend: only https, or http to this machine, is asked.
bool isAllowedStatusUrl(const QString &url);

} // namespace pelko::services
