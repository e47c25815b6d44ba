/*
 * Sends each HTTP request as one blocking transfer on its own libcurl handle, and returns the
 * response or throws an HttpError whose kind tells what went wrong. get and post only fill a
 * request and pass it to send, which builds the URL and headers, sets the options and sorts the
 * outcome. While the transfer runs, the callbacks share one Transfer on send's stack to collect
 * the answer, enforce the size limit and watch for cancellation.
 */
#include <chainlib/http_client.h>

#include <curl/curl.h>

#include <algorithm>
#include <cctype>
#include <memory>
#include <mutex>

namespace chainlib {

namespace {

// libcurl's global set-up is not thread-safe in every build, so it runs once here before send
// creates a handle.
void globalInit() {
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// Handed to the callbacks as a raw pointer, so it must outlive curl_easy_perform. The cancel
// pointer is borrowed and may be null.
struct Transfer {
    std::string body;
    HttpHeaders headers;
    std::size_t limit = 0;
    bool tooLarge = false;
    const CancelToken* cancel = nullptr;
};

std::size_t onBody(char* data, std::size_t size, std::size_t count, void* user) {
    auto* t = static_cast<Transfer*>(user);
    std::size_t n = size * count;
    // The limit is inclusive: with a limit of 100 and 60 bytes held, a block of 40 is accepted and
    // one of 41 is refused. The tooLarge flag lets send tell this abort from a real write error.
    if (t->body.size() + n > t->limit) {
        t->tooLarge = true;
        return 0;  // aborts the transfer
    }
    t->body.append(data, n);
    return n;
}

// libcurl calls this for each header line, including the status line and the blank line at the
// end. Lines without a colon are skipped but still return n, because any other value aborts the
// transfer.
std::size_t onHeader(char* data, std::size_t size, std::size_t count, void* user) {
    auto* t = static_cast<Transfer*>(user);
    std::size_t n = size * count;
    std::string line(data, n);
    if (line.rfind("HTTP/", 0) == 0) {
        t->headers.clear();  // a new response (after a redirect or 100-continue)
        return n;
    }
    auto colon = line.find(':');
    if (colon == std::string::npos) return n;
    std::string name = line.substr(0, colon);
    std::transform(name.begin(), name.end(), name.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    std::string value = line.substr(colon + 1);
    auto notSpace = [](unsigned char c) { return !std::isspace(c); };
    // Trims both ends, which also removes the line's CR and LF: "ETag: x\r\n" is stored as "etag"
    // and "x". An all-blank value is emptied here and the next line then has nothing to do.
    value.erase(value.begin(), std::find_if(value.begin(), value.end(), notSpace));
    value.erase(std::find_if(value.rbegin(), value.rend(), notSpace).base(), value.end());
    t->headers.emplace_back(std::move(name), std::move(value));
    return n;
}

// libcurl calls this repeatedly during the transfer, also when no data moves, so cancelling takes
// effect at the next call and not instantly. Returning 1 ends the transfer with
// CURLE_ABORTED_BY_CALLBACK.
int onProgress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
    auto* t = static_cast<Transfer*>(user);
    return (t->cancel && t->cancel->cancelled()) ? 1 : 0;
}

bool sameName(const std::string& a, const std::string& b) {
    // The size test must come first, since std::equal would otherwise read past the end of a
    // shorter b. The casts are needed because std::tolower is undefined for negative char values.
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
           });
}

// A CR or LF inside a name or value would end the line early and let the rest pass as another
// header.
bool headerSafe(const std::string& s) {
    return s.find_first_of("\r\n") == std::string::npos;
}

}  // namespace

// When a header is repeated, the first one is returned; the others can be read from headers.
std::optional<std::string> HttpResponse::header(std::string_view name) const {
    for (const auto& [n, v] : headers)
        if (sameName(n, std::string(name))) return v;
    return std::nullopt;
}

