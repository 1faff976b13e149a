// Files in and out: exports and downloads saved where the user chooses, and
// document uploads.
#include <chrono>

#include <fmt/format.h>

#include "api/commands.hpp"
#include "api/request.hpp"
#include "api/save_file.hpp"
#include "api/upload.hpp"
#include "core/reply.hpp"

namespace vaxel {
namespace {

using std::chrono::seconds;

// The outcome has two layers: a failed save passes its error on, a save that ended without a value
// answers null, and otherwise the inner value is the reply.
Result<std::string> answer(const Result<SaveOutcome>& saved) {
    if (!saved) return fail(saved.error());
    return *saved ? reply_json(Json(**saved)) : reply_null();
}

// An export: the service renders the file first, then the user picks where it goes.
struct ExportRow {
    std::string_view name;
    std::string_view path;
    seconds timeout;
    std::string_view default_name;
    std::vector<ArgSpec> args;
    // A plain function pointer: the body builder can capture nothing and takes all it needs from
    // the arguments.
    Json (*body)(const Args&);
};

// The handler keeps its own copy of the row, because the parameter is gone by the time the command
// runs. The copied string views still point at the original text, so the name, path and default
// name must be literals or otherwise outlive the command.
CommandSpec export_command(ExportRow row) {
    return CommandSpec{row.name, Mode::Task, row.args,
                       [row](AppHandle& app, const Args& args) -> Result<std::string> {
                           // The request is made before anything is saved, so a failed export
                           // returns its error without reaching the save step.
                           auto reply = api_post_with_timeout(app, row.path, row.body(args), row.timeout);
                           if (!reply) return fail(reply.error());
                           return answer(save_exported_file(app, *reply, row.default_name));
                       }};
}

// The text to save is already among the arguments, so unlike the exports this handler makes no
// service request of its own.
Result<std::string> artifact_download_markdown(AppHandle& app, const Args& args) {
    return answer(save_with_dialog(app, args.text("fileName"), args.text("content")));
}

// The dialog comes first: a cancel sends nothing at all.
Result<std::string> documents_download(AppHandle& app, const Args& args) {
    auto location = pick_save_location(app, args.text("fileName"));
    // Two separate checks: the first catches a dialog that failed, the second a user who chose no
    // place, which is answered with null and not as an error.
    if (!location) return fail(location.error());
    if (!*location) return reply_null();

    auto link = api_post(app, "/v1/documents/url",
                         Json{{"projectUuid", args.text("projectUuid")}, {"cuid", args.text("cuid")}});
    if (!link) return fail(link.error());
    // The type and the key are tested before the member is indexed. A reply that is no object, one
    // without "url" and one whose "url" is not text all end in the same error below.
    const Json* url = link->is_object() && link->contains("url") ? &(*link)["url"] : nullptr;
    if (!url || !url->is_string()) return fail("The server did not return a download link");

    auto saved = download_to_location(app, url->get<std::string>(), **location);
    if (!saved) return fail(saved.error());
    return reply_json(Json(*saved));
}

// Files that fail do not make the command fail: the reply is a success that lists them under
// "failures", and the page has to look there.
Result<std::string> documents_upload(AppHandle& app, const Args& args) {
    return reply_json(upload_documents(app, args.text("projectUuid"), args.text_list("paths")));
}

}  // namespace

// The three exports differ only in their data and share the handler made by export_command; the
// other three rows bring handlers of their own.
std::vector<CommandSpec> transfer_commands() {
    std::vector<CommandSpec> rows;
    rows.push_back(export_command({"project_export", "/v1/projects/export", seconds(600), "Research Export",
                                   {{"projectUuid", ArgKind::Text}, {"format", ArgKind::Text}},
                                   [](const Args& a) {
                                       // The page's "projectUuid" is sent as "uuid" here, while
                                       // the other two exports keep the name.
                                       return Json{{"uuid", a.text("projectUuid")}, {"format", a.text("format")}};
                                   }}));
    rows.push_back(export_command({"project_report_export", "/v1/projects/report/export", seconds(120), "Document",
                                   {{"projectUuid", ArgKind::Text},
                                    {"reportUuid", ArgKind::Text},
                                    {"format", ArgKind::Text},
                                    {"itemIndex", ArgKind::OptU32}},
                                   [](const Args& a) {
                                       // The test is for presence, not for the value: index 0 is
                                       // sent as 0, and only an absent index becomes null.
                                       auto index = a.opt_u32("itemIndex");
                                       return Json{{"projectUuid", a.text("projectUuid")},
                                                   {"reportUuid", a.text("reportUuid")},
                                                   {"format", a.text("format")},
                                                   {"itemIndex", index ? Json(*index) : Json(nullptr)}};
                                   }}));
    rows.push_back(export_command({"artifact_export", "/v1/artifacts/export", seconds(120), "Document",
                                   {{"projectUuid", ArgKind::Text}, {"cuid", ArgKind::Text}, {"format", ArgKind::Text}},
                                   [](const Args& a) {
                                       return Json{{"projectUuid", a.text("projectUuid")},
                                                   {"cuid", a.text("cuid")},
                                                   {"format", a.text("format")}};
                                   }}));
    rows.push_back({"artifact_download_markdown",
                    Mode::Task,
                    {{"content", ArgKind::Text}, {"fileName", ArgKind::Text}},
                    artifact_download_markdown});
    rows.push_back({"documents_download",
                    Mode::Task,
                    {{"projectUuid", ArgKind::Text}, {"cuid", ArgKind::Text}, {"fileName", ArgKind::Text}},
                    documents_download});
    rows.push_back({"documents_upload",
                    Mode::Task,
                    {{"projectUuid", ArgKind::Text}, {"paths", ArgKind::TextList}},
                    documents_upload});
    return rows;
}

}  // namespace vaxel
