#pragma once
// A loopback HTTP server for tests: listens on 127.0.0.1 on a free port, records every request
// and answers with scripted replies. Chain-family tests stand it in for nodes and indexers.
//
//   HttpDouble node;
//   node.reply("GET", "/addrs/abc/balance", {200, R"({"balance":5})"});
//   node.enqueue("POST", "/txs/new", {400, R"({"error":"x"})"});  // one-shot, in order
//   node.handle("POST", "/", [](const RecordedRequest& r) { ... return Reply{...}; });
//   ... call code with node.url() as its base ...
//   auto reqs = node.requests();
//
// Matching is by method and exact path (query excluded): one-shot replies first, then a handler,
// then a standing reply; anything else gets 404 with a JSON body naming no scripted reply.

#include <chainlib/json.h>

#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace httplib {
class Server;
}

namespace chainlib::test {

struct RecordedRequest {
    std::string method;
    std::string path;   // without the query
    std::string query;  // raw, without "?"
    std::multimap<std::string, std::string> params;  // decoded query parameters
    std::vector<std::pair<std::string, std::string>> headers;  // as received
    std::string body;

    // The first header of that name (case-insensitive); nullopt when absent.
    std::optional<std::string> header(const std::string& name) const;
    Json json() const { return Json::parse(body); }
};

struct Reply {
    int status = 200;
    std::string body;
    std::string contentType = "application/json";
    std::vector<std::pair<std::string, std::string>> headers;
    std::chrono::milliseconds delay{0};  // wait before answering (time-out tests); cut short on stop
    // Break the connection after the status line and headers, before the body: the client sees a
    // dropped connection (the request was read and handled).
    bool drop = false;

    static Reply json(const Json& value, int status = 200) { return Reply{status, value.dump()}; }
    static Reply dropped() {
        Reply r;
        r.drop = true;
        return r;
    }
};

using Handler = std::function<Reply(const RecordedRequest&)>;

class HttpDouble {
public:
    HttpDouble();
    ~HttpDouble();
    HttpDouble(const HttpDouble&) = delete;
    HttpDouble& operator=(const HttpDouble&) = delete;

    int port() const { return port_; }
    std::string url() const;  // "http://127.0.0.1:<port>"

    void reply(const std::string& method, const std::string& path, Reply reply);
    void enqueue(const std::string& method, const std::string& path, Reply reply);
    void handle(const std::string& method, const std::string& path, Handler handler);
    // JSON-RPC 2.0 on one path: dispatches by "method", answers {"jsonrpc","id","result"}; a
    // handler that throws RpcFailure answers with an "error" member instead, one that throws
    // RawReply with that reply.
    void jsonRpc(const std::string& path, std::map<std::string, std::function<Json(const Json& params)>> methods);

    std::vector<RecordedRequest> requests() const;
    std::vector<RecordedRequest> requests(const std::string& method, const std::string& path) const;
    std::size_t requestCount() const;
    void clearRequests();

    void stop();

private:
    Reply dispatch(const RecordedRequest& request);

    std::unique_ptr<httplib::Server> server_;
    std::thread thread_;
    int port_ = 0;
    mutable std::mutex mutex_;
    std::condition_variable stopped_;
    bool stopping_ = false;
    std::vector<RecordedRequest> requests_;
    std::map<std::pair<std::string, std::string>, std::deque<Reply>> queued_;
    std::map<std::pair<std::string, std::string>, Handler> handlers_;
    std::map<std::pair<std::string, std::string>, Reply> standing_;
};

// Thrown by a jsonRpc method handler to answer with a JSON-RPC error.
struct RpcFailure {
    int code;
    std::string message;
};

// Thrown by a jsonRpc method handler to answer with this reply as it is (a gateway's error page).
struct RawReply {
    Reply reply;
};

}  // namespace chainlib::test
