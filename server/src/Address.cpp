/*
 * Turns address text into comparable values for three uses: network membership, per-client keys
 * and the walk back through forwarded entries. All text goes through one parser, so a mapped IPv6
 * address takes its IPv4 form before any comparison or key is made. The forwarded walk tests each
 * parsed entry against the given networks, reading from the right and stopping at the first one
 * outside them.
 */
#include "Address.h"

#include <charconv>

namespace corvalis::server {

namespace ip = boost::asio::ip;

namespace {

std::optional<ip::address> parseAddress(std::string_view text) {
    boost::system::error_code ec;
    auto a = ip::make_address(std::string(text), ec);
    if (ec) return std::nullopt;
    if (a.is_v6() && a.to_v6().is_v4_mapped()) return ip::address(ip::make_address_v4(ip::v4_mapped, a.to_v6()));
    return a;
}

std::string_view trim(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
    return s;
}

} // namespace

bool Network::contains(const ip::address& a) const {
    // A mapped IPv6 address never matches an IPv4 base here, so callers must convert it first, as
    // parseAddress does.
    if (a.is_v4() != base.is_v4()) return false;
    auto bytesOf = [](const ip::address& x) {
        std::vector<unsigned char> out;
        if (x.is_v4()) {
            auto b = x.to_v4().to_bytes();
            out.assign(b.begin(), b.end());
        } else {
            auto b = x.to_v6().to_bytes();
            out.assign(b.begin(), b.end());
        }
        return out;
    };
    auto x = bytesOf(a), y = bytesOf(base);
    for (unsigned bit = 0; bit < prefix; ++bit) {
        // Bits run from the highest of each byte: a prefix of 20 compares bytes 0 and 1 whole,
        // then masks 0x80 to 0x10 of byte 2. The prefix must not exceed the address width, or the
        // index leaves the array; parseNetwork ensures that.
        unsigned mask = 0x80u >> (bit % 8);
        if ((x[bit / 8] & mask) != (y[bit / 8] & mask)) return false;
    }
    return true;
}

std::optional<Network> parseNetwork(std::string_view text) {
    text = trim(text);
    auto slash = text.find('/');
    auto a = parseAddress(text.substr(0, slash));
    if (!a) return std::nullopt;
    unsigned max = a->is_v4() ? 32 : 128;
    unsigned prefix = max;
    if (slash != std::string_view::npos) {
        auto digits = text.substr(slash + 1);
        auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), prefix);
        // The end check refuses trailing characters such as "8x"; an empty prefix fails in
        // from_chars.
        if (ec != std::errc() || end != digits.data() + digits.size() || prefix > max) return std::nullopt;
    }
    return Network{*a, prefix};
}

std::string sourceKey(const std::string& address) {
    auto a = parseAddress(address);
    if (!a) return address;
    if (a->is_v4()) return a->to_string();
    auto b = a->to_v6().to_bytes();
    for (std::size_t i = 8; i < b.size(); ++i) b[i] = 0;
    return ip::address_v6(b).to_string() + "/64";
}

std::string forwardedClient(const std::string& peer, std::string_view forwardedFor,
                            const std::vector<Network>& trusted) {
    std::string client = peer;
    while (!forwardedFor.empty()) {
        auto comma = forwardedFor.rfind(',');
        std::string_view entry = trim(comma == std::string_view::npos ? forwardedFor : forwardedFor.substr(comma + 1));
        forwardedFor = comma == std::string_view::npos ? std::string_view() : forwardedFor.substr(0, comma);
        if (entry.empty()) continue;
        auto a = parseAddress(entry);
        if (!a) break;
        // Set before the proxy test, so when every entry is trusted the left-most one is returned.
        client = a->to_string();
        bool isProxy = false;
        for (const auto& n : trusted) isProxy = isProxy || n.contains(*a);
        if (!isProxy) break;
    }
    return client;
}

} // namespace corvalis::server
