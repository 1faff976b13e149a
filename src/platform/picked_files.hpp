#pragma once
// The files the page may upload: exactly the paths the file picker handed to
// the page. The dialog plug-in adds each path it returns; the upload reads
// only paths found here. Safe to use from any thread.
#include <mutex>
#include <set>
#include <string>
#include <string_view>

namespace vaxel::platform {

class PickedFiles {
public:
    // Records one path as returned to the page (absolute paths only; others are ignored).
    void add(std::string_view path);
    // True when `path` is, byte for byte, a path the picker returned.
    bool contains(std::string_view path) const;

private:
    mutable std::mutex mutex_;
    std::set<std::string, std::less<>> paths_;
};

}  // namespace vaxel::platform
