/*
 * Finds an update in the configured feeds, then downloads and installs it. check_for_update asks
 * the endpoints in turn for an offer; download_and_install streams that offer's file into an
 * UpdateWriter while reporting progress, then commits it with the key and signature. Both start by
 * parsing the configured key, and the addresses of feeds and downloads pass check_update_url
 * before they are requested.
 */
#include "update/update_client.hpp"

#include <charconv>
#include <chrono>

#include "net/http_client.hpp"
#include "net/http_status.hpp"
#include "net/url.hpp"
#include "update/minisign.hpp"
#include "update/update_writer.hpp"

namespace vaxel {
namespace {

using namespace std::chrono_literals;

// A feed is a small JSON document; anything longer is not one.
constexpr std::size_t kMaxFeedBytes = 1 << 20;
constexpr auto kFeedTimeout = 60s;

// Both the feed and the download build their requests here, so the extra root certificate and the
// redirect rule apply to both.
net::HttpRequest update_request(const UpdaterSettings& settings, std::string url) {
    net::HttpRequest request;
    request.url = std::move(url);
    request.extra_root_pem = settings.extra_ca_pem;
    // A redirect must not lead off https either.
    net::secure_redirects(request, settings.allow_loopback_http);
    return request;
}

Result<MinisignPublicKey> configured_key(const UpdaterSettings& settings) {
    if (settings.pubkey.empty()) {
        return fail("updates are not available in this build: no update-signature public key is configured");
    }
    return parse_minisign_public_key(settings.pubkey);
}

// Three outcomes: an error, no offer, or an offer. An error lets check_for_update try the next
// endpoint.
Result<std::optional<UpdateOffer>> check_one(const UpdaterSettings& settings, const std::string& endpoint) {
    if (auto ok = check_update_url(endpoint, settings.allow_loopback_http); !ok) return fail(ok.error());
    auto request = update_request(settings, endpoint);
    request.headers = {{"Accept", "application/json"}};
    request.timeout = kFeedTimeout;
    request.max_body_bytes = kMaxFeedBytes;
    auto answer = net::http_send(request);
    if (!answer) return fail("could not read the update feed: " + net::error_chain_text(answer.error()));
    if (answer->status == 204) return std::optional<UpdateOffer>();  // nothing released
    if (!net::is_success_status(answer->status)) {
        return fail("the update feed answered " + net::http_status_text(answer->status));
    }
    // A success status can still come with a body that broke off or hit the size limit, so both
    // are checked before parsing.
    if (answer->body_error) return fail("could not read the update feed: " + net::error_chain_text(*answer->body_error));
    if (answer->truncated) return fail("the update feed is too large");
    auto offer = read_update_manifest(answer->body, settings.current_version);
    if (offer && *offer) {
        // The manifest names this address, so it needs its own check apart from the endpoint's.
        if (auto ok = check_update_url((*offer)->url, settings.allow_loopback_http); !ok) return fail(ok.error());
    }
    return offer;
}

// None when the header is missing, overflows or holds anything besides digits: "1024" gives 1024,
// "1024 bytes" none.
std::optional<std::uint64_t> content_length(const net::HttpHeaders& headers) {
    auto value = net::find_header(headers, "Content-Length");
    if (!value) return std::nullopt;
    std::uint64_t n = 0;
    auto [end, ec] = std::from_chars(value->data(), value->data() + value->size(), n);
    if (ec != std::errc() || end != value->data() + value->size()) return std::nullopt;
    return n;
}

}  // namespace

// Missing or wrongly typed settings are skipped, not reported; an empty endpoint list or key that
// results is refused when an update is checked for.
UpdaterSettings updater_settings(const OrderedJson& plugin_settings, std::string current_version,
                                 std::filesystem::path install_target, const ServiceSettings& service) {
    UpdaterSettings out;
    if (plugin_settings.is_object()) {
        if (auto it = plugin_settings.find("endpoints"); it != plugin_settings.end() && it->is_array())
            for (const auto& e : *it)
                if (e.is_string()) out.endpoints.push_back(e.get<std::string>());
        if (auto it = plugin_settings.find("pubkey"); it != plugin_settings.end() && it->is_string())
            out.pubkey = it->get<std::string>();
    }
    out.current_version = std::move(current_version);
    out.install_target = std::move(install_target);
    out.extra_ca_pem = service.extra_ca_pem;
    out.allow_loopback_http = service.allow_loopback_http;
    return out;
}

Result<void> check_update_url(std::string_view url, bool allow_loopback_http) {
    auto parsed = net::parse_url(url);
    if (!parsed) return fail("the update address is not a valid URL: " + std::string(url));
    if (net::is_secure_address(*parsed, allow_loopback_http)) return {};
    return fail("the update address must use https: " + std::string(url));
}

Result<std::optional<UpdateOffer>> check_for_update(const UpdaterSettings& settings) {
    // Refused before any request: an offer this build could not verify is no offer.
    if (auto key = configured_key(settings); !key) return fail(key.error());
    if (settings.endpoints.empty()) return fail("no update feed is configured");
    // The list is not empty here, so the first pass of the loop overwrites this value.
    Result<std::optional<UpdateOffer>> last = fail("no update feed is configured");
    for (const auto& endpoint : settings.endpoints) {
        last = check_one(settings, endpoint);
        // An answer without an error ends the search, "no update" included. Later endpoints are
        // tried after failures only, and the last failure is the one returned.
        if (last) return last;
    }
    return last;
}

Result<void> download_and_install(const UpdaterSettings& settings, const UpdateOffer& offer,
                                  const UpdateProgress& progress) {
    // The key, signature, address and install target are dealt with before the request, so a bad
    // one costs no download.
    auto key = configured_key(settings);
    if (!key) return fail(key.error());
    auto signature = parse_minisign_signature(offer.signature);
    if (!signature) return fail(signature.error());
    if (auto ok = check_update_url(offer.url, settings.allow_loopback_http); !ok) return ok;
    auto writer = UpdateWriter::begin(settings.install_target);
    if (!writer) return fail(writer.error());

    std::optional<std::uint64_t> length;
    // Filled by the handlers, which can only return false to stop the transfer; the reason is read
    // after http_stream returns.
    std::string failure;
    net::HttpStreamHandlers handlers;
    handlers.on_head = [&](int status, const net::HttpHeaders& headers) {
        if (!net::is_success_status(status)) {
            failure = "the update download answered " + net::http_status_text(status);
            return false;
        }
        length = content_length(headers);
        Json data = Json::object();
        if (length) data["contentLength"] = *length;
        progress(Json{{"event", "Started"}, {"data", std::move(data)}});
        return true;
    };
    handlers.on_chunk = [&](std::string_view chunk) {
        // Written before progress is reported, so the page counts just the bytes the writer
        // accepted.
        if (auto ok = writer->write({reinterpret_cast<const std::uint8_t*>(chunk.data()), chunk.size()}); !ok) {
            failure = ok.error();
            return false;
        }
        progress(Json{{"event", "Progress"}, {"data", {{"chunkLength", chunk.size()}}}});
        return true;
    };
    auto outcome = net::http_stream(update_request(settings, offer.url), handlers);
    if (!outcome) return fail("could not download the update: " + net::error_chain_text(outcome.error()));
    // Comes ahead of the body_error and stopped checks, so a handler's own reason, such as a 404
    // status, is reported instead of the general text.
    if (!failure.empty()) return fail(failure);
    if (outcome->body_error) {
        return fail("the update download broke off: " + net::error_chain_text(*outcome->body_error));
    }
    if (outcome->stopped) return fail("the update download was stopped");
    // Marks the end of the download, not of the installation: commit can still fail after it, and
    // its result is what the caller gets.
    progress(Json{{"event", "Finished"}});
    return writer->commit(*key, *signature, length);
}

}  // namespace vaxel
