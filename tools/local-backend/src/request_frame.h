#pragma once
// Where one request ends in the bytes a connection received. The connection layer frames every
// request here, once, and hands the HTTP parser exactly those bytes: a body the parser leaves
// unread is dropped with its request, never read as the next one. What could be framed two ways
// (two lengths, a length beside a transfer coding, a bare line feed, a folded header) is refused.

#include <cstddef>
#include <string>
#include <string_view>

namespace pelko::gateway {

struct FrameLimits {
    size_t maxHeaderBytes = 16 * 1024;
    size_t maxBodyBytes = 1 << 20;
};

struct RequestFrame {
    enum class State {
        incomplete,  // more bytes are needed
        complete,    // headerBytes + bodyBytes bytes are one whole request
        refused,     // answered `status`, and the connection closed: its bytes cannot be framed safely
    };
    State state = State::incomplete;
    int status = 0;
    size_t headerBytes = 0;  // the request line and headers, the blank line included
    size_t bodyBytes = 0;    // as its Content-Length announces
    bool expectsContinue = false;  // "Expect: 100-continue" with a body still to come
    std::string method, path;      // from the request line, for the log (the path without its query)
};

// Frames the request at the start of `bytes`.
RequestFrame frameRequest(std::string_view bytes, const FrameLimits& limits);

// Whether a header line names the Expect header.
bool namesExpect(std::string_view line);

// Removes the request's Expect header lines from `buffer` (the connection layer answers the
// expectation itself); returns how many bytes were removed from its header block.
template <class String>
size_t dropExpectation(String& buffer, size_t headerBytes) {
    size_t removed = 0;
    size_t pos = buffer.find("\r\n") + 2;
    while (pos + 2 < headerBytes - removed) {
        const size_t stop = buffer.find("\r\n", pos);
        if (namesExpect(std::string_view(buffer.data() + pos, stop - pos))) {
            buffer.erase(pos, stop + 2 - pos);
            removed += stop + 2 - pos;
        } else {
            pos = stop + 2;
        }
    }
    return removed;
}

}  // namespace pelko::gateway
