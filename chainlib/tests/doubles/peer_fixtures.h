#pragma once
// Committed fixtures written by the Node peer scripts under chainlib/tests/peers/.
//
// loadFixture("keystore.json") reads chainlib/tests/peers/fixtures/keystore.json.
// recreateFixtures(dir, script, fixtures) runs `node <script> --out <tmp>` in `dir` when Node
// and the project's node_modules are there, and lists every file that differs from the
// committed copy; without Node it reports why it did not run (the test then skips).

#include <chainlib/json.h>

#include <string>
#include <vector>

namespace chainlib::test {

std::string peersDir();  // absolute path of chainlib/tests/peers
Json loadFixture(const std::string& name, const std::string& fixturesDir = "");

struct RecreateResult {
    bool ran = false;
    std::string skipReason;
    std::vector<std::string> differences;  // file names that differ, are missing or are extra
};
RecreateResult recreateFixtures(const std::string& projectDir, const std::string& script,
                                const std::string& fixturesDir);

}  // namespace chainlib::test
