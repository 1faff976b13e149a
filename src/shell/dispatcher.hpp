#pragma once
// Finds a command of its table by name, decodes its arguments and runs it:
// synchronous rows on the calling thread, task rows on the worker pool. Every
// matched call is answered exactly once.
#include <array>
#include <cstddef>
#include <span>
#include <string_view>
#include <vector>

#include "core/app_handle.hpp"
#include "core/command.hpp"
#include "shell/ipc.hpp"

namespace vaxel {

class Dispatcher {
public:
    // Command names are 6 to 32 bytes; anything else is unknown without a compare.
    static constexpr std::size_t kMinNameLength = 6;
    static constexpr std::size_t kMaxNameLength = 32;

    // The rows must outlive the dispatcher and every task it starts.
    explicit Dispatcher(std::span<const CommandSpec> table);

    // The row with exactly this name, or null. A length test, then byte
    // compares against the names of that length; allocates nothing.
    const CommandSpec* find(std::string_view name) const noexcept;

    // True: the call matched and now belongs to the dispatcher, which answers it
    // (before returning for a synchronous row, later for a task row). False: no
    // such command; the call is left untouched and unanswered for the caller.
    bool dispatch(AppHandle& app, IpcCall&& call) const;

private:
    std::array<std::vector<const CommandSpec*>, kMaxNameLength + 1> by_length_{};
};

}  // namespace vaxel
