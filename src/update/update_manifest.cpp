/*
 * Turns a feed's text into an offer, into none, or into an error. The versions are compared before
 * the platform entry is looked at, so a program that is current gets none even from a feed without
 * a download for it.
 */
#include "update/update_manifest.hpp"

#include <sodium.h>

#include <vector>

#include "core/json_read.hpp"
#include "update/semver.hpp"

namespace vaxel {
namespace {

std::string text_member(const Json& object, const char* key) {
    auto it = object.find(key);
    return it != object.end() && it->is_string() ? it->get<std::string>() : std::string();
}

// Signatures travel base64-encoded in the feed, as the public key does.
std::optional<std::string> decode_signature(const std::string& base64) {
    if (sodium_init() < 0) return std::nullopt;
    // Base64 turns four characters into at most three bytes, so a buffer as long as the text is
    // enough.
    std::vector<unsigned char> out(base64.size());
    size_t len = 0;
    // Line breaks and spaces are skipped; with no end pointer given, any other stray character
    // makes the call fail.
    if (sodium_base642bin(out.data(), out.size(), base64.data(), base64.size(), "\n\r ", &len, nullptr,
                          sodium_base64_VARIANT_ORIGINAL) != 0) {
        return std::nullopt;
    }
    return std::string(out.begin(), out.begin() + static_cast<std::ptrdiff_t>(len));
}

}  // namespace

Result<std::optional<UpdateOffer>> read_update_manifest(std::string_view body, std::string_view current) {
    const Json feed = parse_json(body).value_or(nullptr);
    if (!feed.is_object()) return fail("the update feed is not a JSON object");
    const auto version = parse_semver(text_member(feed, "version"));
    if (!version) return fail("the update feed names no valid version");
    const auto installed = parse_semver(current);
    // An installed version that does not parse does not stop the offer; an equal one, 1.2.0
    // against 1.2.0, gives none.
    if (installed && !(*installed < *version)) return std::optional<UpdateOffer>();

    auto platforms = feed.find("platforms");
    if (platforms == feed.end() || !platforms->is_object() || !platforms->contains(update_platform_key)) {
        return fail(std::string("the update feed has no download for ") + std::string(update_platform_key));
    }
    const Json& entry = (*platforms)[std::string(update_platform_key)];
    UpdateOffer offer{text_member(feed, "version"), text_member(feed, "notes"), text_member(feed, "pub_date"),
                      entry.is_object() ? text_member(entry, "url") : "", ""};
    auto signature = decode_signature(entry.is_object() ? text_member(entry, "signature") : "");
    // A missing signature reads as empty text, which decodes without error to nothing, hence the
    // test for empty too.
    if (offer.url.empty() || !signature || signature->empty()) {
        return fail("the update feed's download entry needs a url and a signature");
    }
    offer.signature = std::move(*signature);
    return std::optional<UpdateOffer>(std::move(offer));
}

Json offer_json(const UpdateOffer& offer, std::string_view current) {
    return Json{{"version", offer.version}, {"currentVersion", current}, {"date", offer.date}, {"body", offer.notes}};
}

}  // namespace vaxel
