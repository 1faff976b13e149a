#pragma once
// The updater's network side: reading the release feed and downloading a
// release into the program's place, with progress, verified before it is
// installed (see update_writer.hpp).
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/json.hpp"
#include "core/result.hpp"
#include "core/settings.hpp"
#include "update/update_manifest.hpp"

namespace vaxel {

struct UpdaterSettings {
    std::vector<std::string> endpoints;  // release feeds, tried in order
    std::string pubkey;                  // base64 of the minisign public-key file; empty: none configured
    std::string current_version;
    std::filesystem::path install_target;  // the program file an update replaces
    std::string extra_ca_pem;              // test builds: the stand-in's root
    bool allow_loopback_http = false;      // test builds: http on 127.0.0.1/localhost is allowed
};

// The updater's configured settings ({"endpoints": [...], "pubkey": ...}) and
// the running program.
UpdaterSettings updater_settings(const OrderedJson& plugin_settings, std::string current_version,
                                 std::filesystem::path install_target, const ServiceSettings& service);

// Feeds and downloads go over https only; plain http only to the loopback
// host, and only when the build allows it.
Result<void> check_update_url(std::string_view url, bool allow_loopback_http);

// The newest release when it is newer than the running program; none when
// the program is current.
Result<std::optional<UpdateOffer>> check_for_update(const UpdaterSettings& settings);

// Progress messages, in order: {"event":"Started","data":{"contentLength":N}}
// (no contentLength when the server sent none), {"event":"Progress",
// "data":{"chunkLength":n}} per piece received, {"event":"Finished"} once the
// whole file has arrived. The file is then checked and installed.
using UpdateProgress = std::function<void(const Json& message)>;

// Downloads the release beside the installed program, checks its length and
// signature, and puts it in the program's place. On any failure the installed
// program is untouched and no partial file is left.
Result<void> download_and_install(const UpdaterSettings& settings, const UpdateOffer& offer,
                                  const UpdateProgress& progress);

}  // namespace vaxel
