#pragma once
// A swap's failures in the user's words: a node's or transport's own text ("RPCError: ...",
// "Connection error: ...") goes to the log, never into a quote's or a swap's error.
#include <chainlib/chain.h>
#include <chainlib/errors.h>

#include <exception>
#include <functional>
#include <string>

namespace chainlib {

// A read of a node that failed, in the user's words.
class NodeReadFailed : public ChainError {
 public:
  using ChainError::ChainError;
};

// Whether `e` carries a node's or a transport's own text.
bool isNodeFailure(const std::exception& e);
// Logs a node's or transport's failure of `what`.
void logNodeFailure(const std::string& what, const std::exception& e);

// Runs a read of the node: its node or transport failure becomes NodeReadFailed(text), logged;
// the library's own failures pass as they are.
template <typename Read>
auto readNode(const char* text, Read&& read) -> decltype(read()) {
  try {
    return read();
  } catch (const std::exception& e) {
    if (!isNodeFailure(e)) throw;
    logNodeFailure(text, e);
    throw NodeReadFailed(text);
  }
}

// The caller's hand-over of a swap's records (MakeSwapParams::onSigned), noting whether it
// failed: that failure is the caller's own and goes back to it as it is, never into an answer.
class HandOver {
 public:
  explicit HandOver(std::function<void(const PaymentRecord&)> onSigned) : onSigned_(std::move(onSigned)) {}
  HandOver(const HandOver&) = delete;
  HandOver& operator=(const HandOver&) = delete;
  // What a transaction's options carry; empty when the caller wants no records.
  std::function<void(const PaymentRecord&)> callback() {
    if (!onSigned_) return {};
    return [this](const PaymentRecord& record) {
      try {
        onSigned_(record);
      } catch (...) {
        failed_ = true;
        throw;
      }
    };
  }
  bool failed() const { return failed_; }

 private:
  std::function<void(const PaymentRecord&)> onSigned_;
  bool failed_ = false;
};

// The text of a failed swap step: the library's own words as they are ("Exception: " dropped),
// a node's or transport's replaced by plain words (the raw text logged).
std::string swapFailureText(const std::exception& e);

}  // namespace chainlib