// Works byte by byte, so a multi-byte UTF-8 character becomes several escapes, and a space becomes
// %20, not a plus sign.
std::string urlEncode(std::string_view text) {
    static constexpr char hex[] = "0123456789ABCDEF";
    std::string out;
    for (unsigned char c : text) {
        if (std::isalnum(c) || c == '-' || c == '_' || c == '.' || c == '~') {
            out += static_cast<char>(c);
        } else {
            out += '%';
            out += hex[c >> 4];
            out += hex[c & 15];
        }
    }
    return out;
}

// urlEncode leaves dots alone, so they are replaced in a second pass: ".." becomes "%2E%2E". The
// escapes it made contain no dot and are not encoded twice.
std::string urlEncodePathSegment(std::string_view text) {
    std::string out;
    for (char c : urlEncode(text)) {
        if (c == '.') out += "%2E";
        else out += c;
    }
    return out;
}

HttpResponse HttpClient::send(const HttpRequest& request) const {
    globalInit();
    // A request cancelled beforehand stops here without touching the network.
    if (options_.cancel && options_.cancel->cancelled())
        throw HttpError(HttpError::Kind::cancelled, "Request cancelled");

    // The path is appended as it stands, so the caller must encode it; only the query names and
    // values are encoded here.
    std::string url = options_.baseUrl + request.path;
    if (!request.query.empty()) {
        // A path that already has a query is extended: "/a?x=1" with y = 2 becomes "/a?x=1&y=2".
        url += url.find('?') == std::string::npos ? '?' : '&';
        for (std::size_t i = 0; i < request.query.size(); ++i) {
            if (i) url += '&';
            url += urlEncode(request.query[i].first) + '=' + urlEncode(request.query[i].second);
        }
    }

    std::unique_ptr<CURL, decltype(&curl_easy_cleanup)> curl(curl_easy_init(), curl_easy_cleanup);
    if (!curl) throw HttpError(HttpError::Kind::unreached, "Connection error: out of memory");

    // Headers: the client's defaults, each replaced by a request header of the same name.
    HttpHeaders merged;
    for (const auto& h : options_.headers) {
        bool overridden = std::any_of(request.headers.begin(), request.headers.end(),
                                      [&](const auto& r) { return sameName(r.first, h.first); });
        if (!overridden) merged.push_back(h);
    }
    merged.insert(merged.end(), request.headers.begin(), request.headers.end());
    curl_slist* list = nullptr;
    for (const auto& [name, value] : merged) {
        if (!headerSafe(name) || !headerSafe(value) || name.empty())
            throw HttpError(HttpError::Kind::invalidRequest, "Invalid request header");
        // "Name;" sends a header with an empty value; "Name:" would drop it.
        std::string line = value.empty() ? name + ";" : name + ": " + value;
        list = curl_slist_append(list, line.c_str());
    }
    // Without this libcurl adds "Expect: 100-continue" to larger POSTs.
    list = curl_slist_append(list, "Expect:");
    std::unique_ptr<curl_slist, decltype(&curl_slist_free_all)> headerList(list, curl_slist_free_all);

    Transfer transfer;
    transfer.limit = options_.maxResponseBytes;
    transfer.cancel = options_.cancel.get();
    auto timeout = request.timeout.value_or(options_.timeout);

    CURL* h = curl.get();
    curl_easy_setopt(h, CURLOPT_URL, url.c_str());
    // libcurl keeps only the pointer, so headerList must live until the transfer ends.
    curl_easy_setopt(h, CURLOPT_HTTPHEADER, headerList.get());
    // This limits the whole transfer, connecting included; libcurl takes zero as no limit.
    curl_easy_setopt(h, CURLOPT_TIMEOUT_MS, static_cast<long>(timeout.count()));
    curl_easy_setopt(h, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(timeout.count()));
    // Stops libcurl from using signals for timeouts, which is unsafe in a program with several
    // threads.
    curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(h, CURLOPT_PROTOCOLS_STR, "http,https");
    // Redirects are not followed: a 3xx answer is returned as it is, or thrown as a status error
    // unless acceptAllStatus is set.
    curl_easy_setopt(h, CURLOPT_FOLLOWLOCATION, 0L);
    curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, onBody);
    curl_easy_setopt(h, CURLOPT_WRITEDATA, &transfer);
    curl_easy_setopt(h, CURLOPT_HEADERFUNCTION, onHeader);
    curl_easy_setopt(h, CURLOPT_HEADERDATA, &transfer);
    // libcurl calls onProgress only while this is 0, so cancellation depends on it.
    curl_easy_setopt(h, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(h, CURLOPT_XFERINFOFUNCTION, onProgress);
    curl_easy_setopt(h, CURLOPT_XFERINFODATA, &transfer);
    // With this option set, libcurl decompresses the body before onBody sees it, so the size limit
    // applies to the decompressed data.
    curl_easy_setopt(h, CURLOPT_ACCEPT_ENCODING, "");

    if (request.method == "GET") {
        curl_easy_setopt(h, CURLOPT_HTTPGET, 1L);
    } else {
        // This replaces only the method word; a body, if there is one, is still sent through the
        // POST options below.
        if (request.method != "POST") curl_easy_setopt(h, CURLOPT_CUSTOMREQUEST, request.method.c_str());
        if (request.method == "POST" || !request.body.empty()) {
            curl_easy_setopt(h, CURLOPT_POST, 1L);
            // The body is not copied, so request must stay unchanged during the transfer. Passing
            // the size separately lets it contain zero bytes.
            curl_easy_setopt(h, CURLOPT_POSTFIELDS, request.body.data());
            curl_easy_setopt(h, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(request.body.size()));
        }
    }

    CURLcode rc = curl_easy_perform(h);
    // Stays 0 when no response arrived at all.
    long status = 0;
    curl_easy_getinfo(h, CURLINFO_RESPONSE_CODE, &status);

    if (rc != CURLE_OK) {
        // Has to come first: libcurl reports this abort as a write error, which would otherwise
        // end up as a connection error. The status and headers are passed on, the partial body is
        // not.
        if (transfer.tooLarge)
            throw HttpError(HttpError::Kind::tooLarge, "Response too large",
                            HttpResponse{status, {}, transfer.headers});
        if (rc == CURLE_ABORTED_BY_CALLBACK)
            throw HttpError(HttpError::Kind::cancelled, "Request cancelled");
        if (rc == CURLE_OPERATION_TIMEDOUT) throw HttpError(HttpError::Kind::timeout, "Connection timeout");
        // Each request has its own handle, so these mean no connection of its own was ever made.
        const bool unreached = rc == CURLE_COULDNT_RESOLVE_HOST || rc == CURLE_COULDNT_RESOLVE_PROXY ||
                               rc == CURLE_COULDNT_CONNECT || rc == CURLE_SSL_CONNECT_ERROR ||
                               rc == CURLE_PEER_FAILED_VERIFICATION || rc == CURLE_UNSUPPORTED_PROTOCOL;
        // curl_easy_strerror gives a generic text: no host, path or query.
        throw HttpError(unreached ? HttpError::Kind::unreached : HttpError::Kind::connection,
                        std::string("Connection error: ") + curl_easy_strerror(rc));
    }

    HttpResponse response{status, std::move(transfer.body), std::move(transfer.headers)};
    // The refused response travels inside the exception, so the caller can still read the error
    // body.
    if (!options_.acceptAllStatus && (status < 200 || status > 299))
        throw HttpError(HttpError::Kind::status, "HTTP status " + std::to_string(status), std::move(response));
    return response;
}

HttpResponse HttpClient::get(const std::string& path, const HttpQuery& query,
                             const HttpHeaders& headers) const {
    HttpRequest r;
    r.method = "GET";
    r.path = path;
    r.query = query;
    r.headers = headers;
    return send(r);
}

// No content type is set here; unless headers gives one, libcurl labels the body as
// application/x-www-form-urlencoded.
HttpResponse HttpClient::post(const std::string& path, std::string body, const HttpHeaders& headers,
                              const HttpQuery& query) const {
    HttpRequest r;
    r.method = "POST";
    r.path = path;
    r.body = std::move(body);
    r.headers = headers;
    r.query = query;
    return send(r);
}

}  // namespace chainlib
