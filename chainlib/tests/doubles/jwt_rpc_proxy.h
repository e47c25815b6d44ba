#pragma once
// A loopback stand-in for an RPC provider that demands a signed token: every POST must carry
// "Authorization: Bearer <RS256 JWT>" with the header {"alg":"RS256","typ":"JWT"}, exactly the
// claims "iat" and "exp" 600 seconds apart (601 across a second boundary), not expired, signed
// by the key that matches `publicKeyPem`. Accepted requests are forwarded to `upstreamUrl`;
// refused ones get HTTP 401 with a JSON-RPC error.
#include "doubles/http_double.h"

#include <atomic>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace chainlib::test {

// A fresh 2048-bit RSA key pair in PEM form (private PKCS#8, public SubjectPublicKeyInfo).
struct RsaKeyPair {
  std::string privateKeyPem;
  std::string publicKeyPem;
  static RsaKeyPair generate();
};

class JwtRpcProxy {
 public:
  JwtRpcProxy(std::string upstreamUrl, std::string publicKeyPem);

  std::string url() const { return server_.url(); }

  // Runs with each accepted JSON-RPC request before it is forwarded.
  void beforeForward(std::function<void(const Json& request)> hook);
  // Answers the next request of `method` with `reply` instead of the node's answer: after
  // forwarding it (`forward`), or without the node ever seeing it.
  void answerNext(const std::string& method, Reply reply, bool forward);

  // Why a token is refused, or "" when it is accepted.
  std::string checkAuthorization(const std::optional<std::string>& header) const;

  std::size_t accepted() const { return accepted_.load(); }
  std::size_t refused() const { return refused_.load(); }
  // The JSON-RPC methods of the accepted requests, in order.
  std::vector<std::string> methods() const;
  void clear();

 private:
  HttpDouble server_;
  std::string upstreamUrl_;
  std::string publicKeyPem_;
  std::function<void(const Json&)> hook_;
  struct Instead {
    std::string method;
    Reply reply;
    bool forward;
  };
  std::optional<Instead> instead_;
  mutable std::mutex mutex_;
  std::vector<std::string> methods_;
  std::atomic<std::size_t> accepted_{0};
  std::atomic<std::size_t> refused_{0};
};

}  // namespace chainlib::test
