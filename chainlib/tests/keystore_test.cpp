#include <chainlib/errors.h>
#include <chainlib/keystore.h>

#include <gtest/gtest.h>

#include <chrono>
#include <ctime>

#include "doubles/peer_fixtures.h"

using namespace chainlib;

namespace {
// The processor time this thread has used.
std::chrono::nanoseconds threadCpuTime() {
    timespec t{};
    ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return std::chrono::seconds(t.tv_sec) + std::chrono::nanoseconds(t.tv_nsec);
}
}  // namespace

TEST(Keystore, PeerMadeFilesDecryptOrFailAsExpected) {
    const auto cases = test::loadFixture("keystore.json");
    ASSERT_FALSE(cases.empty());
    for (const auto& c : cases) {
        SCOPED_TRACE(c["name"].get<std::string>());
        auto keystore = Keystore::fromJson(c["keystore"]);
        if (c.contains("text")) {
            EXPECT_EQ(decryptFromKeystore(keystore, c["password"]), c["text"]);
        } else {
            try {
                decryptFromKeystore(keystore, c["password"]);
                ADD_FAILURE() << "expected " << c["error"];
            } catch (const Failure& e) {
                EXPECT_EQ(std::string(e.what()), c["error"]);
            }
        }
    }
}

TEST(Keystore, ReadingRequiresEveryKeyWithItsType) {
    const Json good = test::loadFixture("keystore.json")[0]["keystore"];
    EXPECT_NO_THROW(Keystore::fromJson(good));
    auto without = [&](const std::string& pointer) {
        Json copy = good;
        auto ptr = Json::json_pointer(pointer);
        copy[ptr.parent_pointer()].erase(ptr.back());
        return copy;
    };
    for (const char* p : {"/meta", "/id", "/version", "/crypto", "/crypto/mac", "/crypto/kdfparams/c",
                          "/crypto/cipherparams/iv", "/crypto/kdf"}) {
        EXPECT_THROW(Keystore::fromJson(without(p)), ChainError) << p;
    }
    Json wrongType = good;
    wrongType["version"] = "1";
    EXPECT_THROW(Keystore::fromJson(wrongType), ChainError);
    wrongType = good;
    wrongType["crypto"]["kdfparams"]["c"] = 1.5;
    EXPECT_THROW(Keystore::fromJson(wrongType), ChainError);
}

TEST(Keystore, ConvertsBackWithKeysInOrder) {
    const Json good = test::loadFixture("keystore.json")[0]["keystore"];
    auto text = Keystore::fromJson(good).toJson().dump();
    EXPECT_LT(text.find("\"crypto\""), text.find("\"id\""));
    EXPECT_LT(text.find("\"id\""), text.find("\"version\""));
    EXPECT_LT(text.find("\"cipher\""), text.find("\"ciphertext\""));
    EXPECT_LT(text.find("\"prf\""), text.find("\"dklen\""));
    EXPECT_LT(text.find("\"salt\""), text.find("\"c\""));
    EXPECT_EQ(Json::parse(text), good);
}

TEST(Keystore, CipherNamesAndMalformedHex) {
    EXPECT_EQ(getCipherValue("aes-128-ctr"), "AES/CTR");
    EXPECT_THROW(getCipherValue("aes-256-gcm"), ChainException);
    const auto c = test::loadFixture("keystore.json")[0];
    auto ks = Keystore::fromJson(c["keystore"]);
    ks.crypto.kdfparams.salt = "zz";
    EXPECT_THROW(decryptFromKeystore(ks, c["password"]), ChainError);
    ks = Keystore::fromJson(c["keystore"]);
    ks.crypto.cipherparams.iv = "00";
    EXPECT_THROW(decryptFromKeystore(ks, c["password"]), ChainError);
}

TEST(Keystore, KeyDerivationWorkIsBoundedAsAWhole) {
    // PBKDF2 runs its iterations once per 32-byte block of the key: the cap is on the product.
    const auto cases = test::loadFixture("keystore.json");
    Json longer;
    for (const auto& c : cases)
        if (c["name"] == "longer key") longer = c;
    ASSERT_EQ(longer["keystore"]["crypto"]["kdfparams"]["c"], 1024);
    ASSERT_EQ(longer["keystore"]["crypto"]["kdfparams"]["dklen"], 64);
    const auto keystore = Keystore::fromJson(longer["keystore"]);
    KeystoreLimits limits;
    limits.maxIterationBlocks = 2048;
    EXPECT_EQ(decryptFromKeystore(keystore, longer["password"], limits), longer["text"]);
    limits.maxIterationBlocks = 2047;
    EXPECT_THROW(decryptFromKeystore(keystore, longer["password"], limits), ChainException);

    // Each parameter within its own cap, together minutes of work (a 604-byte file held a worker
    // for two minutes): refused before any derivation.
    struct Hostile {
        const char* name;
        std::int64_t c, dklen;
        std::size_t saltBytes;
    } hostile[] = {
        {"ten million iterations of a 1024-byte key", 10'000'000, 1024, 32},
        {"ten million iterations of a 64-byte key", 10'000'000, 64, 32},
        {"a salt beyond its cap", 1024, 32, 1025},
    };
    for (const auto& h : hostile) {
        auto k = Keystore::fromJson(cases[0]["keystore"]);
        k.crypto.kdfparams.c = h.c;
        k.crypto.kdfparams.dklen = h.dklen;
        k.crypto.kdfparams.salt = std::string(2 * h.saltBytes, 'a');
        // The work done, measured in this thread's processor time: a loaded machine stretches
        // the wall clock, not that.
        const auto start = threadCpuTime();
        try {
            decryptFromKeystore(k, cases[0]["password"]);
            ADD_FAILURE() << h.name << ": accepted";
        } catch (const Failure& e) {
            EXPECT_EQ(std::string(e.what()), "Exception: Invalid keystore parameters") << h.name;
        }
        EXPECT_LT(threadCpuTime() - start, std::chrono::seconds(1)) << h.name;
    }
}
