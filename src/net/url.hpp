#pragma once
// A URL parser that follows the WHATWG URL Standard: the browser's reading of
// an address. Input is UTF-8; every component comes out in serialised form
// (scheme lower-cased, hosts lower-cased and in punycode, IPv4/IPv6 hosts
// canonical, paths normalised and percent-encoded).
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/result.hpp"

namespace vaxel::net {

struct Url {
    std::string scheme;  // lower case, without the ":"
    std::string username;
    std::string password;
    std::optional<std::string> host;    // serialised: "example.com", "1.2.3.4", "[::1]", opaque or ""
    std::optional<std::uint16_t> port;  // absent when none or the scheme's default
    bool opaque_path = false;           // "mailto:x": the path is one opaque text
    std::vector<std::string> path;      // segments; exactly one when opaque
    std::optional<std::string> query;
    std::optional<std::string> fragment;

    bool is_special() const;

    // The accessors of the Standard's URL API.
    std::string href() const;
    std::string protocol() const;  // "https:"
    std::string host_and_port() const;
    std::string hostname() const;
    std::string port_text() const;
    std::string pathname() const;
    std::string search() const;
    std::string hash() const;
    std::string origin() const;
};

// Whether a serialised host names this machine: "127.0.0.1", "localhost" or "[::1]".
bool is_loopback_host(std::string_view host);

// Whether the program's own traffic may go to `url`: https, or plain http to a
// loopback host when `allow_loopback_http` (test builds).
bool is_secure_address(const Url& url, bool allow_loopback_http);

// Parses `input` against an optional base URL. Fails with a short reason.
Result<Url> parse_url(std::string_view input, const Url* base = nullptr);

// The host parser alone (special-scheme rules unless `opaque`), answering the
// serialised host.
Result<std::string> parse_host(std::string_view input, bool opaque = false);

// True for the schemes with a fixed meaning in the Standard (http, https, ws,
// wss, ftp, file).
bool is_special_scheme(std::string_view scheme);

}  // namespace vaxel::net
