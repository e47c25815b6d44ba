#include "loopback_services.h"

#include <httplib.h>

#include <chrono>
#include <stdexcept>

namespace {
std::string lower(std::string s)
{
    for (char &c : s)
        c = char(std::tolower(static_cast<unsigned char>(c)));
    return s;
}
} // namespace

LoopbackServices::LoopbackServices() : m_server(std::make_unique<httplib::Server>())
{
    const auto json = [](httplib::Response &res, int status, const std::string &body) {
        res.status = status;
        res.set_content(body, "application/json");
    };
    // A scripted failure or hostile answer takes every route.
    m_server->set_pre_routing_handler([this, json](const httplib::Request &, httplib::Response &res) {
        const Scripted s = override();
        if (s.status == 0)
            return httplib::Server::HandlerResponse::Unhandled;
        json(res, s.status, s.body);
        return httplib::Server::HandlerResponse::Handled;
    });
    // Bitcoin-family balances: nothing received yet.
    m_server->Get(R"(/v1/([a-z]+)/main/addrs/([^/]+)/balance)", [json](const httplib::Request &req, httplib::Response &res) {
        json(res, 200, R"({"address":")" + std::string(req.matches[2]) + R"(","balance":0,"final_balance":0})");
    });
    // The maker's history API: /api/v1/account/txs/<chain>/<address>.
    m_server->Get(R"(/api/v1/account/txs/([a-z_]+)/([^/]+))", [this, json](const httplib::Request &req, httplib::Response &res) {
        std::lock_guard lock(m_mutex);
        if (req.get_header_value("Authorization") != kMakerToken)
            ++m_unauthorised;
        std::string body = "[";
        for (const auto &item : m_history[std::string(req.matches[1]) + '/' + lower(req.matches[2])])
            body += (body.size() > 1 ? "," : "") + item;
        json(res, 200, body + "]");
    });
    m_server->Get("/api/v3/coins/markets", [json](const httplib::Request &, httplib::Response &res) {
        json(res, 200, R"([{"id":"ethereum","current_price":3000,"price_change_percentage_24h":1.5,"total_volume":1000,"market_cap":5000},)"
                       R"({"id":"bitcoin","current_price":60000,"price_change_percentage_24h":-0.5,"total_volume":2000,"market_cap":9000},)"
                       R"({"id":"binancecoin","current_price":500,"price_change_percentage_24h":0.1,"total_volume":300,"market_cap":800}])");
    });
    m_server->Get(R"(/api/v3/coins/([a-z-]+)/market_chart)", [json](const httplib::Request &, httplib::Response &res) {
        json(res, 200, R"({"prices":[[1700000000000,2900],[1700086400000,3000]]})");
    });
    m_port = m_server->bind_to_any_port("127.0.0.1");
    if (m_port <= 0)
        throw std::runtime_error("the loopback services found no port");
    m_thread = std::thread([this] { m_server->listen_after_bind(); });
    while (!m_server->is_running())
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

LoopbackServices::~LoopbackServices()
{
    m_server->stop();
    if (m_thread.joinable())
        m_thread.join();
}

QString LoopbackServices::url() const
{
    return QStringLiteral("http://127.0.0.1:%1").arg(m_port);
}

void LoopbackServices::addHistory(const std::string &chainPath, const QString &address, const std::string &itemJson)
{
    std::lock_guard lock(m_mutex);
    m_history[chainPath + '/' + lower(address.toStdString())].push_back(itemJson);
}

void LoopbackServices::answerEverythingWith(int status, std::string body)
{
    std::lock_guard lock(m_mutex);
    m_override = {status, std::move(body)};
}

int LoopbackServices::unauthorisedHistoryReads() const
{
    std::lock_guard lock(m_mutex);
    return m_unauthorised;
}

LoopbackServices::Scripted LoopbackServices::override() const
{
    std::lock_guard lock(m_mutex);
    return m_override;
}
