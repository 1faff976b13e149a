// The JSON reader: simdjson for speed and its depth limit, with nlohmann's own
// parser, under the same limit, for the numbers simdjson refuses (integers past
// 64 bits, which nlohmann keeps as floating point).
#include <simdjson.h>

#include "core/json_read.hpp"

namespace vaxel {
namespace {

// A text may begin with one UTF-8 byte order mark, which is no part of its value.
std::string_view without_byte_order_mark(std::string_view text) {
    constexpr std::string_view mark = "\xEF\xBB\xBF";
    if (text.starts_with(mark)) text.remove_prefix(mark.size());
    return text;
}

// Buffers kept between parses by each thread, released after a large text.
constexpr std::size_t kept_capacity = 1 << 20;
// simdjson counts the document itself as one level.
constexpr std::size_t simdjson_depth = max_json_depth + 1;

// `levels` counts the containers around `element`. simdjson's own limit lets an
// empty array or object one level further down, so the limit is kept here too.
Json to_json(simdjson::dom::element element, std::size_t levels, bool& too_deep) {
    using Type = simdjson::dom::element_type;
    const bool container = element.type() == Type::ARRAY || element.type() == Type::OBJECT;
    if (container && levels == max_json_depth) {
        too_deep = true;
        return nullptr;
    }
    switch (element.type()) {
    case Type::ARRAY: {
        Json array = Json::array();
        auto& items = array.get_ref<Json::array_t&>();
        const simdjson::dom::array source = element.get_array().value_unsafe();
        items.reserve(source.size());
        for (simdjson::dom::element item : source) items.push_back(to_json(item, levels + 1, too_deep));
        return array;
    }
    case Type::OBJECT: {
        Json object = Json::object();
        auto& members = object.get_ref<Json::object_t&>();
        // A repeated key keeps its last value, as nlohmann's parser does.
        const simdjson::dom::object source = element.get_object().value_unsafe();
        for (auto field : source) members.insert_or_assign(std::string(field.key), to_json(field.value, levels + 1, too_deep));
        return object;
    }
    case Type::STRING: return std::string(element.get_string().value_unsafe());
    case Type::INT64: return element.get_int64().value_unsafe();
    case Type::UINT64: return element.get_uint64().value_unsafe();
    case Type::DOUBLE: return element.get_double().value_unsafe();
    case Type::BOOL: return element.get_bool().value_unsafe();
    case Type::NULL_VALUE: break;
    }
    return nullptr;
}

// nlohmann's tree builder, refusing a container that opens past the limit.
class DepthLimitedSax : public nlohmann::detail::json_sax_dom_parser<Json> {
public:
    explicit DepthLimitedSax(Json& result) : json_sax_dom_parser(result, /*allow_exceptions=*/false) {}
    bool start_object(std::size_t n) { return ++depth_ <= max_json_depth && json_sax_dom_parser::start_object(n); }
    bool start_array(std::size_t n) { return ++depth_ <= max_json_depth && json_sax_dom_parser::start_array(n); }
    bool end_object() { return --depth_, json_sax_dom_parser::end_object(); }
    bool end_array() { return --depth_, json_sax_dom_parser::end_array(); }

private:
    std::size_t depth_ = 0;
};

std::optional<Json> parse_with_nlohmann(std::string_view text) {
    Json result;
    DepthLimitedSax sax(result);
    if (!Json::sax_parse(text, &sax, nlohmann::detail::input_format_t::json, /*strict=*/true,
                         /*ignore_comments=*/false) ||
        sax.is_errored())
        return std::nullopt;
    return result;
}

// Small buffers with the nesting limit; a parse grows them as needed and keeps the limit.
void reset(simdjson::dom::parser& parser) {
    // Out of memory here, the parser has no limit set: parse_json tries again, then reads nothing.
    [[maybe_unused]] const auto error = parser.allocate(simdjson::dom::MINIMAL_DOCUMENT_CAPACITY, simdjson_depth);
}

simdjson::dom::parser& thread_parser() {
    thread_local simdjson::dom::parser parser = [] {
        simdjson::dom::parser p;
        reset(p);
        return p;
    }();
    return parser;
}

}  // namespace

JsonRead read_json_document(std::string_view text, const std::function<bool(const simdjson::dom::element&)>& use) {
    text = without_byte_order_mark(text);
    simdjson::dom::parser& parser = thread_parser();
    if (parser.max_depth() != simdjson_depth) reset(parser);
    if (parser.max_depth() != simdjson_depth) return JsonRead::Malformed;
    simdjson::dom::element root;
    const simdjson::error_code error = parser.parse(text.data(), text.size(), /*realloc_if_needed=*/true).get(root);
    JsonRead read = error == simdjson::NUMBER_ERROR ? JsonRead::LargeNumber : JsonRead::Malformed;
    if (!error && use(root)) read = JsonRead::Read;
    if (parser.capacity() > kept_capacity) {
        parser = simdjson::dom::parser();  // its document's buffers go too
        reset(parser);
    }
    return read;
}

std::optional<Json> parse_json(std::string_view text) {
    std::optional<Json> value;
    const JsonRead read = read_json_document(text, [&](const simdjson::dom::element& root) {
        bool too_deep = false;
        value = to_json(root, 0, too_deep);
        return !too_deep;
    });
    if (read == JsonRead::Read) return value;
    if (read == JsonRead::LargeNumber) return parse_with_nlohmann(without_byte_order_mark(text));
    return std::nullopt;
}

bool valid_utf8(std::string_view text) { return simdjson::validate_utf8(text.data(), text.size()); }

}  // namespace vaxel
