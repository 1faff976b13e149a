/*
 * Registers URL schemes for the current user by rewriting two text files: a desktop entry naming
 * the executable, and the user's mimeapps.list, which points each scheme at that entry. The text
 * is built by functions that touch no file, and write_atomically then puts each result in place.
 * The registrar remembers the schemes that succeeded, so every later call writes the whole set
 * again. Failures come back as a Result with a readable reason.
 */
#include "platform/linux/desktop_entry.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>

#include "core/utf8.hpp"

namespace vaxel::platform {
namespace {

namespace fs = std::filesystem;

// Keeps separators such as ";", "=" and line breaks out of both files, since the scheme goes into
// them unescaped. Upper case is refused, not folded: "Foo" fails, "foo+1" passes.
bool valid_scheme(std::string_view scheme) {
    if (scheme.empty() || !(scheme[0] >= 'a' && scheme[0] <= 'z')) return false;
    for (const char c : scheme)
        if (!((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.')) return false;
    return true;
}

// Writes through a temporary file in the same folder, so a reader never sees
// half a file. A symbolic link is written through (its target is replaced, the
// link stays), and an existing file keeps its mode.
Result<void> write_atomically(const fs::path& link, const std::string& text) {
    std::error_code ec;
    fs::create_directories(link.parent_path(), ec);
    if (ec) return fail("cannot create " + link.parent_path().string() + ": " + ec.message());
    std::error_code not_there;
    // The rename below would replace the link itself, so the link is resolved first. The type
    // check has its own error code, so a file that does not exist yet is not taken for a failure.
    const fs::path path = fs::is_symlink(link, not_there) ? fs::weakly_canonical(link, ec) : link;
    if (ec) return fail("cannot write " + link.string() + ": " + ec.message());
    mode_t mode = 0644;
    if (struct stat info {}; ::stat(path.c_str(), &info) == 0) mode = info.st_mode & 07777;
    // The temporary file sits beside the target because rename is atomic only within one file
    // system.
    std::string tmp = path.string() + ".XXXXXX";
    const int fd = mkstemp(tmp.data());
    if (fd < 0) return fail("cannot write " + path.string() + ": " + std::strerror(errno));
    // mkstemp creates the file readable by its owner alone, so the wanted mode has to be set
    // explicitly.
    fchmod(fd, mode);
    std::size_t done = 0;
    // write may take only part of the text, so the loop goes on from the bytes already done. An
    // interrupted call is repeated; a result of 0 counts as failure, or the loop might never end.
    while (done < text.size()) {
        const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            // Saved first, because close and unlink can overwrite errno.
            const int err = errno;
            ::close(fd);
            ::unlink(tmp.c_str());
            return fail("cannot write " + path.string() + ": " + std::strerror(err));
        }
        done += static_cast<std::size_t>(n);
    }
    // close can report a late write error; the rename is then skipped and the old file stays.
    if (::close(fd) != 0 || std::rename(tmp.c_str(), path.c_str()) != 0) {
        const int err = errno;
        ::unlink(tmp.c_str());
        return fail("cannot write " + path.string() + ": " + std::strerror(err));
    }
    return {};
}

// A relative or empty variable is ignored in favour of the fallback. With XDG_DATA_HOME unset and
// HOME=/home/u, ".local/share" gives /home/u/.local/share; without HOME it gives /.local/share.
fs::path env_folder(const char* name, const char* fallback_below_home) {
    if (const char* v = std::getenv(name); v && *v == '/') return v;
    const char* home = std::getenv("HOME");
    return fs::path(home && *home ? home : "/") / fallback_below_home;
}

}  // namespace

Result<std::string> desktop_exec_line(const fs::path& executable) {
    const std::string path = executable.string();
    if (!executable.is_absolute()) return fail("the executable's path is not absolute: " + path);
    if (!is_valid_utf8(path)) return fail("the executable's path is not UTF-8");
    std::string quoted = "\"";
    for (const char c : path) {
        // Without the cast, bytes of multi-byte UTF-8 characters would be negative where char is
        // signed, and would be refused as control characters.
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f)
            return fail("the executable's path holds a control character");
        switch (c) {
            // Inside a quoted argument these four take a backslash; the value's own
            // escaping then doubles every backslash.
            case '"': quoted += "\\\\\""; break;
            case '`': quoted += "\\\\`"; break;
            case '$': quoted += "\\\\$"; break;
            // Two readings each halve the backslashes: four in the file become two after the
            // value's unescaping, and one after the unquoting.
            case '\\': quoted += "\\\\\\\\"; break;
            case '%': quoted += "%%"; break;  // not a field code
            default: quoted += c;
        }
    }
    // The field code stays outside the quotes: /opt/My App/x becomes "/opt/My App/x" %u.
    return quoted + "\" %u";
}

Result<std::string> desktop_entry_text(std::string_view name, const fs::path& executable,
                                       std::span<const std::string> schemes) {
    auto exec = desktop_exec_line(executable);
    if (!exec) return exec;
    std::string mime;
    for (const auto& s : schemes) mime += "x-scheme-handler/" + s + ";";
    return "[Desktop Entry]\n"
           "Type=Application\n"
           "Name=" + std::string(name) + "\n"
           "Exec=" + *exec + "\n"
           "Terminal=false\n"
           "NoDisplay=true\n"
           "MimeType=" + mime + "\n";
}

std::string mimeapps_with_defaults(std::string_view current, std::span<const std::string> schemes,
                                   std::string_view desktop_id) {
    std::vector<std::string> lines;
    std::istringstream in{std::string(current)};
    for (std::string line; std::getline(in, line);) lines.push_back(line);

    const auto trimmed = [](std::string_view s) {
        while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
        while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) s.remove_suffix(1);
        return s;
    };
    // A line without "=" gives an empty key, which never equals a scheme's key, so headings and
    // plain text are left alone.
    const auto key_of = [&](std::string_view line) -> std::string_view {
        const auto eq = line.find('=');
        return eq == std::string_view::npos ? std::string_view{} : trimmed(line.substr(0, eq));
    };

