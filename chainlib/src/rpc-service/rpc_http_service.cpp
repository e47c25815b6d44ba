#include <chainlib/errors.h>
#include <chainlib/jwt.h>
#include <chainlib/rpc_service.h>

#include <algorithm>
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
    return exchange(requestBody, false);
}

RPCHttpService::Answer RPCHttpService::batchAnswer(const std::string& requestBody) const {
    return exchange(requestBody, true);
}

RPCHttpService::Answer RPCHttpService::exchange(const std::string& requestBody, bool batch) const {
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
    if (!body.is_object() && !(batch && body.is_array()))
        throw RPCAnswerError(std::string("Invalid JSON-RPC answer: not ") + (batch ? "an array" : "an object") +
                                 " (HTTP status " + std::to_string(response.status) + ")",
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

namespace {

// The "result" of one JSON-RPC answer object; its error as an RPCError, and an RPCAnswerError when
// it has neither. `status` and `text` are those of the HTTP answer that carried it.
Json resultOf(Json& answer, long status, const std::string& text) {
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
        throw RPCError(code, message, data, status, text);
    }
    if (!answer.contains("result")) throw RPCAnswerError("Invalid JSON-RPC answer: no result", status, text);
    return std::move(answer["result"]);
}

nlohmann::ordered_json envelopeOf(const std::string& method, const Json& params, std::int64_t id) {
    nlohmann::ordered_json envelope;
    envelope["jsonrpc"] = "2.0";
    envelope["method"] = method;
    envelope["params"] = nlohmann::ordered_json::parse(params.dump());
    envelope["id"] = id;
    return envelope;
}

}  // namespace

Json JsonRpcClient::request(const std::string& method, const Json& params) {
    auto [status, answer, text] = service_->answer(envelopeOf(method, params, ++id_).dump());
    return resultOf(answer, status, text);
}

std::vector<Json> JsonRpcClient::batch(const std::vector<Call>& calls) {
    auto envelopes = nlohmann::ordered_json::array();
    std::vector<std::int64_t> ids;
    for (const Call& call : calls) {
        ids.push_back(++id_);
        envelopes.push_back(envelopeOf(call.method, call.params, ids.back()));
    }
    auto [status, answer, text] = service_->batchAnswer(envelopes.dump());
    const auto unfit = [&](const std::string& why) {
        return RPCAnswerError("Invalid JSON-RPC batch answer: " + why, status, text);
    };
    if (answer.is_object()) {
        resultOf(answer, status, text);  // a node that takes no batch names its error here
        throw unfit("not an array");
    }
    if (answer.size() != calls.size())
        throw unfit(std::to_string(answer.size()) + " answers to " + std::to_string(calls.size()) + " calls");
    // Elements may come in any order: each is matched to its call by id, and answers it once.
    std::vector<std::optional<Json>> results(calls.size());
    for (Json& element : answer) {
        const auto id = element.is_object() && element.contains("id") ? jsonToInt64(element["id"]) : std::nullopt;
        const auto at = id ? std::find(ids.begin(), ids.end(), *id) : ids.end();
        if (at == ids.end() || results[static_cast<std::size_t>(at - ids.begin())])
            throw unfit("an answer to no call asked, or to one answered already");
        results[static_cast<std::size_t>(at - ids.begin())] = resultOf(element, status, text);
    }
    std::vector<Json> out;
    out.reserve(results.size());
    for (auto& result : results) out.push_back(std::move(*result));
    return out;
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
