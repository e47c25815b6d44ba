#pragma once
// A loopback Blockfrost-kind Cardano indexer. It answers address totals, unspent outputs (paged
// like the real one), protocol parameters and the not-found object, and checks every submitted
// transaction the way a node would: body hash and every witness signature, that the witnesses
// belong to the spent outputs' addresses, value conservation (tokens included), fee >= a * size
// + b, the minimum lovelace of every output and the metadata hash.

#include "http_double.h"

#include <chainlib/bytes.h>
#include <chainlib/units.h>

#include <map>
#include <string>
#include <vector>

namespace chainlib::test {

struct DoubleUtxo {
    std::string address;
    std::string txHash;  // hex
    std::uint64_t index = 0;
    BigInt lovelace;
    std::map<std::string, BigInt> tokens;  // unit -> quantity
};

class CardanoIndexerDouble {
public:
    explicit CardanoIndexerDouble(std::string projectId);

    HttpDouble http;
    const std::string projectId;
    BigInt minFeeA = 44, minFeeB = 155381, coinsPerUtxoByte = 4310;
    std::size_t maxPageSize = 100;

    std::string baseUrl() const { return http.url() + "/api/v0/"; }

    void setTotal(const std::string& address, const Json& received, const Json& sent);
    void setUnknown(const std::string& address);
    void addUtxo(DoubleUtxo utxo);
    // Serves the parameters; call again after changing the fields above.
    void serveParameters();

    // Submissions that passed every check, as hex; and the reasons of those refused.
    std::vector<std::string> accepted() const;
    std::vector<std::string> refused() const;

private:
    Reply submit(const RecordedRequest& request);
    Reply utxos(const std::string& address, const RecordedRequest& request);

    mutable std::mutex mutex_;
    std::vector<DoubleUtxo> utxos_;
    std::vector<std::string> accepted_, refused_;
};

// {"unit":..., "quantity":...} list as the indexer writes amounts.
Json amountList(const BigInt& lovelace, const std::map<std::string, BigInt>& tokens = {});

}  // namespace chainlib::test
