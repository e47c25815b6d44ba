#pragma once
// The bitcoinjs-lib fixture file (chainlib/tests/peers/bitcoin/fixtures.json), read once.

#include <fstream>
#include <stdexcept>

#include <nlohmann/json.hpp>

namespace btctest {

inline const nlohmann::json& fixtures() {
    static const nlohmann::json data = [] {
        std::ifstream in(PELKO_BTC_FIXTURES);
        if (!in) throw std::runtime_error("cannot open " PELKO_BTC_FIXTURES);
        return nlohmann::json::parse(in);
    }();
    return data;
}

}  // namespace btctest
