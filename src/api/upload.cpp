/*
 * Sends local files to a project's storage, one after another. upload_documents drives the work,
 * and each step needs what the one before it gave: opening the file yields its size, the service
 * answers name, type and size with an address and a key, the open stream is sent to that address,
 * and the key finalizes the upload. The file is opened once, so the checks and the bytes sent
 * concern the same file. An error ends that file's turn with an event and an entry in the
 * failures, and the loop goes on.
 */
#include "api/upload.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <istream>
#include <optional>
#include <streambuf>
#include <system_error>

#include <fmt/format.h>

#include "api/request.hpp"
#include "api/save_file.hpp"
#include "core/utf8.hpp"
#include "net/http_client.hpp"
#include "net/http_status.hpp"
#include "platform/picked_files.hpp"

namespace vaxel {
namespace {

// Reads an open file descriptor as a stream; owns and closes it.
class FdReadBuf final : public std::streambuf {
public:
    explicit FdReadBuf(int fd) : fd_(fd) {}
    ~FdReadBuf() override {
        if (fd_ >= 0) ::close(fd_);
    }
    // A copy would close the same descriptor a second time, so copying is ruled out.
    FdReadBuf(const FdReadBuf&) = delete;
    FdReadBuf& operator=(const FdReadBuf&) = delete;

protected:
    // Refills the buffer once its characters are used up. A regular file of 100,000 bytes
    // typically arrives as one read of 65,536 bytes and one of 34,464, then a read of 0 that marks
    // the end.
    int_type underflow() override {
        if (gptr() < egptr()) return traits_type::to_int_type(*gptr());
        ssize_t n;
        // A signal can interrupt a read before it delivers a byte; that is no failure, so the read
        // is repeated.
        do {
            n = ::read(fd_, buffer_.data(), buffer_.size());
        } while (n < 0 && errno == EINTR);
        if (n < 0) {
            // Not the end of the file: the stream turns bad and the upload stops.
            error_ = std::generic_category().message(errno);
            // The input functions of std::istream catch this exception and only set the bad bit,
            // so the reason would be lost; error_ keeps it for put_upload_bytes.
            throw std::system_error(errno, std::generic_category());
        }
        if (n == 0) return traits_type::eof();
        setg(buffer_.data(), buffer_.data(), buffer_.data() + n);
        return traits_type::to_int_type(*gptr());
    }

public:
    const std::optional<std::string>& error() const { return error_; }

private:
    int fd_;
    std::array<char, 64 * 1024> buffer_{};
    std::optional<std::string> error_;  // the text of a failed read
};

class FdStream final : public std::istream {
public:
    // The base class is built before buf_, so it starts with no buffer, which sets the bad bit.
    // Installing the buffer with rdbuf afterwards also clears that state.
    explicit FdStream(int fd) : std::istream(nullptr), buf_(fd) { rdbuf(&buf_); }
    const std::optional<std::string>& read_error() const { return buf_.error(); }

private:
    FdReadBuf buf_;
};

// The stream is shared because the request holds it too, while put_upload_bytes still asks it for
// a read error after the transfer. The size is the one seen when the file was opened.
struct OpenedFile {
    std::shared_ptr<FdStream> stream;
    std::uint64_t size = 0;
};

// Only regular files that the picker handed to the page are read, so a page
// cannot send arbitrary local files (keys, configuration) to the service.
Result<OpenedFile> open_upload_file(AppHandle& app, const std::string& path) {
    const auto& picked = app.platform().picked_files;
    // The order matters: front() may not be called on an empty path, and the list is consulted
    // only when there is one. Without a list every path is refused.
    if (path.empty() || path.front() != '/' || !picked || !picked->contains(path)) {
        return fail("only files chosen in the file picker can be uploaded");
    }
    // Non-blocking, so that a FIFO put in the file's place cannot stall the open.
    int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return fail(std::generic_category().message(errno));
    struct stat info {};
    if (::fstat(fd, &info) != 0) {
        // The error number is saved first, because close may overwrite errno.
        int error = errno;
        ::close(fd);
        return fail(std::generic_category().message(error));
    }
    // The check asks the open descriptor and not the path, so replacing the file afterwards cannot
    // change the answer. A directory can be opened for reading too and is refused here.
    if (!S_ISREG(info.st_mode)) {
        ::close(fd);
        return fail("not a regular file");
    }
    // From here the stream owns the descriptor and closes it; the failure paths above had to close
    // it by hand.
    return OpenedFile{std::make_shared<FdStream>(fd), static_cast<std::uint64_t>(info.st_size)};
}

// A reply that is no object, a missing member and one that is not text all give an empty string,
// which the caller treats as a missing value.
std::string json_text_or_empty(const Json& reply, const char* key) {
    if (!reply.is_object()) return {};
    auto it = reply.find(key);
    return it != reply.end() && it->is_string() ? it->get<std::string>() : std::string();
}

// The bytes go from disk to storage as they are read; no token is sent.
std::optional<std::string> put_upload_bytes(AppHandle& app, const std::string& url, const std::string& name,
                                            const std::string& type, const OpenedFile& file) {
    // The address comes from the service's reply, so it is checked before any byte is sent.
    if (auto refused = refuse_transfer_address(app.settings(), url)) return fmt::format("Upload failed: {}", *refused);
    net::HttpRequest request;
    request.method = "PUT";
    request.url = url;
    request.headers = {{"content-type", type}};
    request.body_stream = file.stream;
    request.body_size = file.size;
    request.timeout = std::chrono::seconds(600);
    request.extra_root_pem = app.settings().extra_ca_pem;
    net::secure_redirects(request, app.settings().allow_loopback_http);

    net::HttpStreamHandlers handlers;
    handlers.on_head = [](int, const net::HttpHeaders&) { return false; };  // the body is not read
    // A read error is looked at before the outcome, so that the message names the file's own fault
    // and not the broken transfer that follows from it.
    auto outcome = net::http_stream(request, handlers);
    // A file that fails part-way is never sent short.
    if (const auto& read_error = file.stream->read_error()) return fmt::format("Could not read {}: {}", name, *read_error);
    if (!outcome) return fmt::format("Upload failed: {}", redacted_error_chain(outcome.error()));
    if (!net::is_success_status(outcome->status)) {
        return fmt::format("S3 rejected the upload ({})", net::http_status_text(outcome->status));
    }
    return std::nullopt;
}

}  // namespace

OrderedJson upload_progress_record(const UploadProgress& p) {
    OrderedJson record = OrderedJson::object();
    record["path"] = p.path;
    record["name"] = p.name;
    record["phase"] = p.phase;
    record["index"] = p.index;
    record["total"] = p.total;
    record["error"] = p.error ? OrderedJson(*p.error) : OrderedJson(nullptr);
    // The document is held in the other JSON type, so it crosses over as text; its members keep
    // the order in which compact wrote them.
    record["document"] = p.document ? OrderedJson::parse(compact(*p.document)) : OrderedJson(nullptr);
    return record;
}

void emit_upload_progress(AppHandle& app, const UploadProgress& progress) {
    try {
        app.emit_record("document:upload-progress", upload_progress_record(progress));
    } catch (...) {
        // An event that cannot be delivered does not stop the upload.
    }
}

// "Report.PDF" gives "pdf" and so application/pdf. A name without a dot is compared whole:
// "README" falls through to application/octet-stream, but a file called just "csv" counts as
// text/csv.
std::string content_type_for(std::string_view name) {
    auto dot = name.rfind('.');
    std::string extension(dot == std::string_view::npos ? name : name.substr(dot + 1));
    // Lower-casing ASCII letters is enough: no other character lower-cases to
    // a letter of the table's extensions.
    for (auto& c : extension) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    static constexpr std::array<std::pair<std::string_view, std::string_view>, 7> kTypes{{
        {"pdf", "application/pdf"},
        {"txt", "text/plain"},
        {"csv", "text/csv"},
        {"xls", "application/vnd.ms-excel"},
        {"xlsx", "application/vnd.openxmlformats-officedocument.spreadsheetml.sheet"},
        {"ppt", "application/vnd.ms-powerpoint"},
        {"pptx", "application/vnd.openxmlformats-officedocument.presentationml.presentation"},
    }};
    for (const auto& [ext, type] : kTypes) {
        if (extension == ext) return std::string(type);
    }
    return "application/octet-stream";
}

// "/a/b.txt/./" loses "/", then "/.", and yields "b.txt". "/" is stripped to nothing and yields
// "upload".
std::string upload_file_name(std::string_view path) {
    // As a path library reads it: trailing "/" and "/." do not count, ".." and a
    // bare root have no file name.
    for (;;) {
        if (path.ends_with('/')) {
            path.remove_suffix(1);
        } else if (path.ends_with("/.")) {
            path.remove_suffix(2);
        } else {
            break;
        }
    }
    auto slash = path.rfind('/');
    std::string_view last = slash == std::string_view::npos ? path : path.substr(slash + 1);
    // A lone "." can remain only in a path without a slash, since the loop has removed a trailing
    // "/.". The name goes into JSON, which must be valid UTF-8, hence the last test.
    if (last.empty() || last == ".." || (last == "." && slash == std::string_view::npos) || !is_valid_utf8(last)) {
        return "upload";
    }
    return std::string(last);
}

Json upload_documents(AppHandle& app, const std::string& project_uuid, const std::vector<std::string>& paths) {
    Json uploaded = Json::array();
    Json failures = Json::array();
    const auto total = static_cast<std::uint32_t>(paths.size());

    for (std::uint32_t index = 0; index < total; ++index) {
        const std::string& path = paths[index];
        UploadProgress progress{.path = path, .name = upload_file_name(path), .phase = "reading", .index = index,
                                .total = total};
        emit_upload_progress(app, progress);

        // Reports the file's failure as an event and in the reply, but does not leave the loop:
        // each call must be followed by continue. The message is copied into the event before it
        // is moved into the list.
        auto fail_file = [&](std::string message) {
            progress.phase = "error";
            progress.error = message;
            emit_upload_progress(app, progress);
            failures.push_back(Json{{"name", progress.name}, {"error", std::move(message)}});
        };

        // Holds a failure until the task assigns its result; if the task itself could not run, its
        // error takes this one's place. The task writes to a local by reference, so it must be
        // over before the next check.
        Result<OpenedFile> opened = fail("not read");
        if (auto ran = run_blocking_task(app, [&] { opened = open_upload_file(app, path); }); !ran) opened = fail(ran.error());
        if (!opened) {
            fail_file(fmt::format("Could not read {}: {}", progress.name, opened.error()));
            continue;
        }

        const std::string type = content_type_for(progress.name);
        // The same description goes into both service requests, so the finalize names exactly the
        // file the address was asked for.
        const Json file_info{{"name", progress.name}, {"type", type}, {"size", opened->size}};
        auto target = api_post(app, "/v1/documents/upload-url", Json{{"projectUuid", project_uuid}, {"file", file_info}});
        if (!target) {
            fail_file(target.error());
            continue;
        }
        const std::string upload_url = json_text_or_empty(*target, "uploadUrl");
        const std::string s3_key = json_text_or_empty(*target, "s3Key");
        // Both values are required before the transfer starts: without the key, the bytes could be
        // stored but not finalized.
        if (upload_url.empty() || s3_key.empty()) {
            fail_file("The server did not return an upload URL");
            continue;
        }

        progress.phase = "uploading";
        emit_upload_progress(app, progress);
        // The result is the error text, so a value here means failure and none means success.
        if (auto put_failed = put_upload_bytes(app, upload_url, progress.name, type, *opened)) {
            fail_file(*put_failed);
            continue;
        }

        progress.phase = "finalizing";
        emit_upload_progress(app, progress);
        auto finalized = api_post(app, "/v1/documents/finalize",
                                  Json{{"projectUuid", project_uuid}, {"s3Key", s3_key}, {"file", file_info}});
        if (!finalized) {
            fail_file(finalized.error());
            continue;
        }
        // A reply without a document still counts as an uploaded file and adds null to the list.
        Json document = finalized->is_object() ? finalized->value("document", Json(nullptr)) : Json(nullptr);

        progress.phase = "done";
        // The event gets a copy, because the document itself is moved into the reply afterwards.
        progress.document = document;
        emit_upload_progress(app, progress);
        uploaded.push_back(std::move(document));
    }
    return Json{{"failures", std::move(failures)}, {"uploaded", std::move(uploaded)}};
}

}  // namespace vaxel
