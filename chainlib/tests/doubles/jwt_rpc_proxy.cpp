/*
 * Guards an upstream JSON-RPC node with a bearer-token check and makes the RSA keys such tokens
 * are signed with. A POST passes the token check, then the content-type check, and is then logged,
 * shown to the hook and forwarded, with an optional one-shot reply taking the place of the node's
 * answer. The handler shares the hook, the one-shot reply and the method log with the test through
 * mutex_, while the two counters are atomic.
 */
#include "jwt_rpc_proxy.h"

#include <chainlib/encoding.h>
#include <chainlib/http_client.h>
#include <chainlib/jwt.h>

#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/rsa.h>

#include <chrono>
#include <memory>
#include <stdexcept>

namespace chainlib::test {
namespace {

// The BIO keeps ownership of the buffer, so the text is copied out by length while the BIO is
// still alive.
std::string bioText(BIO* bio) {
  char* data = nullptr;
  long len = BIO_get_mem_data(bio, &data);
  return std::string(data, static_cast<std::size_t>(len));
}

long long nowSeconds() {
  using namespace std::chrono;
  return duration_cast<seconds>(system_clock::now().time_since_epoch()).count();
}

}  // namespace

// No cipher is passed for the private key, so its PEM is unencrypted. Either a failed generation
// or a failed export throws.
RsaKeyPair RsaKeyPair::generate() {
  std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)> key(EVP_RSA_gen(2048), EVP_PKEY_free);
  if (!key) throw std::runtime_error("RSA key generation failed");
  std::unique_ptr<BIO, decltype(&BIO_free)> priv(BIO_new(BIO_s_mem()), BIO_free);
  std::unique_ptr<BIO, decltype(&BIO_free)> pub(BIO_new(BIO_s_mem()), BIO_free);
  if (!PEM_write_bio_PrivateKey(priv.get(), key.get(), nullptr, nullptr, 0, nullptr, nullptr) ||
      !PEM_write_bio_PUBKEY(pub.get(), key.get()))
    throw std::runtime_error("RSA key export failed");
  return {bioText(priv.get()), bioText(pub.get())};
}

JwtRpcProxy::JwtRpcProxy(std::string upstreamUrl, std::string publicKeyPem)
    : upstreamUrl_(std::move(upstreamUrl)), publicKeyPem_(std::move(publicKeyPem)) {
  server_.handle("POST", "/", [this](const RecordedRequest& r) {
    std::string why = checkAuthorization(r.header("Authorization"));
    if (!why.empty()) {
      ++refused_;
      return Reply::json({{"jsonrpc", "2.0"}, {"id", nullptr}, {"error", {{"code", -32001}, {"message", why}}}}, 401);
    }
    // The comparison is exact: "application/json; charset=utf-8" is refused too.
    if (r.header("Content-Type").value_or("") != "application/json") {
      ++refused_;
      return Reply::json({{"jsonrpc", "2.0"}, {"id", nullptr}, {"error", {{"code", -32600}, {"message", "content type"}}}}, 415);
    }
    ++accepted_;
    Json request = Json::parse(r.body);
    {
      std::lock_guard lock(mutex_);
      methods_.push_back(request.value("method", ""));
    }
    std::function<void(const Json&)> hook;
    std::optional<Instead> instead;
    {
      // Both are taken out under the lock and used after it, so a hook may itself call answerNext
      // or methods. The one-shot reply is picked before the hook runs, so one set by the hook
      // serves a later request.
      std::lock_guard lock(mutex_);
      hook = hook_;
      if (instead_ && instead_->method == request.value("method", "")) instead.swap(instead_);
    }
    if (hook) hook(request);
    if (instead && !instead->forward) return instead->reply;
    HttpClient upstream(HttpClient::Options{.baseUrl = upstreamUrl_,
                                            .timeout = std::chrono::milliseconds(20000),
                                            .acceptAllStatus = true});
    HttpResponse answer = upstream.post("/", r.body, {{"Content-Type", "application/json"}});
    // The node has already handled the request here; just its answer is thrown away.
    if (instead) return instead->reply;
    return Reply{static_cast<int>(answer.status), answer.body};
  });
}

// There is a single slot: a second call replaces a reply still waiting, and requests of other
// methods leave it in place.
void JwtRpcProxy::answerNext(const std::string& method, Reply reply, bool forward) {
  std::lock_guard lock(mutex_);
  instead_ = Instead{method, std::move(reply), forward};
}

void JwtRpcProxy::beforeForward(std::function<void(const Json&)> hook) {
  std::lock_guard lock(mutex_);
  hook_ = std::move(hook);
}

std::string JwtRpcProxy::checkAuthorization(const std::optional<std::string>& header) const {
  if (!header) return "missing Authorization";
  const std::string prefix = "Bearer ";
  if (header->rfind(prefix, 0) != 0) return "not a Bearer token";
  std::string token = header->substr(prefix.size());
  if (token.empty()) return "empty token";
  if (!jwt::verifyRs256(token, publicKeyPem_)) return "bad signature";
  try {
    if (jwt::decodePart(token, 0) != R"({"alg":"RS256","typ":"JWT"})") return "unexpected header";
    Json claims = Json::parse(jwt::decodePart(token, 1));
    if (!claims.is_object() || claims.size() != 2 || !claims.contains("iat") || !claims.contains("exp"))
      return "claims must be exactly iat and exp";
    if (!claims["iat"].is_number_integer() || !claims["exp"].is_number_integer()) return "claims not integers";
    long long iat = claims["iat"].get<long long>(), exp = claims["exp"].get<long long>();
    // With iat 1000, an exp of 1600 or 1601 passes and 1602 is refused.
    if (exp - iat != 600 && exp - iat != 601) return "exp is not iat + 600";
    long long now = nowSeconds();
    // A token whose exp equals the current second counts as expired, while iat may lie up to 5
    // seconds ahead.
    if (exp <= now) return "expired";
    if (iat > now + 5) return "issued in the future";
  } catch (const std::exception&) {
    return "unreadable token";
  }
  return "";
}

std::vector<std::string> JwtRpcProxy::methods() const {
  std::lock_guard lock(mutex_);
  return methods_;
}

// The hook and a waiting one-shot reply survive this.
void JwtRpcProxy::clear() {
  std::lock_guard lock(mutex_);
  methods_.clear();
  accepted_ = 0;
  refused_ = 0;
}

}  // namespace chainlib::test
