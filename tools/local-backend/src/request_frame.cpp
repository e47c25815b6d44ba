#include "request_frame.h"

#include <algorithm>
#include <cctype>

namespace pelko::gateway {

namespace {

bool isTokenChar(char c) {
    // A view, not strchr(): strchr() finds NUL too, as the string's terminator.
    static constexpr std::string_view kSymbols = "!#$%&'*+-.^_`|~";
    return std::isalnum(static_cast<unsigned char>(c)) || kSymbols.find(c) != std::string_view::npos;
}

bool isToken(std::string_view text) { return !text.empty() && std::all_of(text.begin(), text.end(), isTokenChar); }

bool sameNoCase(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
           });
}

std::string_view trimmed(std::string_view v) {
    while (!v.empty() && (v.front() == ' ' || v.front() == '\t')) v.remove_prefix(1);
    while (!v.empty() && (v.back() == ' ' || v.back() == '\t')) v.remove_suffix(1);
    return v;
}

// Methods that are sent with a body. Without a length the parser would read one until the client
// stops; any other request without a length has none.
bool carriesBody(std::string_view method) { return method == "POST" || method == "PUT" || method == "PATCH"; }

}  // namespace

RequestFrame frameRequest(std::string_view bytes, const FrameLimits& limits) {
    RequestFrame f;
    const size_t lineEnd = bytes.find("\r\n");
    if (lineEnd != std::string_view::npos) {
        const std::string_view line = bytes.substr(0, lineEnd);
        const size_t space = line.find(' ');
        f.method = std::string(line.substr(0, space));
        if (space != std::string_view::npos) {
            const std::string_view target = line.substr(space + 1, line.find(' ', space + 1) - space - 1);
            f.path = std::string(target.substr(0, target.find('?')));
        }
    }
    auto refuse = [&](int status) {
        f.state = RequestFrame::State::refused;
        f.status = status;
        return f;
    };
    const size_t end = bytes.find("\r\n\r\n");
    if (end == std::string_view::npos) return bytes.size() > limits.maxHeaderBytes ? refuse(431) : f;
    f.headerBytes = end + 4;
    if (f.headerBytes > limits.maxHeaderBytes) return refuse(431);

    // Every line ends in CR LF, and neither appears alone: the parser skips a line that ends in a
    // bare LF, which would hide a header from one reading and not the other.
    const std::string_view head = bytes.substr(0, end + 2);
    for (size_t i = 0; i < head.size(); ++i) {
        if (head[i] == '\n' && (i == 0 || head[i - 1] != '\r')) return refuse(400);
        if (head[i] == '\r' && head[i + 1] != '\n') return refuse(400);
    }
    if (!isToken(f.method)) return refuse(400);

    int lengths = 0, hosts = 0;
    bool coded = false, expects = false;
    size_t length = 0;
    for (size_t pos = lineEnd + 2; pos < head.size();) {
        const size_t stop = head.find("\r\n", pos);
        const std::string_view line = head.substr(pos, stop - pos);
        pos = stop + 2;
        const size_t colon = line.find(':');
        // A name with blanks around it, or a folded continuation line, names no header for sure.
        if (colon == std::string_view::npos || !isToken(line.substr(0, colon))) return refuse(400);
        const std::string_view name = line.substr(0, colon);
        const std::string_view value = trimmed(line.substr(colon + 1));
        if (sameNoCase(name, "content-length")) {
            ++lengths;
            if (value.empty() || !std::all_of(value.begin(), value.end(), [](char c) { return c >= '0' && c <= '9'; }))
                return refuse(400);
            length = 0;
            for (char c : value) length = std::min(length * 10 + static_cast<size_t>(c - '0'), limits.maxBodyBytes + 1);
        } else if (sameNoCase(name, "transfer-encoding")) {
            coded = true;
        } else if (sameNoCase(name, "host")) {
            ++hosts;
        } else if (sameNoCase(name, "expect")) {
            expects = sameNoCase(value, "100-continue");
        }
    }
    if (lengths > 1 || hosts > 1) return refuse(400);
    // A coded body is bounded only by its own chunks: it needs a length like any other.
    if (coded || (lengths == 0 && carriesBody(f.method))) return refuse(411);
    if (length > limits.maxBodyBytes) return refuse(413);
    f.bodyBytes = length;
    if (bytes.size() - f.headerBytes < length) {
        f.expectsContinue = expects;
        return f;
    }
    f.state = RequestFrame::State::complete;
    return f;
}

bool namesExpect(std::string_view line) {
    return sameNoCase(line.substr(0, std::min(line.find(':'), line.size())), "expect");
}

}  // namespace pelko::gateway
