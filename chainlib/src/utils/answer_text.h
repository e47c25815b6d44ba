#pragma once
// Reading the free text of a node's or indexer's answer: matched by its words, and cut to a length
// fit for the log (it never reaches the user as it is).

#include <algorithm>
#include <cctype>
#include <cstddef>
#include <initializer_list>
#include <string>

namespace chainlib {

// A broadcast that never left this machine (HttpError::Kind::unreached).
inline constexpr const char* kUnreachedText = "The network could not be reached; nothing was sent. Try again later.";

inline std::string lowered(std::string text) {
    for (auto& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

// Whether `text` contains any of `words`, as written.
inline bool mentions(const std::string& text, std::initializer_list<const char*> words) {
    return std::any_of(words.begin(), words.end(), [&](const char* w) { return text.find(w) != std::string::npos; });
}

// At most `limit` characters of `text` (a ledger error can run to pages), marked when cut.
inline std::string clippedForLog(std::string text, std::size_t limit = 300) {
    if (text.size() > limit) text = text.substr(0, limit) + "...";
    return text;
}

}  // namespace chainlib
