#pragma once
// A chain family's known refusals: the answers that say a transaction was not taken, each with the
// words the user reads. An entry is named by a code (an HTTP status, a node's error code) or by a
// phrase of the answer's text, matched without regard to letter case.

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "utils/answer_text.h"

namespace chainlib {

struct KnownRefusal {
    const char* name;
    std::vector<const char*> phrases;  // lower case; the entry applies when the text holds one
    std::vector<long> codes;           // or when the answer carries one of these codes
    const char* userText;
    // The refusal says that what the transaction spends is taken (what that proves is each
    // family's to say).
    bool spent = false;
};

// The first entry of `list` that `code` (none: no code applies) or `text` names; the last entry,
// which takes every other refusal, otherwise.
inline const KnownRefusal& knownRefusal(const std::vector<KnownRefusal>& list, std::optional<long> code,
                                        const std::string& text) {
    const std::string t = lowered(text);
    for (const KnownRefusal& r : list) {
        if (code && std::find(r.codes.begin(), r.codes.end(), *code) != r.codes.end()) return r;
        if (std::any_of(r.phrases.begin(), r.phrases.end(), [&](const char* p) { return t.find(p) != std::string::npos; }))
            return r;
    }
    return list.back();
}

}  // namespace chainlib
