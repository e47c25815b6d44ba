#pragma once
// How a send ended, as a caller of makeTransation reports it.
#include <chainlib/errors.h>

#include <functional>
#include <string>

namespace chainlib::test {

struct SendOutcome {
    std::string kind;  // "sent", "pending" (NotYetConfirmed), "failed" (ChainError), "other failure"
    std::string hash;  // of a sent or pending payment
    std::string text;  // of a pending or failed one
};

inline SendOutcome sendOutcome(const std::function<std::string()>& send) {
    try {
        return {"sent", send(), ""};
    } catch (const NotYetConfirmed& e) {
        return {"pending", e.hash(), e.what()};
    } catch (const ChainError& e) {
        return {"failed", "", e.what()};
    } catch (const std::exception& e) {
        return {"other failure", "", e.what()};
    }
}

}  // namespace chainlib::test
