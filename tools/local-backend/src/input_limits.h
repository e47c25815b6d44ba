#pragma once
// Checks on untrusted input made before it is parsed or handed to the database.

#include <string_view>

namespace pelko::gateway {

// Deepest nesting of JSON arrays and objects a request may send (the parser and the serialiser
// recurse once per level).
constexpr int kMaxJsonDepth = 64;
// Deepest nesting of embedded relations in a select.
constexpr int kMaxEmbedDepth = 8;

// Whether the arrays and objects of a JSON text nest no deeper than maxDepth; brackets inside
// strings do not count. Says nothing else about the text's validity.
bool jsonDepthWithin(std::string_view text, int maxDepth);

// Whether the bytes are well-formed UTF-8 (no overlong forms, surrogates or values past U+10FFFF).
bool validUtf8(std::string_view text);

}  // namespace pelko::gateway
