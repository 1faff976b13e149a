#pragma once
// A command row: its name, where it runs, its arguments and its body.
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "core/json.hpp"
#include "core/result.hpp"

namespace vaxel {

class AppHandle;

enum class Mode { Sync, Task };

enum class ArgKind { Text, OptText, U32, OptU32, I64, Json, OptJson, TextList };

struct ArgSpec {
    std::string_view key;
    ArgKind kind;
};

// Decoded arguments of one call, looked up by key. Optional kinds that were
// missing or null are absent; the dispatcher guarantees required ones exist.
class Args {
public:
    using Value = std::variant<std::monostate, std::string, std::uint32_t, std::int64_t, vaxel::Json,
                               std::vector<std::string>>;

    void set(std::string_view key, Value value) { values_.insert_or_assign(std::string(key), std::move(value)); }

    const std::string& text(std::string_view key) const { return std::get<std::string>(at(key)); }
    std::optional<std::string> opt_text(std::string_view key) const { return opt<std::string>(key); }
    std::uint32_t u32(std::string_view key) const { return std::get<std::uint32_t>(at(key)); }
    std::optional<std::uint32_t> opt_u32(std::string_view key) const { return opt<std::uint32_t>(key); }
    std::int64_t i64(std::string_view key) const { return std::get<std::int64_t>(at(key)); }
    const vaxel::Json& json(std::string_view key) const { return std::get<vaxel::Json>(at(key)); }
    std::optional<vaxel::Json> opt_json(std::string_view key) const { return opt<vaxel::Json>(key); }
    const std::vector<std::string>& text_list(std::string_view key) const {
        return std::get<std::vector<std::string>>(at(key));
    }
    bool has(std::string_view key) const {
        auto it = values_.find(key);
        return it != values_.end() && !std::holds_alternative<std::monostate>(it->second);
    }

private:
    const Value& at(std::string_view key) const {
        static const Value none;
        auto it = values_.find(key);
        return it == values_.end() ? none : it->second;
    }
    template <class T>
    std::optional<T> opt(std::string_view key) const {
        if (const T* v = std::get_if<T>(&at(key))) return *v;
        return std::nullopt;
    }
    std::map<std::string, Value, std::less<>> values_;
};

// A command's success is its reply as compact JSON text (see reply.hpp).
using CommandBody = std::function<Result<std::string>(AppHandle&, const Args&)>;

struct CommandSpec {
    std::string_view name;
    Mode mode;
    std::vector<ArgSpec> args;
    CommandBody body;
};

}  // namespace vaxel
