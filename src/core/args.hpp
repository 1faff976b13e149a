#pragma once
// Decoding a call's JSON arguments by a command's argument list, with the
// error texts the page sees.
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "core/command.hpp"
#include "core/json.hpp"
#include "core/result.hpp"

namespace vaxel {

// "invalid args `{key}` for command `{command}`: {reason}"
std::string invoke_error_text(std::string_view key, std::string_view command, std::string_view reason);

// Reasons, before the wrapper above is put around them.
std::string missing_key_reason(std::string_view command, std::string_view key);
std::string bytes_payload_reason(std::string_view command, std::string_view key);

// One argument: the value under `key` in `args` (which may be any JSON value;
// a non-object has no keys). Fails with the reason only, not yet wrapped.
Result<Args::Value> decode_arg(std::string_view command, std::string_view key, ArgKind kind, const Json& args);

// Every argument of a row, in table order; the first failure ends decoding and
// is returned wrapped. `args` is none when the call carried raw bytes.
Result<Args> decode_args(std::string_view command, std::span<const ArgSpec> specs, const std::optional<Json>& args);

}  // namespace vaxel
