#pragma once
// One call from the page, as the window shell hands it on, and its answer.
#include <functional>
#include <optional>
#include <string>

#include "core/json.hpp"

namespace vaxel {

struct IpcAnswer {
    bool ok = false;
    // ok: the reply as compact JSON text. Not ok: the error as one JSON string.
    std::string json;
};

struct IpcCall {
    std::string name;               // as the page sent it
    std::optional<Json> args;       // none: the call carried raw bytes, not JSON
    bool local_origin = false;      // learnt from the web engine, never from the message
    std::string window_label;       // "main" for the program's window
    std::string webview_label;
    // One-shot and thread-safe: may be called from any thread, exactly once.
    std::function<void(IpcAnswer)> respond;
};

inline IpcAnswer ipc_ok(std::string reply_json) { return {true, std::move(reply_json)}; }
inline IpcAnswer ipc_error(const std::string& text) { return {false, compact(Json(text))}; }

}  // namespace vaxel
