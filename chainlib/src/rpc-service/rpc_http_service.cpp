#include <chainlib/errors.h>
#include <chainlib/jwt.h>
#include <chainlib/rpc_service.h>

#include <cctype>
#include <chrono>

namespace chainlib {

std::string makeToken(const std::string& privateKeyPem, std::int64_t iat, std::int64_t exp) {
    if (privateKeyPem.empty()) return "";
    // Written by hand: the member order is part of the token.
    const std::string header = R"({"alg":"RS256","typ":"JWT"})";
    const std::string claims = "{\"iat\":" + std::to_string(iat) + ",\"exp\":" + std::to_string(exp) + "}";
    return jwt::signRs256(privateKeyPem, header, claims);
}

namespace {
std::int64_t nowSeconds() {
    using namespace std::chrono;
    return duration_cast<microseconds>(system_clock::now().time_since_epoch()).count() / 1'000'000;
}
}  // namespace

std::string getToken(const std::string& privateKeyPem) {
    if (privateKeyPem.empty()) return "";
    // The clock is read once for each claim.
    std::int64_t iat = nowSeconds();
    std::int64_t exp = nowSeconds() + 600;
    return makeToken(privateKeyPem, iat, exp);
}

RPCHttpService::RPCHttpService(std::string url, std::string jwtPrivateKey, std::shared_ptr<CancelToken> cancel)
    : url_(std::move(url)),
      jwtPrivateKey_(std::move(jwtPrivateKey)),
      client_(HttpClient::Options{
          .baseUrl = "",
          .headers = {},
          .timeout = std::chrono::duration_cast<std::chrono::milliseconds>(defaultTimeOut),
          .acceptAllStatus = true,
          .cancel = std::move(cancel),
      }) {}

RPCHttpService::~RPCHttpService() { secureWipe(jwtPrivateKey_); }

Json RPCHttpService::call(const std::string& requestBody, std::optional<std::chrono::milliseconds>) const {
    return answer(requestBody).body;
}

RPCHttpService::Answer RPCHttpService::answer(const std::string& requestBody) const {
    const std::string token = getToken(jwtPrivateKey_);
    HttpRequest request;
    request.method = "POST";
    request.path = url_;
    request.body = requestBody;
    request.headers = {{"Content-Type", "application/json"}, {"Authorization", "Bearer " + token}};
    HttpResponse response = client_.send(request);
    std::string text = response.body.substr(0, kKeptAnswerBytes);
    Json body;
    try {
        body = parseJsonExact(response.body);
    } catch (const std::exception&) {
        throw RPCAnswerError("Invalid JSON-RPC answer: not JSON (HTTP status " + std::to_string(response.status) + ")",
                             response.status, std::move(text));
    }
    if (!body.is_object())
        throw RPCAnswerError(
            "Invalid JSON-RPC answer: not an object (HTTP status " + std::to_string(response.status) + ")",
            response.status, std::move(text));
    return {response.status, std::move(body), std::move(text)};
}

RPCError::RPCError(std::int64_t code, std::string message, Json data, long httpStatus, std::string body)
    : Failure("RPCError: got code " + std::to_string(code) + " with msg \"" + message + "\"."),
      code_(code),
      message_(std::move(message)),
      data_(std::move(data)),
      httpStatus_(httpStatus),
      body_(std::move(body)) {}

Json JsonRpcClient::request(const std::string& method, const Json& params) {
    nlohmann::ordered_json envelope;
    envelope["jsonrpc"] = "2.0";
    envelope["method"] = method;
    envelope["params"] = nlohmann::ordered_json::parse(params.dump());
    envelope["id"] = ++id_;
    auto [status, answer, text] = service_->answer(envelope.dump());
    if (answer.contains("error") && !answer["error"].is_null()) {
        const Json& error = answer["error"];
        std::int64_t code = 0;
        std::string message;
        Json data;
        if (error.is_object()) {
            // Only an integer in range is a code: converting 1e300 would be undefined.
            if (error.contains("code")) code = jsonToInt64(error["code"]).value_or(0);
            if (error.contains("message") && error["message"].is_string()) message = error["message"].get<std::string>();
            if (error.contains("data")) data = error["data"];
        } else if (error.is_string()) {
            // Some relays give the node's words as a bare string.
            message = error.get<std::string>().substr(0, RPCHttpService::kKeptAnswerBytes);
        }
        throw RPCError(code, message, data, status, std::move(text));
    }
    if (!answer.contains("result")) throw RPCAnswerError("Invalid JSON-RPC answer: no result", status, std::move(text));
    return std::move(answer["result"]);
}

namespace {
PostFailure postFailureOfStatus(long status) {
    if (status >= 500) return PostFailure::serverError;
    if (status >= 400 && status != 408 && status != 429) return PostFailure::refused;
    return PostFailure::lost;
}
}  // namespace

std::string failureWords(const std::exception& e) {
    constexpr std::size_t limit = RPCHttpService::kKeptAnswerBytes;
    std::string words;
    if (const auto* rpc = dynamic_cast<const RPCError*>(&e)) {
        words = rpc->message().substr(0, limit) + " " +
                rpc->data().dump(-1, ' ', false, Json::error_handler_t::replace).substr(0, limit) + " " +
                rpc->body().substr(0, limit);
    } else if (const auto* answer = dynamic_cast<const RPCAnswerError*>(&e)) {
        words = answer->body().substr(0, limit);
    } else if (const auto* http = dynamic_cast<const HttpError*>(&e); http && http->response()) {
        words = http->response()->body.substr(0, limit);
    } else {
        words = std::string(e.what()).substr(0, limit);
    }
    for (auto& c : words) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return words;
}

PostFailure postFailureOf(const std::exception& e) {
    if (const auto* rpc = dynamic_cast<const RPCError*>(&e)) return postFailureOfStatus(rpc->httpStatus());
    if (const auto* answer = dynamic_cast<const RPCAnswerError*>(&e)) return postFailureOfStatus(answer->httpStatus());
    if (const auto* http = dynamic_cast<const HttpError*>(&e)) {
        if (http->kind() == HttpError::Kind::invalidRequest || http->kind() == HttpError::Kind::unreached)
            return PostFailure::notPosted;
        if (http->response()) return postFailureOfStatus(http->response()->status);
        return PostFailure::lost;
    }
    return PostFailure::notPosted;  // raised before anything was posted
}

}  // namespace chainlib
