#include "peer_fixtures.h"
#include "test_keys.h"

#include <openssl/bio.h>
#include <openssl/encoder.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/rsa.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <set>
#include <sstream>
#include <stdexcept>
#include <unistd.h>

namespace fs = std::filesystem;

namespace chainlib::test {

std::string peersDir() { return PELKO_CHAINLIB_PEERS_DIR; }

namespace {
std::string readFile(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    if (!in) throw std::runtime_error("cannot read " + p.string());
    std::ostringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

bool haveNode() { return std::system("command -v node >/dev/null 2>&1") == 0; }

std::string shellQuote(const std::string& s) {
    std::string out = "'";
    for (char c : s) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
}
}  // namespace

Json loadFixture(const std::string& name, const std::string& fixturesDir) {
    fs::path dir = fixturesDir.empty() ? fs::path(peersDir()) / "fixtures" : fs::path(fixturesDir);
    return Json::parse(readFile(dir / name));
}

RecreateResult recreateFixtures(const std::string& projectDir, const std::string& script,
                                const std::string& fixturesDir) {
    RecreateResult result;
    // The sanitizer passes set this: re-creation runs only Node, which the plain run checks already.
    if (const char* skip = std::getenv("PELKO_SKIP_PEER_RECREATION"); skip && std::string(skip) == "1") {
        result.skipReason = "peer fixtures are re-created by the plain test run";
        return result;
    }
    if (!haveNode()) {
        result.skipReason = "node is not installed";
        return result;
    }
    if (!fs::exists(fs::path(projectDir) / "node_modules")) {
        result.skipReason = "node_modules missing in " + projectDir + " (run scripts/install-deps)";
        return result;
    }
    std::string tmpl = (fs::temp_directory_path() / "pelko-fixtures-XXXXXX").string();
    if (!mkdtemp(tmpl.data())) throw std::runtime_error("mkdtemp failed");
    fs::path out(tmpl);
    std::string cmd = "cd " + shellQuote(projectDir) + " && node " + shellQuote(script) + " --out " +
                      shellQuote(out.string()) + " >/dev/null";
    int rc = std::system(cmd.c_str());
    if (rc != 0) {
        fs::remove_all(out);
        throw std::runtime_error("fixture script failed: " + script);
    }
    result.ran = true;
    std::set<std::string> names;
    for (const auto& e : fs::directory_iterator(fixturesDir)) names.insert(e.path().filename().string());
    for (const auto& e : fs::directory_iterator(out)) names.insert(e.path().filename().string());
    for (const auto& n : names) {
        fs::path a = fs::path(fixturesDir) / n, b = out / n;
        if (!fs::exists(a) || !fs::exists(b) || readFile(a) != readFile(b)) result.differences.push_back(n);
    }
    fs::remove_all(out);
    return result;
}

namespace {
std::string encode(EVP_PKEY* key, int selection, const char* structure) {
    std::unique_ptr<BIO, decltype(&BIO_free)> bio(BIO_new(BIO_s_mem()), BIO_free);
    OSSL_ENCODER_CTX* ctx = OSSL_ENCODER_CTX_new_for_pkey(key, selection, "PEM", structure, nullptr);
    if (!ctx || !OSSL_ENCODER_to_bio(ctx, bio.get())) {
        OSSL_ENCODER_CTX_free(ctx);
        throw std::runtime_error("PEM encoding failed");
    }
    OSSL_ENCODER_CTX_free(ctx);
    char* data = nullptr;
    long len = BIO_get_mem_data(bio.get(), &data);
    return std::string(data, static_cast<std::size_t>(len));
}
}  // namespace

const RsaTestKey& rsaTestKey() {
    static const RsaTestKey key = [] {
        std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)> pkey(EVP_RSA_gen(2048), EVP_PKEY_free);
        if (!pkey) throw std::runtime_error("RSA key generation failed");
        RsaTestKey k;
        k.privatePkcs8Pem = encode(pkey.get(), OSSL_KEYMGMT_SELECT_KEYPAIR, "PrivateKeyInfo");
        k.privatePkcs1Pem = encode(pkey.get(), OSSL_KEYMGMT_SELECT_KEYPAIR, "type-specific");
        k.publicPem = encode(pkey.get(), OSSL_KEYMGMT_SELECT_PUBLIC_KEY, "SubjectPublicKeyInfo");
        return k;
    }();
    return key;
}

}  // namespace chainlib::test
