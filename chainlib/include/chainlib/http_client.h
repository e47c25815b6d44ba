#pragma once
// The one HTTP client every chain uses (libcurl). Blocking; safe to share between threads.
//
// - Every request has a time limit (the client's default, or the request's own).
// - By default only 2xx statuses succeed; `acceptAllStatus` hands back every status instead.
// - A CancelToken aborts a request in flight from another thread.
// - Error texts never carry the URL, its query, a header, a body or a key.

#include <chainlib/errors.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace chainlib {

using HttpHeaders = std::vector<std::pair<std::string, std::string>>;
using HttpQuery = std::vector<std::pair<std::string, std::string>>;

struct HttpResponse {
    long status = 0;
    std::string body;
    HttpHeaders headers;  // names in lower case
    std::optional<std::string> header(std::string_view name) const;
};

class CancelToken {
public:
    void cancel() noexcept { cancelled_.store(true); }
    bool cancelled() const noexcept { return cancelled_.load(); }

private:
    std::atomic<bool> cancelled_{false};
};

// A failed request. `response` is set when the server answered (status outside 2xx, or a body
// over the size limit); absent for time-outs, connection failures and cancellation.
// `unreached`: no connection was made (the name did not resolve, the connection or the TLS
// handshake failed), so nothing of the request left this machine; `connection`: it broke after
// that, and the server may have read the request.
class HttpError : public Failure {
public:
    enum class Kind { timeout, unreached, connection, cancelled, status, tooLarge, invalidRequest };
    HttpError(Kind kind, std::string text, std::optional<HttpResponse> response = std::nullopt)
        : Failure(std::move(text)), kind_(kind), response_(std::move(response)) {}
    Kind kind() const { return kind_; }
    const std::optional<HttpResponse>& response() const { return response_; }

private:
    Kind kind_;
    std::optional<HttpResponse> response_;
};

struct HttpRequest {
    std::string method = "GET";
    std::string path;  // appended to the base URL as text; a full URL when the base is empty
    HttpQuery query;   // percent-encoded and appended
    HttpHeaders headers;
    std::string body;
    std::optional<std::chrono::milliseconds> timeout;
};

class HttpClient {
public:
    struct Options {
        std::string baseUrl;
        HttpHeaders headers;  // sent with every request (a request's own header of that name wins)
        std::chrono::milliseconds timeout{30000};
        bool acceptAllStatus = false;
        std::shared_ptr<CancelToken> cancel;
        std::size_t maxResponseBytes = 64u << 20;
    };

    HttpClient() = default;
    explicit HttpClient(Options options) : options_(std::move(options)) {}

    const Options& options() const { return options_; }

    HttpResponse send(const HttpRequest& request) const;
    HttpResponse get(const std::string& path, const HttpQuery& query = {},
                     const HttpHeaders& headers = {}) const;
    HttpResponse post(const std::string& path, std::string body, const HttpHeaders& headers = {},
                      const HttpQuery& query = {}) const;

private:
    Options options_;
};

// Percent-encodes a query or path component (RFC 3986 unreserved characters kept).
std::string urlEncode(std::string_view text);
// The same for one path segment, with "." encoded too, so that "." or ".." cannot step out of
// the path (libcurl folds dot segments).
std::string urlEncodePathSegment(std::string_view text);

}  // namespace chainlib
