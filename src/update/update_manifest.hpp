#pragma once
// The release feed: a JSON manifest naming the newest version, its notes and
// date, and per platform a download URL and the minisign signature of it.
#include <optional>
#include <string>
#include <string_view>

#include "core/json.hpp"
#include "core/result.hpp"

namespace vaxel {

// This build's key in the manifest's "platforms" object.
inline constexpr std::string_view update_platform_key = "linux-x86_64";

struct UpdateOffer {
    std::string version;
    std::string notes;
    std::string date;
    std::string url;
    std::string signature;  // the .minisig file's text
};

// An offer when the feed names a version newer than `current`; none when the
// program is current. Fails on a malformed feed or a feed without this platform.
Result<std::optional<UpdateOffer>> read_update_manifest(std::string_view body, std::string_view current);

// The offer as the page sees it.
Json offer_json(const UpdateOffer& offer, std::string_view current);

}  // namespace vaxel
