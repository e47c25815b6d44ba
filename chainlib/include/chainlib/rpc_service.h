#pragma once
// The JSON-RPC transport of the EVM and Solana chains: every request is a POST carrying a
// freshly signed RS256 token, with a 30-second limit, whatever status the node answers with.

#include <chainlib/http_client.h>
#include <chainlib/json.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace chainlib {

// A fresh token: header {"alg":"RS256","typ":"JWT"}, claims {"iat":now,"exp":now+600} in whole
// seconds. The empty key gives the empty text and signs nothing. Throws ChainError when the key
// is not a usable RSA private key.
std::string getToken(const std::string& privateKeyPem);
// The same with the two times given (tests, and callers that read the clock themselves).
std::string makeToken(const std::string& privateKeyPem, std::int64_t iat, std::int64_t exp);

class RPCHttpService {
public:
    static constexpr std::chrono::seconds defaultTimeOut{30};

    RPCHttpService(std::string url, std::string jwtPrivateKey,
                   std::shared_ptr<CancelToken> cancel = nullptr);
    ~RPCHttpService();
    RPCHttpService(const RPCHttpService&) = delete;
    RPCHttpService& operator=(const RPCHttpService&) = delete;

    const std::string& url() const { return url_; }

    // POSTs the request text and returns the answer, which must be a JSON object (integers kept
    // exact, see parseJsonExact). A caller's time-out is accepted and not used: the limit is
    // always 30 seconds. Throws HttpError on transport failure, RPCAnswerError on a body that is
    // not a JSON object, and the token's error before sending anything.
    Json call(const std::string& requestBody,
              std::optional<std::chrono::milliseconds> timeout = std::nullopt) const;
    // The same, with the HTTP status the answer came with.
    struct Answer {
        long status = 0;
        Json body;
        std::string text;  // the body as it came, cut at kKeptAnswerBytes
    };
    // How much of an answer's raw text a failure keeps for its family to read.
    static constexpr std::size_t kKeptAnswerBytes = 64 * 1024;
    Answer answer(const std::string& requestBody) const;
    // The same for a JSON-RPC batch: the answer must be a JSON array, or an object (the one error
    // a node or gateway that takes no batch answers with).
    Answer batchAnswer(const std::string& requestBody) const;

private:
    Answer exchange(const std::string& requestBody, bool batch) const;

    std::string url_;
    std::string jwtPrivateKey_;
    HttpClient client_;
};

// An answer that is no JSON object (a gateway's error page, a cut body), with its HTTP status:
// a sender tells a server error after a broadcast (the node may hold the transaction) from a
// refusal by it.
// Its `body` is the answer's raw text (bounded, never shown or logged as it is), so that a family
// can read its own phrases in a plain-text or HTML error too.
class RPCAnswerError : public ChainError {
public:
    RPCAnswerError(const std::string& text, long httpStatus, std::string body = {})
        : ChainError(text), httpStatus_(httpStatus), body_(std::move(body)) {}
    long httpStatus() const { return httpStatus_; }
    const std::string& body() const { return body_; }

private:
    long httpStatus_;
    std::string body_;
};

// An error answer of a JSON-RPC node, with the HTTP status it came with and the answer's raw
// text (bounded). An error given as a bare string is its message.
class RPCError : public Failure {
public:
    RPCError(std::int64_t code, std::string message, Json data = nullptr, long httpStatus = 200,
             std::string body = {});
    std::int64_t code() const { return code_; }
    const std::string& message() const { return message_; }
    const Json& data() const { return data_; }
    long httpStatus() const { return httpStatus_; }
    const std::string& body() const { return body_; }

private:
    std::int64_t code_;
    std::string message_;
    Json data_;
    long httpStatus_;
    std::string body_;
};

// Every word a failed request carries, lowered, for a family to look for its phrases in: a
// JSON-RPC error's message, data and raw answer; an unreadable answer's raw text; an HTTP error's
// body; else what(). Bounded by kKeptAnswerBytes per part. Never shown or logged as it is.
std::string failureWords(const std::exception& e);

// What a failed request that posted a transaction says about it, by its transport alone:
//   notPosted    nothing left this machine (no endpoint, no token, no connection made);
//   refused      the server answered that it did not take the request: a 4xx other than 408 and 429;
//   serverError  a 5xx: something behind the endpoint failed, so the node may or may not hold it;
//   lost         anything else: no answer, an unreadable one, a 408 or 429, or a JSON-RPC error the
//                caller's family does not list as a refusal (the node may hold it).
// A family reads a JSON-RPC error's words itself: only its own list of refusals says "not taken".
enum class PostFailure { notPosted, refused, serverError, lost };
PostFailure postFailureOf(const std::exception& e);

// A minimal JSON-RPC 2.0 client over RPCHttpService. Its id counter starts at 0 and is
// increased before every request, so the first request carries 1; concurrent requests on one
// client each get their own id.
class JsonRpcClient {
public:
    explicit JsonRpcClient(std::shared_ptr<const RPCHttpService> service) : service_(std::move(service)) {}

    // The "result" of the answer; throws RPCError when the answer has an "error" member, and
    // ChainError when it has neither.
    Json request(const std::string& method, const Json& params = Json::array());
    const RPCHttpService& service() const { return *service_; }

    // One call of a batch.
    struct Call {
        std::string method;
        Json params = Json::array();
    };
    // The calls as one JSON-RPC batch, in one POST. A proxy may split a batch across its nodes:
    // never read two answers as one node's. Returns the results in the calls' order, matched by
    // id, all or nothing: an element that is an error throws its RPCError, and so does an error
    // object in place of the array (a node that takes no batch); an answer that is not an array
    // of one object with a result per call, each id once, throws RPCAnswerError.
    std::vector<Json> batch(const std::vector<Call>& calls);

private:
    std::shared_ptr<const RPCHttpService> service_;
    std::atomic<std::int64_t> id_{0};
};

}  // namespace chainlib
