/*
 * Turns table descriptions of service commands into runnable command rows, so that a command needs
 * a description instead of code of its own. When a row runs, build_service_request reads the
 * arguments by their declared kinds, lets each field's source decide on a value, a default or
 * omission, and places the results in the query or the JSON body. The injected sender then
 * performs the request, and its reply is passed on or replaced by null. The sender is shared by
 * all rows, and the helpers for blank text decide when a NonBlank field is left out.
 */
#include "api/service_command.hpp"

#include <algorithm>
#include <memory>
#include <optional>
#include <utility>

#include "core/reply.hpp"

namespace vaxel {
namespace {

const ArgSpec* find_arg(const ServiceCommand& command, std::string_view key) {
    auto it = std::ranges::find(command.args, key, &ArgSpec::key);
    return it == command.args.end() ? nullptr : &*it;
}

// The argument as a JSON value; none when it was not given.
std::optional<Json> arg_value(const ServiceCommand& command, const Args& args, std::string_view key) {
    // The declared kind selects which accessor of args is used; a key the command does not declare
    // counts as not given.
    const ArgSpec* spec = find_arg(command, key);
    if (spec == nullptr) return std::nullopt;
    switch (spec->kind) {
        case ArgKind::Text:
        case ArgKind::OptText:
            if (auto text = args.opt_text(key)) return Json(std::move(*text));
            return std::nullopt;
        case ArgKind::U32:
        case ArgKind::OptU32:
            if (auto n = args.opt_u32(key)) return Json(*n);
            return std::nullopt;
        case ArgKind::I64:
            if (args.has(key)) return Json(args.i64(key));
            return std::nullopt;
        case ArgKind::Json:
        case ArgKind::OptJson:
            // A required JSON value may be null and is still given.
            return args.opt_json(key);
        case ArgKind::TextList:
            if (args.has(key)) return Json(args.text_list(key));
            return std::nullopt;
    }
    return std::nullopt;
}

std::uint32_t clamp_page_limit(std::optional<Json> given, const ServiceField& field) {
    std::uint32_t limit = given ? given->get<std::uint32_t>() : field.value.get<std::uint32_t>();
    // With a maximum of 100, a given 0 becomes 1 and 500 becomes 100; without an argument the
    // field's own value is the starting point and is clamped too. The maximum must be at least 1,
    // since std::clamp is undefined when the bounds cross.
    return std::clamp<std::uint32_t>(limit, 1, field.max);
}

// The value a field puts into the request, or none when its key is left out.
std::optional<Json> field_value(const ServiceCommand& command, const Args& args, const ServiceField& field) {
    switch (field.source) {
        case FieldSource::Arg:
        case FieldSource::ArgIfGiven: return arg_value(command, args, field.arg);
        // Unlike a plain Arg, the key stays in the request with an explicit null when the argument
        // is missing.
        case FieldSource::ArgOrNull: return arg_value(command, args, field.arg).value_or(Json(nullptr));
        case FieldSource::ArgOr: return arg_value(command, args, field.arg).value_or(field.value);
        case FieldSource::PageLimit: return Json(clamp_page_limit(arg_value(command, args, field.arg), field));
        case FieldSource::Constant: return field.value;
        case FieldSource::NonBlank: {
            auto text = arg_value(command, args, field.arg);
            // Text that passes is sent as given, with its surrounding spaces; blankness only
            // decides whether the key appears.
            if (!text || !text->is_string() || is_blank_text(text->get_ref<const std::string&>())) return std::nullopt;
            return text;
        }
    }
    return std::nullopt;
}

// Query values are texts; numbers travel as their decimal digits.
std::string query_text(const Json& value) {
    // A string is taken without the quotes that compact would write around it.
    return value.is_string() ? value.get<std::string>() : compact(value);
}

// Decodes one code point of valid UTF-8; none for a malformed sequence.
std::optional<char32_t> next_code_point(std::string_view text, std::size_t& i) {
    const auto lead = static_cast<unsigned char>(text[i]);
    // The lead byte's high bits give the length: 0xxxxxxx is 1, 110xxxxx is 2, 1110xxxx is 3,
    // 11110xxx is 4. A continuation byte in lead position gives 0 and is refused.
    std::size_t length = lead < 0x80 ? 1 : (lead >> 5) == 0x6 ? 2 : (lead >> 4) == 0xE ? 3 : (lead >> 3) == 0x1E ? 4 : 0;
    if (length == 0 || i + length > text.size()) return std::nullopt;
    // The mask keeps the payload bits of the lead: 0x1F for length 2, 0x0F for 3, 0x07 for 4. For
    // E3 80 80 the lead leaves 3, and two shifts by 6 make 0x3000, the ideographic space.
    char32_t cp = length == 1 ? lead : lead & (0x7F >> length);
    for (std::size_t k = 1; k < length; ++k) {
        const auto next = static_cast<unsigned char>(text[i + k]);
        if ((next & 0xC0) != 0x80) return std::nullopt;
        cp = (cp << 6) | (next & 0x3F);
    }
    // Moved only on success, so a caller that wants to continue after a malformed sequence has to
    // advance i itself or it would loop forever.
    i += length;
    return cp;
}

// The Unicode White_Space property.
bool is_white_space(char32_t cp) {
    return (cp >= 0x09 && cp <= 0x0D) || cp == 0x20 || cp == 0x85 || cp == 0xA0 || cp == 0x1680 ||
           (cp >= 0x2000 && cp <= 0x200A) || cp == 0x2028 || cp == 0x2029 || cp == 0x202F || cp == 0x205F ||
           cp == 0x3000;
}

}  // namespace

// Empty text is blank. A malformed sequence counts as content, so such text is not dropped as if
// it were empty.
bool is_blank_text(std::string_view text) {
    std::size_t i = 0;
    while (i < text.size()) {
        auto cp = next_code_point(text, i);
        if (!cp || !is_white_space(*cp)) return false;
    }
    return true;
}

ServiceRequest build_service_request(const ServiceCommand& command, const Args& args) {
    ServiceRequest request;
    request.method = command.method;
    request.path = std::string(command.path);
    request.timeout = command.timeout;

    if (command.method == ServiceMethod::Get) {
        for (const ServiceField& field : command.fields) {
            if (auto value = field_value(command, args, field))
                request.query.emplace_back(std::string(field.key), query_text(*value));
        }
        return request;
    }

    // A whole-body argument replaces the field list entirely: command.fields is not read, and a
    // missing argument sends null.
    if (!command.whole_body.empty()) {
        request.body = arg_value(command, args, command.whole_body).value_or(Json(nullptr));
        return request;
    }
    // Starting from an object makes a POST whose fields are all left out send {} and not null.
    request.body = Json::object();
    for (const ServiceField& field : command.fields) {
        if (auto value = field_value(command, args, field)) request.body[std::string(field.key)] = std::move(*value);
    }
    return request;
}

Result<std::string> run_service_command(AppHandle& app, const ServiceCommand& command, const Args& args,
                                        const ServiceSender& send) {
    auto reply = send(app, build_service_request(command, args));
    if (!reply) return fail(std::move(reply.error()));
    // Tested after the error check, so a command that drops its reply still reports a failed
    // request.
    if (command.reply == ServiceReply::Dropped) return reply_null();
    return std::move(*reply);
}

std::vector<CommandSpec> service_command_rows(ServiceSender send) {
    // Each row's handler holds a share of the one sender, which keeps it alive after this function
    // returns and for as long as any handler exists.
    auto shared = std::make_shared<const ServiceSender>(std::move(send));
    std::vector<CommandSpec> rows;
    for (const ServiceCommand& command : service_command_descriptions()) {
        // The descriptions are static, so the row may keep a reference.
        rows.push_back(CommandSpec{command.name, Mode::Task, command.args,
                                   [&command, shared](AppHandle& app, const Args& args) {
                                       return run_service_command(app, command, args, *shared);
                                   }});
    }
    return rows;
}

}  // namespace vaxel
