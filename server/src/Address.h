#pragma once
// Client addresses as the limits see them: IPv6 clients are counted per /64 (one subscriber
// usually holds a whole /64), IPv4-mapped IPv6 as IPv4; and the X-Forwarded-For walk behind
// trusted proxies.

#include <boost/asio/ip/address.hpp>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace corvalis::server {

struct Network {
    boost::asio::ip::address base;
    unsigned prefix = 0;
    bool contains(const boost::asio::ip::address& a) const;
};

// "10.0.0.0/8", "2001:db8::/32" or a single address; nullopt when it is neither.
std::optional<Network> parseNetwork(std::string_view text);

// The key the per-client limits count under: IPv4 as it is, IPv6 as its /64.
std::string sourceKey(const std::string& address);

// The client behind `peer`: the right-most X-Forwarded-For entry that is not one of `trusted`
// (the peer, which added the last entry, is trusted by the configuration). An entry that is
// not an address ends the walk at the hop that wrote it.
std::string forwardedClient(const std::string& peer, std::string_view forwardedFor,
                            const std::vector<Network>& trusted);

} // namespace corvalis::server