    for (const auto& scheme : schemes) {
        const std::string key = "x-scheme-handler/" + scheme;
        const std::string entry = key + "=" + std::string(desktop_id);
        // lines.size() stands for "not found". The scan does not stop at a match, so the last of
        // several such groups is used.
        std::size_t group = lines.size();
        for (std::size_t i = 0; i < lines.size(); ++i)
            if (trimmed(lines[i]) == "[Default Applications]") group = i;
        if (group == lines.size()) {
            if (!lines.empty() && !trimmed(lines.back()).empty()) lines.emplace_back();
            lines.emplace_back("[Default Applications]");
            lines.push_back(entry);
            continue;
        }
        std::size_t end = group + 1;
        bool replaced = false;
        for (; end < lines.size() && !trimmed(lines[end]).starts_with("["); ++end) {
            if (key_of(lines[end]) == key) {
                // A duplicate is blanked, not erased, so the indexes stay valid during the scan.
                // The first match loses its whole old value, including other handlers listed
                // there.
                lines[end] = replaced ? std::string() : entry;  // a duplicate key would be ambiguous
                replaced = true;
            }
        }
        if (!replaced) {
            // With the heading at 0, an entry at 1, a blank at 2 and the next heading at 3, end is
            // 3 and the new entry goes in at 2. The bound keeps it below its own heading.
            std::size_t at = end;
            while (at > group + 1 && trimmed(lines[at - 1]).empty()) --at;  // before the blank lines that end the group
            lines.insert(lines.begin() + static_cast<std::ptrdiff_t>(at), entry);
        }
    }
    std::string out;
    for (const auto& line : lines) out += line + "\n";
    return out;
}

DesktopEntrySchemeRegistrar::DesktopEntrySchemeRegistrar(std::string app_id, std::string product_name,
                                                         fs::path data_home, fs::path config_home)
    : app_id_(std::move(app_id)),
      product_name_(std::move(product_name)),
      data_home_(std::move(data_home)),
      config_home_(std::move(config_home)) {}

DesktopEntrySchemeRegistrar DesktopEntrySchemeRegistrar::for_current_user(std::string app_id, std::string product_name) {
    return {std::move(app_id), std::move(product_name), env_folder("XDG_DATA_HOME", ".local/share"),
            env_folder("XDG_CONFIG_HOME", ".config")};
}

fs::path DesktopEntrySchemeRegistrar::desktop_file() const { return data_home_ / "applications" / (app_id_ + ".desktop"); }

fs::path DesktopEntrySchemeRegistrar::mimeapps_file() const { return config_home_ / "mimeapps.list"; }

Result<void> DesktopEntrySchemeRegistrar::register_scheme(std::string_view scheme, const fs::path& executable) {
    if (!valid_scheme(scheme)) return fail("not a URL scheme: " + std::string(scheme));
    // Works on a copy, so a failed call leaves schemes_ unchanged, though the desktop entry may
    // already have been rewritten by then.
    std::vector<std::string> schemes = schemes_;
    if (std::find(schemes.begin(), schemes.end(), scheme) == schemes.end()) schemes.emplace_back(scheme);

    auto entry = desktop_entry_text(product_name_, executable, schemes);
    if (!entry) return fail(entry.error());
    // The desktop entry goes first, so mimeapps.list is not pointed at an entry that could not be
    // written.
    if (auto written = write_atomically(desktop_file(), *entry); !written) return written;

    std::string current;
    if (std::ifstream in(mimeapps_file(), std::ios::binary); in) {
        std::ostringstream s;
        s << in.rdbuf();
        current = s.str();
    } else if (fs::exists(mimeapps_file())) {
        // Treating an unreadable file as empty would replace it and lose the user's other
        // defaults; only a missing file may start empty.
        return fail("cannot read " + mimeapps_file().string());
    }
    if (auto written = write_atomically(mimeapps_file(), mimeapps_with_defaults(current, schemes, app_id_ + ".desktop"));
        !written)
        return written;
    schemes_ = std::move(schemes);
    return {};
}

}  // namespace vaxel::platform
