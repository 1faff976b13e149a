#pragma once
// Uploading local files to a project: for each file in turn an upload target
// from the service, a PUT of the bytes to storage, and a finalize, with a
// progress event at every phase. A failing file never stops the others.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/app_handle.hpp"
#include "core/json.hpp"

namespace vaxel {

// The payload of "document:upload-progress", written in this member order.
struct UploadProgress {
    std::string path;   // exactly as the page passed it
    std::string name;
    std::string phase;  // "reading", "uploading", "finalizing", "done" or "error"
    std::uint32_t index = 0;
    std::uint32_t total = 0;
    std::optional<std::string> error;
    std::optional<Json> document;
};

OrderedJson upload_progress_record(const UploadProgress& progress);
void emit_upload_progress(AppHandle& app, const UploadProgress& progress);

// The media type sent for a file name: by the text after its last ".", or the
// whole name when it holds none.
std::string content_type_for(std::string_view name);

// The name a path uploads under: its last component, or "upload" when it has
// none or it is not valid text.
std::string upload_file_name(std::string_view path);

// The command's body: {"failures": [...], "uploaded": [...]}.
Json upload_documents(AppHandle& app, const std::string& project_uuid, const std::vector<std::string>& paths);

}  // namespace vaxel
