/*
 * Converts in two passes, the first asking Windows for the length and the second filling a string
 * of that size.
 */
#include "platform/windows/wide_text.hpp"

#include <windows.h>

namespace vaxel::platform::windows {

std::optional<std::wstring> widen(std::string_view utf8) {
    // Windows reports 0 for empty input, which would otherwise look like a failure.
    if (utf8.empty()) return std::wstring();
    const int size = static_cast<int>(utf8.size());
    // The flag makes malformed input fail instead of being replaced. With an explicit length, n
    // counts no closing NUL.
    const int n = MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, utf8.data(), size, nullptr, 0);
    if (n <= 0) return std::nullopt;
    std::wstring out(static_cast<size_t>(n), L'\0');
    MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, utf8.data(), size, out.data(), n);
    return out;
}

std::optional<std::string> narrow(std::wstring_view utf16) {
    if (utf16.empty()) return std::string();
    const int size = static_cast<int>(utf16.size());
    const int n = WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, utf16.data(), size, nullptr, 0, nullptr, nullptr);
    if (n <= 0) return std::nullopt;
    std::string out(static_cast<size_t>(n), '\0');
    WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, utf16.data(), size, out.data(), n, nullptr, nullptr);
    return out;
}

}  // namespace vaxel::platform::windows
