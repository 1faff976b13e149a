#pragma once
// One running copy per user: the first copy listens on a Unix socket in the
// user's runtime folder; a later copy hands its argument list and working
// directory to it and ends. Only peers of the same user are accepted.
#include <atomic>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <variant>
#include <vector>

#include "core/result.hpp"

namespace vaxel::platform {

struct Handover {
    std::vector<std::string> args;  // program path first
    std::string working_directory;
};

// The bytes a second copy sends, and their reading (none when malformed or too large).
std::string encode_handover(const Handover& handover);
std::optional<Handover> decode_handover(std::string_view bytes);

// $XDG_RUNTIME_DIR/<app id>, or a per-user folder under /tmp when the runtime folder is unset.
std::filesystem::path single_instance_folder(std::string_view app_id);

class SingleInstance {
public:
    using Callback = std::function<void(Handover)>;

    struct HandedOver {};
    using Role = std::variant<std::unique_ptr<SingleInstance>, HandedOver>;

    // Becomes the first copy (listening, stale socket replaced), or hands the
    // handover to the running copy. Fails when the folder is unsafe or the
    // running copy does not answer.
    static Result<Role> acquire(const std::filesystem::path& folder, const Handover& mine);

    // Starts accepting later copies; the callback runs on the listener thread, once per copy.
    void start(Callback callback);

    ~SingleInstance();
    SingleInstance(const SingleInstance&) = delete;
    SingleInstance& operator=(const SingleInstance&) = delete;

private:
    SingleInstance(int lock_fd, int listen_fd, std::filesystem::path socket_path);
    void serve(Callback callback);

    int lock_fd_;
    int listen_fd_;
    int wake_[2] = {-1, -1};
    std::filesystem::path socket_path_;
    std::thread listener_;
};

}  // namespace vaxel::platform
