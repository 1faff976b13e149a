#pragma once
// The streamed commands: each reads the service's event stream with its own
// parameters and passes intermediate frames to the page as native events.
#include <chrono>
#include <string>
#include <string_view>

#include "api/event_stream.hpp"
#include "core/app_handle.hpp"
#include "core/json.hpp"

namespace vaxel {

inline constexpr EventStreamParams project_chat_stream{
    .path = "/v1/projects/chat",
    .timeout = std::chrono::seconds(300),
    .data_rule = DataRule::DropOneSpace,
    .status_error = StatusErrorForm::MessageOrStatus,
    .error_default = "The chat request failed",
    .end_text = "the answer ended without a result",
};

inline constexpr EventStreamParams resolve_entity_stream{
    .path = "/v1/entities/resolve",
    .timeout = std::chrono::seconds(300),
    .data_rule = DataRule::Trim,
    .status_error = StatusErrorForm::StatusAndBody,
    .error_default = std::nullopt,
    .end_text = "the lookup ended without a result",
};

inline constexpr EventStreamParams artifact_generate_stream{
    .path = "/v1/artifacts/generate",
    .timeout = std::chrono::seconds(1800),
    .data_rule = DataRule::DropOneSpace,
    .status_error = StatusErrorForm::MessageOrStatus,
    .error_default = "The document could not be written",
    .end_text = "The document ended without a result",
};

// "retrieval", "delta" and "citation" become "project:chat-…" events with the
// frame's data; every other name is ignored.
void relay_chat_event(AppHandle& app, const std::string& event, Json data);

// "activity" becomes "entity:resolve-activity"; every other name is ignored.
void relay_resolve_event(AppHandle& app, const std::string& event, Json data);

// Every frame becomes "artifact:progress": its data object with "event" and
// "artifactCuid" set (null counts as an empty object; other non-objects are skipped).
void relay_artifact_event(AppHandle& app, std::string_view artifact_cuid, const std::string& event, Json data);

}  // namespace vaxel
