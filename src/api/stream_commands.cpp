/*
 * Runs three commands that read an event stream from the service and passes the frames on to the
 * page as native events. A handler builds the request body from its arguments and gives it to
 * run_event_stream with a callback; the callback sends each frame to its relay function, and the
 * final outcome becomes the command's reply through answer. Chat and entity frames are renamed
 * through a table, while artifact frames share one event and carry their name inside the data.
 */
#include "api/stream_commands.hpp"

#include <array>
#include <utility>

#include "api/commands.hpp"
#include "api/event_stream_request.hpp"
#include "core/reply.hpp"

namespace vaxel {

namespace {

// Frame name → native event.
constexpr std::array<std::pair<std::string_view, std::string_view>, 3> chat_events{{
    {"retrieval", "project:chat-retrieval"},
    {"delta", "project:chat-delta"},
    {"citation", "project:chat-citation"},
}};

constexpr std::array<std::pair<std::string_view, std::string_view>, 1> resolve_events{{
    {"activity", "entity:resolve-activity"},
}};

// The table's length is a template parameter, so tables of different sizes share this loop. With
// chat_events, "delta" matches the second row and goes out as "project:chat-delta"; a name that
// matches no row runs off the end and emits nothing.
template <std::size_t N>
void relay_by_table(AppHandle& app, const std::array<std::pair<std::string_view, std::string_view>, N>& table,
                    const std::string& event, const Json& data) {
    for (const auto& [frame_name, event_name] : table) {
        if (event == frame_name) {
            app.emit_event(event_name, data);
            return;
        }
    }
}

Json opt_text_or_null(const Args& args, std::string_view key) {
    auto value = args.opt_text(key);
    return value ? Json(*value) : Json(nullptr);
}

Result<std::string> answer(Result<Json> outcome) {
    if (!outcome) return fail(std::move(outcome.error()));
    return reply_json(*outcome);
}

Result<std::string> project_chat(AppHandle& app, const Args& args) {
    Json body = {{"message", args.text("message")}, {"projectUuid", args.text("projectUuid")}};
    return answer(run_event_stream(app, project_chat_stream, std::move(body),
                                   [&app](const std::string& event, Json data) {
                                       relay_chat_event(app, event, std::move(data));
                                   }));
}

Result<std::string> resolve_entity(AppHandle& app, const Args& args) {
    // Every key is always present; an absent argument is written as null.
    Json body = {
        {"answer", opt_text_or_null(args, "answer")},
        {"domain", opt_text_or_null(args, "domain")},
        {"input", args.text("input")},
        {"selectedUuid", opt_text_or_null(args, "selectedUuid")},
        {"state", opt_text_or_null(args, "state")},
    };
    return answer(run_event_stream(app, resolve_entity_stream, std::move(body),
                                   [&app](const std::string& event, Json data) {
                                       relay_resolve_event(app, event, std::move(data));
                                   }));
}

Result<std::string> artifact_generate(AppHandle& app, const Args& args) {
    const std::string& cuid = args.text("cuid");
    Json body = {{"cuid", cuid}, {"projectUuid", args.text("projectUuid")}};
    // The callback borrows app and cuid by reference, so it must not be kept or called after this
    // function returns.
    return answer(run_event_stream(app, artifact_generate_stream, std::move(body),
                                   [&app, &cuid](const std::string& event, Json data) {
                                       relay_artifact_event(app, cuid, event, std::move(data));
                                   }));
}

}  // namespace

void relay_chat_event(AppHandle& app, const std::string& event, Json data) {
    relay_by_table(app, chat_events, event, data);
}

void relay_resolve_event(AppHandle& app, const std::string& event, Json data) {
    relay_by_table(app, resolve_events, event, data);
}

void relay_artifact_event(AppHandle& app, std::string_view artifact_cuid, const std::string& event, Json data) {
    if (data.is_null()) data = Json::object();
    // A list, text, number or boolean cannot carry the two members: skipped.
    if (!data.is_object()) return;
    // Both assignments replace a member of the same name that the service sent. For artifact "c1",
    // a frame "step" with {"event":"x","n":2} goes out as
    // {"artifactCuid":"c1","event":"step","n":2}.
    data["event"] = event;
    data["artifactCuid"] = std::string(artifact_cuid);
    app.emit_event("artifact:progress", data);
}

// The argument names and kinds declared here are the ones the handlers read, so a renamed or
// retyped argument has to change in both places.
std::vector<CommandSpec> stream_commands() {
    return {
        {"project_chat", Mode::Task, {{"projectUuid", ArgKind::Text}, {"message", ArgKind::Text}}, project_chat},
        {"resolve_entity",
         Mode::Task,
         {{"input", ArgKind::Text},
          {"domain", ArgKind::OptText},
          {"answer", ArgKind::OptText},
          {"selectedUuid", ArgKind::OptText},
          {"state", ArgKind::OptText}},
         resolve_entity},
        {"artifact_generate", Mode::Task, {{"projectUuid", ArgKind::Text}, {"cuid", ArgKind::Text}}, artifact_generate},
    };
}

}  // namespace vaxel
