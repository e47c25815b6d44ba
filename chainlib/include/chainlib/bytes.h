#pragma once
// Byte buffers and wiping of key material.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace chainlib {

using Bytes = std::vector<std::uint8_t>;
using ByteView = std::span<const std::uint8_t>;

inline ByteView asBytes(std::string_view s) {
    return {reinterpret_cast<const std::uint8_t*>(s.data()), s.size()};
}
inline Bytes toBytes(std::string_view s) { return Bytes(s.begin(), s.end()); }
inline std::string toString(ByteView b) { return std::string(b.begin(), b.end()); }

// Overwrites memory in a way the optimiser cannot drop.
void secureWipe(void* data, std::size_t size) noexcept;
void secureWipe(std::string& s) noexcept;  // wipes the whole capacity, then clears
void secureWipe(Bytes& b) noexcept;

// Constant-time equality; sizes are compared first (a size is not a secret here).
bool constantTimeEqual(ByteView a, ByteView b) noexcept;

// Wipes the given buffers when the scope ends, whichever way it ends.
class ScopedWipe {
public:
    explicit ScopedWipe(Bytes& b) : bytes_(&b) {}
    explicit ScopedWipe(std::string& s) : text_(&s) {}
    ~ScopedWipe() {
        if (bytes_) secureWipe(*bytes_);
        if (text_) secureWipe(*text_);
    }
    ScopedWipe(const ScopedWipe&) = delete;
    ScopedWipe& operator=(const ScopedWipe&) = delete;

private:
    Bytes* bytes_ = nullptr;
    std::string* text_ = nullptr;
};

// A byte buffer for secrets: wiped on destruction and on reassignment.
class SecretBytes {
public:
    SecretBytes() = default;
    explicit SecretBytes(Bytes b) : data_(std::move(b)) {}
    SecretBytes(ByteView b) : data_(b.begin(), b.end()) {}
    SecretBytes(const SecretBytes& o) : data_(o.data_) {}
    SecretBytes(SecretBytes&& o) noexcept : data_(std::move(o.data_)) { o.data_.clear(); }
    SecretBytes& operator=(const SecretBytes& o) {
        if (this != &o) { secureWipe(data_); data_ = o.data_; }
        return *this;
    }
    SecretBytes& operator=(SecretBytes&& o) noexcept {
        if (this != &o) { secureWipe(data_); data_ = std::move(o.data_); o.data_.clear(); }
        return *this;
    }
    ~SecretBytes() { secureWipe(data_); }

    const std::uint8_t* data() const { return data_.data(); }
    std::uint8_t* data() { return data_.data(); }
    std::size_t size() const { return data_.size(); }
    bool empty() const { return data_.empty(); }
    ByteView view() const { return data_; }
    operator ByteView() const { return data_; }
    Bytes& raw() { return data_; }
    const Bytes& raw() const { return data_; }

private:
    Bytes data_;
};

}  // namespace chainlib
