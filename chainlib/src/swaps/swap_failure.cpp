#include "swaps/swap_failure.h"

#include <chainlib/chain.h>
#include <chainlib/http_client.h>
#include <chainlib/rpc_service.h>
#include <chainlib/swaps/swap_types.h>

#include "utils/answer_text.h"

namespace chainlib {

bool isNodeFailure(const std::exception& e) {
  return dynamic_cast<const RPCError*>(&e) || dynamic_cast<const RPCAnswerError*>(&e) ||
         dynamic_cast<const HttpError*>(&e);
}

void logNodeFailure(const std::string& what, const std::exception& e) {
  swapSettings().debugLog(what + ": " + clippedForLog(e.what()));
}

std::string swapFailureText(const std::exception& e) {
  if (dynamic_cast<const FeeRefused*>(&e)) return kFeeAboveShown;
  if (const auto* general = dynamic_cast<const ChainException*>(&e)) {
    logNodeFailure("A swap failed", e);
    return general->message();
  }
  if (const auto* http = dynamic_cast<const HttpError*>(&e)) {
    logNodeFailure("A swap's network could not be reached", e);
    return http->kind() == HttpError::Kind::unreached ? "The network could not be reached. Try again later."
                                                      : "The network did not answer. Try again later.";
  }
  if (isNodeFailure(e)) {
    logNodeFailure("A swap's node answered with an error", e);
    return "The network's node answered with an error. Try again later.";
  }
  if (dynamic_cast<const Failure*>(&e)) return e.what();
  logNodeFailure("A swap failed", e);
  return "The swap could not be made.";
}

}  // namespace chainlib
