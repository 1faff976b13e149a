#pragma once
// Saving a file where the user chooses: the one save flow shared by exports,
// Markdown downloads and document downloads, and the pieces it is made of.
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "core/app_handle.hpp"
#include "core/json.hpp"
#include "core/result.hpp"
#include "net/http_error.hpp"

namespace vaxel {

// Standard base64 with canonical padding; set trailing bits are refused. The
// error describes the fault.
Result<std::string> decode_standard_base64(std::string_view text);

// A local path as it is; a file URL (with no host or "localhost") as its
// percent-decoded path. Any other URL fails with "URL is not a valid path".
Result<std::filesystem::path> file_url_to_path(std::string_view location);

// The path as text for the page and for messages; bytes that are not UTF-8
// become U+FFFD.
std::string saved_path_text(const std::filesystem::path& path);

// A file written beside its target and renamed over it only once complete, so
// a failed write never destroys what it replaces. Errors are the system's texts.
class ReplacementFile {
public:
    static Result<ReplacementFile> create(const std::filesystem::path& target);
    ReplacementFile(ReplacementFile&& other) noexcept;
    ReplacementFile& operator=(ReplacementFile&&) = delete;
    ~ReplacementFile();  // removes the partial file unless committed

    Result<void> write(std::string_view bytes);
    // Flushes to disk and puts the file in the target's place.
    Result<void> commit();

private:
    ReplacementFile(std::filesystem::path target, std::filesystem::path temp, int fd);
    void discard();

    std::filesystem::path target_;
    std::filesystem::path temp_;
    int fd_ = -1;
};

// Creates or replaces `path` with `bytes`; the error is the system's text.
Result<void> write_saved_file(const std::filesystem::path& path, std::string_view bytes);

// Runs `job` on the blocking pool and waits; a job that throws becomes a failure.
Result<void> run_blocking_task(AppHandle& app, const std::function<void()>& job);

// The save dialog on the blocking pool: the chosen location, or none on cancel.
Result<std::optional<std::string>> pick_save_location(AppHandle& app, std::string_view suggested_name);

// The command answer of a save: the saved path text, or null when cancelled.
using SaveOutcome = std::optional<std::string>;

// Resolves a chosen location, writes the bytes there and gives the path text.
Result<std::string> write_to_location(AppHandle& app, std::string_view location, std::string_view bytes);

// Dialog, location to path, write, path text.
Result<SaveOutcome> save_with_dialog(AppHandle& app, std::string_view suggested_name, std::string_view bytes);

// An export reply ({base64, filename}) decoded and saved with its suggested name.
Result<SaveOutcome> save_exported_file(AppHandle& app, const Json& reply, std::string_view default_name);

// Transfer addresses handed out by the service (storage upload and download
// links): https, or plain http to the loopback stand-in in test builds. The
// reason when refused (an address that does not parse is refused too); none
// when allowed.
std::optional<std::string> refuse_transfer_address(const ServiceSettings& settings, std::string_view url);

// error_chain_text with the request URL's query and fragment left out: signed
// storage addresses carry their credentials there.
std::string redacted_error_chain(net::HttpError error);

// Downloads `url` (no token, 600 s) straight into the chosen location.
Result<std::string> download_to_location(AppHandle& app, const std::string& url, std::string_view location);

}  // namespace vaxel
