#pragma once
// How sign-in callback URLs reach the running program: a second copy's command
// line is forwarded to the first copy, whose deep-link plug-in announces a URL
// arrival ("deep-link://new-url") only for exactly one absolute URL of a
// configured scheme; the subscriber hands each URL to the sign-in flow.
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/app_handle.hpp"
#include "core/result.hpp"

namespace vaxel {

inline constexpr std::string_view kDeepLinkEvent = "deep-link://new-url";

// The deep-link plug-in. Lives on the main thread: every call comes from there.
class DeepLink {
public:
    using Listener = std::function<void(std::string_view payload)>;

    explicit DeepLink(std::vector<std::string> schemes) : schemes_(std::move(schemes)) {}

    // The URL (as the URL parser writes it out) when `args`, program path first,
    // hold exactly one more argument that parses as an absolute URL of a configured scheme.
    std::optional<std::string> forwarded_url(std::span<const std::string> args) const;

    // Applies the rule and, on a URL, emits the event with a one-element array
    // to every subscriber before returning. Otherwise emits nothing.
    void forward_args(std::span<const std::string> args);

    // The subscription is never removed.
    void subscribe(Listener listener) { listeners_.push_back(std::move(listener)); }

    const std::vector<std::string>& schemes() const { return schemes_; }

private:
    std::vector<std::string> schemes_;
    std::vector<Listener> listeners_;
};

// The URLs of a JSON array whose every element is a string holding an absolute
// URL, written out by the URL parser; a failure otherwise.
Result<std::vector<std::string>> parse_url_list(std::string_view payload);

// A second copy started: its arguments go to the deep-link plug-in, then the
// window "main" is asked to take the focus (never restored or shown). The
// working directory is not used.
void on_second_instance(AppHandle& app, DeepLink& deep_link, std::span<const std::string> args,
                        std::string_view working_directory);

// A URL arrival: each URL of the payload goes to the sign-in flow, in order;
// a payload that is not a list of URLs is ignored silently.
void on_deep_link_urls(AppHandle& app, std::string_view payload);

}  // namespace vaxel
