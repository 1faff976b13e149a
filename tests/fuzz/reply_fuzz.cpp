// Fuzzes the road of a plain service command's answer: arbitrary bytes through
// the JSON reader and, when accepted, the reply writer. Besides the sanitizers
// it checks that the reply is the library's own compact text and reads back as
// the same value, that the reply written straight from the text is the same,
// and that nothing accepted nests past the reader's limit.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "api/service_reply.hpp"
#include "core/json_read.hpp"
#include "json_depth.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    std::optional<vaxel::Json> value = vaxel::parse_json(text);
    // The reply written straight from the text is the tree's reply, refused alike.
    const std::optional<std::string> rewritten = vaxel::rewrite_reply(text);
    if (rewritten.has_value() != value.has_value()) std::abort();
    if (!value) return 0;
    if (*rewritten != vaxel::write_reply(*value)) std::abort();
    if (json_depth(*value) > vaxel::max_json_depth) std::abort();
    const std::string reply = vaxel::write_reply(*value);
    if (reply != vaxel::compact(*value)) std::abort();
    if (vaxel::parse_json(reply) != value) std::abort();
    return 0;
}
