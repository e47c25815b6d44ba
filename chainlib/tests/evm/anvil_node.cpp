#include "anvil_node.h"

#include <chainlib/http_client.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <cctype>
#include <sstream>
#include <spawn.h>
#include <stdexcept>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace chainlib::test {
namespace {
// How often the node's log is read for its port (every 20 ms) and a receipt asked for (every
// 10 ms) before the node counts as broken.
constexpr int kStartLooks = 3000;
constexpr int kReceiptLooks = 6000;
}  // namespace

std::string AnvilNode::binaryPath() { return PELKO_ANVIL_BIN; }

AnvilNode::AnvilNode(Options options) {
  if (access(binaryPath().c_str(), X_OK) != 0)
    throw std::runtime_error("anvil not found at " + binaryPath() + " (run scripts/install-deps)");
  char tmpl[] = "/tmp/pelko-anvil-XXXXXX";
  int fd = mkstemp(tmpl);
  if (fd < 0) throw std::runtime_error("cannot create the anvil log file");
  logPath_ = tmpl;

  std::vector<std::string> args = {binaryPath(), "--host", "127.0.0.1", "--port", "0", "--chain-id",
                                   std::to_string(options.chainId), "--accounts", "4"};
  if (!options.automine) args.push_back("--no-mining");
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, fd, STDOUT_FILENO);
  posix_spawn_file_actions_adddup2(&actions, fd, STDERR_FILENO);
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  int rc = posix_spawn(&pid_, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  close(fd);
  if (rc != 0) throw std::runtime_error("cannot start anvil");

  const std::string listening = "Listening on 127.0.0.1:";
  // Counted looks at the log, not a time: a loaded machine starts the node later, never too late.
  for (int look = 0; look < kStartLooks; ++look) {
    std::ifstream in(logPath_);
    std::stringstream text;
    text << in.rdbuf();
    std::string s = text.str();
    if (auto at = s.find(listening); at != std::string::npos) {
      std::size_t digits = at + listening.size(), end = digits;
      while (end < s.size() && std::isdigit(static_cast<unsigned char>(s[end]))) ++end;
      if (end > digits && end < s.size()) {  // the whole port has been written
        port_ = std::stoi(s.substr(digits, end - digits));
        return;
      }
    }
    int status = 0;
    if (waitpid(pid_, &status, WNOHANG) == pid_) {
      pid_ = -1;
      throw std::runtime_error("anvil exited early: " + s);
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  throw std::runtime_error("anvil did not start in time");
}

AnvilNode::~AnvilNode() {
  if (pid_ > 0) {
    kill(pid_, SIGTERM);
    int status = 0;
    for (int i = 0; i < 100 && waitpid(pid_, &status, WNOHANG) == 0; ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    if (waitpid(pid_, &status, WNOHANG) == 0) {
      kill(pid_, SIGKILL);
      waitpid(pid_, &status, 0);
    }
  }
  if (!logPath_.empty()) unlink(logPath_.c_str());
}

std::string AnvilNode::url() const { return "http://127.0.0.1:" + std::to_string(port_); }

Json AnvilNode::rpc(const std::string& method, const Json& params) const {
  HttpClient client(HttpClient::Options{.baseUrl = url(), .timeout = std::chrono::milliseconds(10000)});
  Json body = {{"jsonrpc", "2.0"}, {"id", 1}, {"method", method}, {"params", params}};
  Json answer = Json::parse(client.post("/", body.dump(), {{"Content-Type", "application/json"}}).body);
  if (answer.contains("error")) throw std::runtime_error(method + ": " + answer["error"].dump());
  return answer["result"];
}

void AnvilNode::setCode(const std::string& address, const std::string& code) const {
  rpc("anvil_setCode", {address, code});
}

Json AnvilNode::waitReceipt(const std::string& hash) const {
  // Generous, and counted: under a fully parallel test run the node can be slow to mine.
  for (int look = 0; look < kReceiptLooks; ++look) {
    Json receipt = rpc("eth_getTransactionReceipt", {hash});
    if (!receipt.is_null()) return receipt;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  throw std::runtime_error("transaction not mined: " + hash);
}

BigInt AnvilNode::raiseBaseFee(BigInt base, int blocks) const {
  for (int block = 1; block <= blocks; ++block) {
    base = base * 9 / 8;
    rpc("anvil_setNextBlockBaseFeePerGas", {toHexQuantity(base)});
    if (block < blocks) rpc("evm_mine");
  }
  return base;
}

Json AnvilNode::sendFrom(const std::string& from, const std::string& to, const std::string& data) const {
  // A fixed generous gas limit: anvil's estimate now and then falls short for set-up calls, and an
  // estimate against a state still changing would make the set-up depend on timing.
  Json tx = {{"from", from}, {"gas", "0x1c9c380"}, {"data", data}};
  if (!to.empty()) tx["to"] = to;
  std::string hash = rpc("eth_sendTransaction", Json::array({tx})).get<std::string>();
  Json receipt = waitReceipt(hash);
  if (receipt["status"] != "0x1")
    throw std::runtime_error("set-up transaction reverted: " + hash + " " + receipt["status"].dump());
  return receipt;
}

}  // namespace chainlib::test
