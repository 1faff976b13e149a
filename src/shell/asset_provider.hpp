#pragma once
// The page's files, stored brotli-compressed inside the executable, and the
// rules by which the window shell answers a request of the page's origin.
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/phf.hpp"

namespace vaxel {

enum class CspHashKind { Script, Style };

// A source to add to the policy: "'sha256-" + base64 of the digest + "'".
struct CspHash {
    CspHashKind kind = CspHashKind::Script;
    std::string_view source;
};

using AssetBytes = std::span<const unsigned char>;

// Constant tables generated at build time (config/embed); the record only refers to them.
struct EmbeddedAssets {
    PhfMap<AssetBytes> assets;                       // key → stored (compressed) bytes
    std::span<const CspHash> global_hashes;          // one per script file of the page
    PhfMap<std::span<const CspHash>> page_hashes;    // page key → its inline scripts' hashes
};

// Holds only constant data: safe to call from any thread at the same time.
class AssetProvider {
public:
    explicit AssetProvider(const EmbeddedAssets& data) : data_(data) {}

    // The decompressed file, or none when the key is unknown or its stream is damaged.
    std::optional<std::vector<unsigned char>> get(std::string_view key) const;
    // Every (key, stored bytes) pair in table order; the bytes are the compressed ones.
    std::vector<std::pair<std::string_view, AssetBytes>> iter() const;
    // The global hashes, then the page's own.
    std::vector<CspHash> csp_hashes(std::string_view page_key) const;

private:
    EmbeddedAssets data_;
};

// A request path of the page's origin turned into an asset key: one trailing
// and one leading "/" removed, percent-decoded, "/" and "\" both separating
// segments, empty segments dropped; the empty path is "index.html".
std::string asset_key(std::string_view request_path);

// The media type of an asset, from its key's extension, else from its bytes.
std::string_view asset_content_type(std::string_view key, std::span<const unsigned char> bytes);

// The policy with the script hashes added to "script-src" and style hashes to "style-src".
std::string policy_with_hashes(std::string_view policy, std::span<const CspHash> hashes);

struct AssetAnswer {
    std::string key;
    std::vector<unsigned char> body;
    std::string_view content_type;
    std::optional<std::string> content_security_policy;  // HTML answers only
};

// Serves a request path: the key itself, then path + ".html", path + "/index.html"
// and last "index.html", so every unknown path of the origin serves the page.
// None only when even "index.html" is missing.
std::optional<AssetAnswer> serve_asset(const AssetProvider& assets, std::string_view request_path,
                                       std::optional<std::string_view> policy);

}  // namespace vaxel
