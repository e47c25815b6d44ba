/*
 * Runs an httplib server on a loopback port in a thread of its own and answers from what the test
 * scripted for the exact method and path. Each request is copied into a RecordedRequest, stored,
 * and matched in a fixed order: a queued reply, used once; then a handler; then the standing
 * reply; else a 404. One mutex guards scripts, records and the stopping flag, and it is released
 * before a handler runs. jsonRpc() is such a handler, choosing by the method name in the body.
 */
#include "http_double.h"

#include <httplib.h>

#include <algorithm>
#include <cctype>
#include <stdexcept>

namespace chainlib::test {

// HTTP header names ignore case, so both sides are lowered; of repeated headers the first is
// returned.
std::optional<std::string> RecordedRequest::header(const std::string& name) const {
    auto lower = [](std::string s) {
        std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
        return s;
    };
    for (const auto& [n, v] : headers)
        if (lower(n) == lower(name)) return v;
    return std::nullopt;
}

HttpDouble::HttpDouble() : server_(std::make_unique<httplib::Server>()) {
    // Registered per method (pre-routing would run before the body is read).
    auto serve = [this](const httplib::Request& req, httplib::Response& res) {
        RecordedRequest r;
        r.method = req.method;
        r.path = req.path;
        // The raw text after the question mark is kept beside the decoded parameters: for
        // "?x=1%202" the query stays "x=1%202" while the parameter x is "1 2".
        auto q = req.target.find('?');
        r.query = q == std::string::npos ? "" : req.target.substr(q + 1);
        for (const auto& [k, v] : req.params) r.params.emplace(k, v);
        for (const auto& [k, v] : req.headers) r.headers.emplace_back(k, v);
        r.body = req.body;
        Reply reply = dispatch(r);
        if (reply.delay.count() > 0) {
            std::unique_lock lock(mutex_);
            // The wait gives up the mutex, so other requests are served meanwhile, and stop() can
            // cut the delay short.
            stopped_.wait_for(lock, reply.delay, [this] { return stopping_; });
        }
        res.status = reply.status;
        for (const auto& [k, v] : reply.headers) res.set_header(k, v);
        if (reply.drop) {
            // A provider that fails makes the server close the connection short of the body.
            res.set_content_provider(16, reply.contentType, [](std::size_t, std::size_t, httplib::DataSink&) { return false; });
            return;
        }
        res.set_content(reply.body, reply.contentType);
    };
    // One pattern takes every path, so an unscripted request still reaches dispatch() and is
    // recorded.
    server_->Get(".*", serve);
    server_->Post(".*", serve);
    server_->Put(".*", serve);
    server_->Patch(".*", serve);
    server_->Delete(".*", serve);
    server_->Options(".*", serve);
    // Binding before the thread starts makes the port known to url() and lets a failure be thrown
    // from the constructor.
    port_ = server_->bind_to_any_port("127.0.0.1");
    if (port_ <= 0) throw std::runtime_error("HttpDouble: cannot bind 127.0.0.1");
    // The constructor then waits until the server runs: stopping one that is not yet listening
    // could have no effect, and the join in stop() would hang.
    thread_ = std::thread([this] { server_->listen_after_bind(); });
    while (!server_->is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

HttpDouble::~HttpDouble() { stop(); }

// May be called by the test and again by the destructor. The flag is set under the mutex so that a
// delayed reply cannot miss it between its check and its sleep. Delayed replies are woken before
// the join, because the listening thread ends only after its workers have finished.
void HttpDouble::stop() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    stopped_.notify_all();
    if (server_) server_->stop();
    if (thread_.joinable()) thread_.join();
}

std::string HttpDouble::url() const { return "http://127.0.0.1:" + std::to_string(port_); }

void HttpDouble::reply(const std::string& method, const std::string& path, Reply r) {
    std::lock_guard lock(mutex_);
    standing_[{method, path}] = std::move(r);
}

// Queued replies go ahead of a handler on the same path, so one queued 503 makes a single call
// fail and the next is served normally.
void HttpDouble::enqueue(const std::string& method, const std::string& path, Reply r) {
    std::lock_guard lock(mutex_);
    queued_[{method, path}].push_back(std::move(r));
}

void HttpDouble::handle(const std::string& method, const std::string& path, Handler h) {
    std::lock_guard lock(mutex_);
    handlers_[{method, path}] = std::move(h);
}

void HttpDouble::jsonRpc(const std::string& path,
                         std::map<std::string, std::function<Json(const Json& params)>> methods) {
    handle("POST", path, [methods = std::move(methods)](const RecordedRequest& r) {
        Json req;
        try {
            req = Json::parse(r.body);
        } catch (...) {
            return Reply::json({{"jsonrpc", "2.0"}, {"id", nullptr}, {"error", {{"code", -32700}, {"message", "Parse error"}}}});
        }
        // A body that parses but is no object, such as a batch array, makes value() throw here,
        // and dispatch() answers 500.
        Json id = req.value("id", Json());
        auto it = methods.find(req.value("method", ""));
        if (it == methods.end())
            return Reply::json({{"jsonrpc", "2.0"}, {"id", id}, {"error", {{"code", -32601}, {"message", "Method not found"}}}});
        try {
            return Reply::json({{"jsonrpc", "2.0"}, {"id", id}, {"result", it->second(req.value("params", Json::array()))}});
        } catch (const RpcFailure& f) {
            return Reply::json({{"jsonrpc", "2.0"}, {"id", id}, {"error", {{"code", f.code}, {"message", f.message}}}});
        } catch (const RawReply& r) {
            return r.reply;
        }
    });
}

Reply HttpDouble::dispatch(const RecordedRequest& request) {
    // Copied under the lock and called after it, so a handler may itself read requests() or script
    // replies without deadlock, and a slow one holds up no other request.
    Handler handler;
    {
        std::lock_guard lock(mutex_);
        // Recorded before matching, so requests that end in the 404 are counted too.
        requests_.push_back(request);
        auto key = std::make_pair(request.method, request.path);
        auto q = queued_.find(key);
        // A used-up queue stays in the map, hence the test for empty.
        if (q != queued_.end() && !q->second.empty()) {
            Reply r = std::move(q->second.front());
            q->second.pop_front();
            return r;
        }
        auto h = handlers_.find(key);
        if (h != handlers_.end()) handler = h->second;
        else {
            auto s = standing_.find(key);
            if (s != standing_.end()) return s->second;
            return Reply{404, R"({"error":"no scripted reply"})"};
        }
    }
    try {
        return handler(request);
    } catch (const std::exception& e) {
        // The exception's text goes into the body, so the cause shows on the client's side.
        return Reply{500, Json{{"error", std::string("double handler failed: ") + e.what()}}.dump()};
    }
}

std::vector<RecordedRequest> HttpDouble::requests() const {
    std::lock_guard lock(mutex_);
    // A copy, since server threads may append while the caller reads.
    return requests_;
}

std::vector<RecordedRequest> HttpDouble::requests(const std::string& method, const std::string& path) const {
    std::lock_guard lock(mutex_);
    std::vector<RecordedRequest> out;
    for (const auto& r : requests_)
        if (r.method == method && r.path == path) out.push_back(r);
    return out;
}

std::size_t HttpDouble::requestCount() const {
    std::lock_guard lock(mutex_);
    return requests_.size();
}

// Forgets the records only; queued replies, handlers and standing replies stay.
void HttpDouble::clearRequests() {
    std::lock_guard lock(mutex_);
    requests_.clear();
}

}  // namespace chainlib::test
