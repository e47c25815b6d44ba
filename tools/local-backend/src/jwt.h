#pragma once
// HS256 tokens as Supabase issues them: the public (anon) key is such a token with role "anon".

#include <nlohmann/json.hpp>

#include <optional>
#include <string>

namespace pelko::gateway {

std::string base64UrlEncode(const std::string& bytes);
std::optional<std::string> base64UrlDecode(const std::string& text);

std::string signJwt(const nlohmann::json& claims, const std::string& secret);

// The claims of a token signed with `secret` that has not expired and whose `nbf` and `iat` are
// not ahead of now; an error text otherwise.
struct JwtCheck {
    std::optional<nlohmann::json> claims;
    std::string error;
};
JwtCheck verifyJwt(const std::string& token, const std::string& secret, long long nowSeconds);

}  // namespace pelko::gateway
