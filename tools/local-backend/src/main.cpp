// pelko-local-backend: serves the local database the way a Supabase project's REST layer does.
//
//   pelko-local-backend --db CONNINFO [--port N] [--port-file PATH] [--statement-timeout-ms N]
//                       [--anon-rows-per-minute N] [--anon-rows-total N]
//                       [--max-connections N] [--max-buffered-mb N]
//                       [--log PATH [--log-max-kb N]]
//   pelko-local-backend --make-key ROLE       prints a token for ROLE signed with the secret
//                                             (the anon key lives for good, others for an hour)
// The JWT secret is read from the environment variable PELKO_JWT_SECRET, never from the command
// line (where other users could read it); it must hold at least 32 bytes. The log goes to standard
// error, or with --log to a file kept within --log-max-kb (16384 unless told; the file before is
// kept as PATH.1).

#include "gateway.h"
#include "jwt.h"
#include "log_file.h"

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <memory>
#include <string>

namespace {
pelko::gateway::Gateway* running = nullptr;

void onSignal(int) {
    if (running) running->requestStop();
}

int usage() {
    std::cerr << "usage: pelko-local-backend --db CONNINFO [--port N] [--port-file PATH] "
                 "[--statement-timeout-ms N]\n                           [--anon-rows-per-minute N] "
                 "[--anon-rows-total N]\n                           [--max-connections N] [--max-buffered-mb N]\n"
                 "                           [--log PATH [--log-max-kb N]]\n"
                 "       pelko-local-backend --make-key ROLE\n";
    return 2;
}
}  // namespace

int main(int argc, char** argv) {
    pelko::gateway::Options options;
    const char* secret = std::getenv("PELKO_JWT_SECRET");
    options.jwtSecret = secret ? secret : "";
    int port = 0;
    std::string portFile, makeKey, logPath;
    long long bufferedMiB = static_cast<long long>(options.maxBufferedBytes >> 20);
    long long logKiB = 16384;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        auto next = [&]() -> std::string {
            if (i + 1 >= argc) throw std::invalid_argument(a);
            return argv[++i];
        };
        try {
            if (a == "--db") options.conninfo = next();
            else if (a == "--port") port = std::stoi(next());
            else if (a == "--port-file") portFile = next();
            else if (a == "--statement-timeout-ms") options.statementTimeoutMs = std::stoi(next());
            else if (a == "--make-key") makeKey = next();
            else if (a == "--anon-rows-per-minute") options.anonRowsPerMinute = std::stoi(next());
            else if (a == "--anon-rows-total") options.anonRowsTotal = std::stoll(next());
            else if (a == "--max-connections") options.maxConnections = std::stoi(next());
            else if (a == "--max-buffered-mb") bufferedMiB = std::stoll(next());
            else if (a == "--log") logPath = next();
            else if (a == "--log-max-kb") logKiB = std::stoll(next());
            else return usage();
        } catch (const std::exception&) {
            return usage();
        }
    }
    if (options.jwtSecret.size() < pelko::gateway::kMinJwtSecretBytes) {
        std::cerr << "pelko-local-backend: PELKO_JWT_SECRET must hold at least " << pelko::gateway::kMinJwtSecretBytes
                  << " bytes (it holds " << options.jwtSecret.size()
                  << "): a shorter secret can be guessed, and with it a token for any role made\n";
        return 1;
    }
    if (!makeKey.empty()) {
        nlohmann::json claims = {{"role", makeKey}, {"iss", "pelko-local"}};
        // The gateway takes a token without expiry only as the public key.
        if (makeKey != "anon") {
            const auto now = std::chrono::duration_cast<std::chrono::seconds>(
                                 std::chrono::system_clock::now().time_since_epoch())
                                 .count();
            claims["iat"] = now;
            claims["exp"] = now + 3600;
        }
        std::cout << pelko::gateway::signJwt(claims, options.jwtSecret) << "\n";
        return 0;
    }
    // A request of the largest size takes up to 2 MiB of buffer while it arrives.
    if (options.conninfo.empty() || port < 0 || port > 65535 || options.statementTimeoutMs <= 0 ||
        options.anonRowsPerMinute < 0 || options.anonRowsTotal < 0 || options.maxConnections < 1 ||
        bufferedMiB < 4 || bufferedMiB > (1 << 20) || logKiB < 1 || logKiB > (1 << 30))
        return usage();
    options.maxBufferedBytes = static_cast<std::size_t>(bufferedMiB) << 20;

    std::unique_ptr<pelko::gateway::LogFile> log;
    try {
        log = logPath.empty() ? std::make_unique<pelko::gateway::LogFile>()
                              : std::make_unique<pelko::gateway::LogFile>(logPath, static_cast<std::size_t>(logKiB) << 10);
    } catch (const std::exception& e) {
        std::cerr << "pelko-local-backend: " << e.what() << "\n";
        return 1;
    }
    options.log = [&log](const std::string& line) { log->write(line); };
    try {
        pelko::gateway::Gateway gateway(options);
        const int bound = gateway.bind(port);
        if (!portFile.empty()) std::ofstream(portFile) << bound << "\n";
        std::cout << "pelko-local-backend: listening on http://127.0.0.1:" << bound << std::endl;
        running = &gateway;
        std::signal(SIGTERM, onSignal);
        std::signal(SIGINT, onSignal);
        gateway.serve();
        running = nullptr;
        gateway.stop();
    } catch (const std::exception& e) {
        // In the log too, where whoever started it looks.
        if (!logPath.empty()) log->write(std::string("pelko-local-backend: ") + e.what());
        std::cerr << "pelko-local-backend: " << e.what() << "\n";
        return 1;
    }
    return 0;
}
