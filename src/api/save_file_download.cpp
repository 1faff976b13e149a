// The download of an uploaded document, streamed from the storage link
// straight into the place the user chose.
#include <fmt/format.h>

#include "api/save_file.hpp"
#include "net/http_client.hpp"
#include "net/http_status.hpp"

namespace vaxel {

std::string redacted_error_chain(net::HttpError error) {
    if (error.url) {
        auto cut = error.url->find_first_of("?#");
        if (cut != std::string::npos) error.url->erase(cut);
    }
    return net::error_chain_text(error);
}

Result<std::string> download_to_location(AppHandle& app, const std::string& url, std::string_view location) {
    if (auto refused = refuse_transfer_address(app.settings(), url)) {
        return fail(fmt::format("Download failed: {}", *refused));
    }

    net::HttpRequest request;
    request.method = "GET";
    request.url = url;
    request.timeout = std::chrono::seconds(600);
    request.extra_root_pem = app.settings().extra_ca_pem;
    net::secure_redirects(request, app.settings().allow_loopback_http);

    // The steps keep their order: the status first, then the location, then
    // the file beside it; the body goes to disk as it arrives.
    std::optional<std::string> failure;
    std::optional<ReplacementFile> file;
    std::string path_text;
    net::HttpStreamHandlers handlers;
    handlers.on_head = [&](int status, const net::HttpHeaders&) {
        if (!net::is_success_status(status)) {
            failure = fmt::format("Download failed ({})", net::http_status_text(status));
            return false;
        }
        auto path = file_url_to_path(location);
        if (!path) {
            failure = fmt::format("Could not resolve the save location: {}", path.error());
            return false;
        }
        path_text = saved_path_text(*path);
        auto created = ReplacementFile::create(*path);
        if (!created) {
            failure = fmt::format("Could not write {}: {}", path_text, created.error());
            return false;
        }
        file.emplace(std::move(*created));
        return true;
    };
    handlers.on_chunk = [&](std::string_view chunk) {
        if (auto written = file->write(chunk); !written) {
            failure = fmt::format("Could not write {}: {}", path_text, written.error());
            return false;
        }
        return true;
    };

    auto outcome = net::http_stream(request, handlers);
    if (!outcome) return fail(fmt::format("Download failed: {}", redacted_error_chain(outcome.error())));
    if (failure) return fail(*failure);
    if (outcome->body_error) return fail(fmt::format("Download failed: {}", redacted_error_chain(*outcome->body_error)));
    if (!file) {
        // A head without a body callback (an empty 2xx answer): the head check above still ran.
        return fail("Download failed: no answer");
    }
    Result<void> committed;
    if (auto ran = run_blocking_task(app, [&] { committed = file->commit(); }); !ran) return fail(ran.error());
    if (!committed) return fail(fmt::format("Could not write {}: {}", path_text, committed.error()));
    return path_text;
}

}  // namespace vaxel
