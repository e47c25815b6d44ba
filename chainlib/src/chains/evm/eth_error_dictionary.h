#pragma once
// Turns node failure texts into descriptions a user can read.
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace chainlib {

class ETHErrorDictionary {
 public:
  ETHErrorDictionary();
  // The description of the last key phrase (in table order) found in the text, or
  // "Unknown error: " and the text when none occurs.
  std::string getErrorDescription(std::string_view failureText) const;
  // The same description; none when no key phrase occurs.
  std::optional<std::string> find(std::string_view failureText) const;
  const std::vector<std::pair<std::string, std::string>>& entries() const { return entries_; }

 private:
  std::vector<std::pair<std::string, std::string>> entries_;
};

}  // namespace chainlib
