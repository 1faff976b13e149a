#pragma once
// Semantic versions: parsing and precedence (build metadata is ignored).
#include <compare>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vaxel {

struct SemVer {
    std::uint64_t major = 0, minor = 0, patch = 0;
    std::vector<std::string> pre_release;  // dot-separated identifiers

    std::strong_ordering operator<=>(const SemVer& other) const;
    bool operator==(const SemVer& other) const { return (*this <=> other) == 0; }
};

// Accepts an optional leading "v"; none for anything else malformed.
std::optional<SemVer> parse_semver(std::string_view text);

}  // namespace vaxel
