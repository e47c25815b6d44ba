#pragma once
// One loopback server standing in for the outside services no real one can run here: the Bitcoin
// indexer's balance reads, the maker's history API and the market data. It answers what the test
// scripted, for any address (the journeys create wallets whose addresses are not known before),
// and can be turned into a failing or a hostile service mid-journey.

#include <QString>
#include <QStringList>

#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace httplib {
class Server;
}

class LoopbackServices
{
public:
    LoopbackServices();
    ~LoopbackServices();
    LoopbackServices(const LoopbackServices &) = delete;
    LoopbackServices &operator=(const LoopbackServices &) = delete;

    QString url() const;
    // The indexer address template of the Bitcoin family ("#chainName#" in it).
    QString bitcoinIndexerUrl() const { return url() + QStringLiteral("/v1/#chainName#/main"); }
    static constexpr const char *kMakerToken = "maker-token-for-the-journeys";

    // One history entry of the maker's API for the address on one chain's path ("ethereum",
    // "binance"...), as the API sends it. EVM chains share an address, so the path keeps a payment
    // on its own chain.
    void addHistory(const std::string &chainPath, const QString &address, const std::string &itemJson);
    // Every answer becomes this status and body (a failing or a hostile service); 0 ends it.
    void answerEverythingWith(int status, std::string body);
    // History requests whose Authorization header was not the maker token.
    int unauthorisedHistoryReads() const;

private:
    struct Scripted
    {
        int status = 0;
        std::string body;
    };
    Scripted override() const;

    std::unique_ptr<httplib::Server> m_server;
    std::thread m_thread;
    int m_port = 0;
    mutable std::mutex m_mutex;
    std::map<std::string, std::vector<std::string>> m_history; // "chain/lower-case address" -> items
    Scripted m_override;
    int m_unauthorised = 0;
};
