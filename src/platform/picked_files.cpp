/*
 * Keeps absolute paths in a mutex-guarded set and compares them as plain text, so "/a/./b" does
 * not match "/a/b".
 */
#include "platform/picked_files.hpp"

namespace vaxel::platform {

void PickedFiles::add(std::string_view path) {
    if (path.empty() || path.front() != '/') return;
    std::lock_guard lock(mutex_);
    paths_.emplace(path);
}

bool PickedFiles::contains(std::string_view path) const {
    std::lock_guard lock(mutex_);
    return paths_.contains(path);
}

}  // namespace vaxel::platform
