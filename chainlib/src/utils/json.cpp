#include <chainlib/json.h>

#include <chainlib/errors.h>

#include <limits>

namespace chainlib {

namespace {

constexpr std::uint64_t kBigIntSubtype = 0x42;

// Forwards to nlohmann's DOM builder; an integer literal too large for 64 bits reaches
// number_float with its lexeme, which we keep as exact digits in a tagged binary value (a JSON
// text can never produce a binary value, so the tag cannot be forged).
class ExactSax {
public:
    explicit ExactSax(Json& root) : dom_(root, true) {}
    bool null() { return dom_.null(); }
    bool boolean(bool v) { return dom_.boolean(v); }
    bool number_integer(Json::number_integer_t v) { return dom_.number_integer(v); }
    bool number_unsigned(Json::number_unsigned_t v) { return dom_.number_unsigned(v); }
    bool number_float(Json::number_float_t v, const Json::string_t& lexeme) {
        if (lexeme.find_first_of(".eE") == Json::string_t::npos) {
            Json::binary_t bin(std::vector<std::uint8_t>(lexeme.begin(), lexeme.end()), kBigIntSubtype);
            return dom_.binary(bin);
        }
        return dom_.number_float(v, lexeme);
    }
    bool string(Json::string_t& v) { return dom_.string(v); }
    bool binary(Json::binary_t& v) { return dom_.binary(v); }
    bool start_object(std::size_t n) { return enter() && dom_.start_object(n); }
    bool key(Json::string_t& k) { return dom_.key(k); }
    bool end_object() { --depth_; return dom_.end_object(); }
    bool start_array(std::size_t n) { return enter() && dom_.start_array(n); }
    bool end_array() { --depth_; return dom_.end_array(); }
    bool parse_error(std::size_t pos, const std::string& token, const nlohmann::detail::exception& ex) {
        // Rethrow with the concrete type; the DOM builder would throw a sliced base copy.
        if (const auto* pe = dynamic_cast<const Json::parse_error*>(&ex)) throw *pe;
        if (const auto* oor = dynamic_cast<const Json::out_of_range*>(&ex)) throw *oor;
        return dom_.parse_error(pos, token, ex);
    }

private:
    // Copying, comparing and writing a value back out recurse once per level, so a deep answer
    // is refused here, before anything walks it.
    bool enter() {
        if (++depth_ > kMaxJsonDepth) throw ChainError("The answer is nested too deeply");
        return true;
    }

    nlohmann::detail::json_sax_dom_parser<Json> dom_;
    std::size_t depth_ = 0;
};

}  // namespace

Json parseJsonExact(std::string_view text) {
    Json root;
    ExactSax sax(root);
    Json::sax_parse(text.begin(), text.end(), &sax);
    return root;
}

bool jsonIsInteger(const Json& value) noexcept {
    return value.is_number_integer() ||
           (value.is_binary() && value.get_binary().has_subtype() &&
            value.get_binary().subtype() == kBigIntSubtype);
}

std::optional<BigInt> jsonToBigInt(const Json& value) {
    if (value.is_number_unsigned()) return BigInt(value.get<std::uint64_t>());
    if (value.is_number_integer()) return BigInt(value.get<std::int64_t>());
    if (jsonIsInteger(value)) {
        const auto& bin = value.get_binary();
        return parseInteger(std::string(bin.begin(), bin.end()));
    }
    return std::nullopt;
}

std::optional<BigInt> jsonToAmount(const Json& value) {
    std::optional<BigInt> v;
    if (value.is_string()) {
        const std::string& text = value.get_ref<const std::string&>();
        if (text.empty() || text.size() > 78 || text.find_first_not_of("0123456789") != std::string::npos)
            return std::nullopt;
        v = BigInt(text);
    } else {
        v = jsonToBigInt(value);
    }
    if (!v || *v < 0 || boost::multiprecision::msb(*v == 0 ? BigInt(1) : *v) >= 256) return std::nullopt;
    return v;
}

std::optional<std::int64_t> jsonToInt64(const Json& value) {
    const auto v = jsonToBigInt(value);
    if (!v || *v > std::numeric_limits<std::int64_t>::max() || *v < std::numeric_limits<std::int64_t>::min())
        return std::nullopt;
    return static_cast<std::int64_t>(*v);
}

}  // namespace chainlib
