#pragma once
// The two kinds of failure the chain library raises, and the HTTP failure of HttpClient.
//
// `what()` always returns the failure's text form, which is what callers show or log:
//   ChainError      -> the text itself ("Unknown chain name")
//   ChainException  -> "Exception: " + message ("Exception: No endpoint found")
// Neither ever carries a key, a URL query, a header or a request body.

#include <optional>
#include <stdexcept>
#include <string>

namespace chainlib {

// Common base so callers can catch every library failure in one place.
class Failure : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// A plain text failure: its text form is the text itself.
class ChainError : public Failure {
public:
    explicit ChainError(const std::string& text) : Failure(text) {}
    std::string text() const { return what(); }
};

// A general exception carrying a message: its text form is "Exception: " + message.
class ChainException : public Failure {
public:
    explicit ChainException(std::string message)
        : Failure("Exception: " + message), message_(std::move(message)) {}
    const std::string& message() const { return message_; }

private:
    std::string message_;
};

// Asked for a chain class that the named chain object is not.
class ChainTypeError : public Failure {
public:
    explicit ChainTypeError(const std::string& text) : Failure(text) {}
};

// A transaction was broadcast but no receipt came within the wait: it may still be confirmed, so
// callers report it as sent and pending (with its hash), never as a failure, and must not send the
// same funds again.
class NotYetConfirmed : public Failure {
public:
    explicit NotYetConfirmed(std::string hash, const std::string& text)
        : Failure(text), hash_(std::move(hash)) {}
    const std::string& hash() const { return hash_; }

private:
    std::string hash_;
};

// The text form of any failure, as callers display it.
inline std::string errorText(const std::exception& e) { return e.what(); }

}  // namespace chainlib
