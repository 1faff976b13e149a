/*
 * Brings sign-in callback URLs from a second program start to the sign-in flow. on_second_instance
 * gives the arguments to DeepLink, which picks out a matching URL and passes it to its listeners
 * as a JSON array; on_deep_link_urls reads such a payload, parsing every URL anew, and hands them
 * on.
 */
#include "app/deep_link.hpp"

#include <openssl/evp.h>

#include <cstdio>

#include "auth/sign_in.hpp"
#include "build_settings.hpp"
#include "core/json.hpp"
#include "core/json_read.hpp"
#include "net/url.hpp"

namespace vaxel {
namespace {

std::optional<std::string> absolute_url(std::string_view text) {
    auto url = net::parse_url(text);
    if (!url) return std::nullopt;
    return url->href();
}

// Test builds tell the whole-program tests which URLs arrived. A callback URL
// carries a one-time code, so the line shows the URL without its query and
// fragment, and a digest by which a test recognises the exact URL.
void announce_for_tests([[maybe_unused]] std::string_view url) {
#if VAXEL_TEST_BUILD
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int len = 0;
    EVP_Digest(url.data(), url.size(), digest, &len, EVP_sha256(), nullptr);
    char hex[2 * EVP_MAX_MD_SIZE + 1] = {};
    // Each call writes two digits and a zero byte that the next call overwrites; the 32 bytes of
    // SHA-256 become 64 digits.
    for (unsigned i = 0; i < len; ++i) std::snprintf(hex + 2 * i, 3, "%02x", digest[i]);
    const auto cut = url.find_first_of("?#");
    std::printf("deep-link: %.*s sha256=%s\n", static_cast<int>(url.substr(0, cut).size()), url.data(), hex);
    std::fflush(stdout);
#endif
}

}  // namespace

std::optional<std::string> DeepLink::forwarded_url(std::span<const std::string> args) const {
    // The program path plus one argument; with a further argument the whole command line is
    // ignored, even if it holds a URL.
    if (args.size() != 2) return std::nullopt;
    auto url = net::parse_url(args[1]);
    if (!url) return std::nullopt;
    // The comparison is exact, so configured schemes must be spelled the way the parser writes
    // them.
    for (const auto& scheme : schemes_)
        if (url->scheme == scheme) return url->href();
    return std::nullopt;
}

void DeepLink::forward_args(std::span<const std::string> args) {
    const auto url = forwarded_url(args);
    if (!url) return;
    const std::string payload = compact(Json::array({*url}));
    for (const auto& listener : listeners_) listener(payload);
}

Result<std::vector<std::string>> parse_url_list(std::string_view payload) {
    // Text that does not parse becomes null and so fails the same array check.
    const Json list = parse_json(payload).value_or(nullptr);
    if (!list.is_array()) return fail("the payload is not a JSON array");
    std::vector<std::string> urls;
    for (const auto& item : list) {
        if (!item.is_string()) return fail("an element is not a string");
        auto url = absolute_url(item.get_ref<const std::string&>());
        // One bad element discards the whole list, so no URL of a mixed payload reaches the
        // sign-in flow.
        if (!url) return fail("an element is not an absolute URL");
        urls.push_back(std::move(*url));
    }
    return urls;
}

void on_second_instance(AppHandle& app, DeepLink& deep_link, std::span<const std::string> args,
                        std::string_view /*working_directory*/) {
    deep_link.forward_args(args);
    app.focus_main_window();
}

void on_deep_link_urls(AppHandle& app, std::string_view payload) {
    auto urls = parse_url_list(payload);
    if (!urls) return;
    for (auto& url : *urls) {
        announce_for_tests(url);
        handle_sign_in_callback(app, std::move(url));
    }
}

}  // namespace vaxel
