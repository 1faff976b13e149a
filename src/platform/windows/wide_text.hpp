#pragma once
// UTF-8 <-> UTF-16 conversions for the Windows platform layer.
#include <optional>
#include <string>
#include <string_view>

namespace vaxel::platform::windows {

// None when the text is not valid UTF-8.
std::optional<std::wstring> widen(std::string_view utf8);
// None when the text holds an unpaired surrogate.
std::optional<std::string> narrow(std::wstring_view utf16);

}  // namespace vaxel::platform::windows
