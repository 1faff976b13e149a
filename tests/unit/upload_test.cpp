// Uploading documents: one file at a time, progress events in order, failures
// recorded per file, only files the picker handed to the page.
#include <gtest/gtest.h>

#include "api/commands.hpp"
#include "api/service_command.hpp"
#include "api/upload.hpp"
#include "auth/auth_state.hpp"
#include "platform/clock.hpp"
#include "save_fixture.hpp"

namespace vaxel {
namespace {

namespace fs = std::filesystem;

// Runs the documents_upload command through a fixture and checks it from three sides: the JSON it
// returns, the progress events it emits and the HTTP requests the server receives. A test writes
// files and adds their paths to the picker's set, queues scripted server replies where it needs
// them, and only then uploads. The later tests follow an uploaded document through its processing
// stages by moving the server's clock, and check the two helpers that derive a content type and a
// display name from a path.
struct Phase {
    std::uint32_t index;
    std::string phase;
    bool operator==(const Phase&) const = default;
};

class UploadTest : public testing::TransferFixture {
protected:
    UploadTest() : TransferFixture(transfer_commands()) {}

    // With pick set to false the file exists on disk but stays out of the picker's set, which
    // gives a readable file that must still be refused.
    std::string make_file(const std::string& name, std::string_view bytes, bool pick = true) {
        auto path = (dir / name).string();
        testing::write_file(path, bytes);
        if (pick) picked->add(path);
        return path;
    }

    // The command as a whole must answer ok even when files fail: problems with single files come
    // back in "failures" beside "uploaded", so callers check those two lists.
    Json upload(const std::vector<std::string>& paths) {
        auto answer = call("documents_upload", {{"projectUuid", kProject}, {"paths", paths}});
        EXPECT_TRUE(answer.ok) << answer.json;
        return value_of(answer);
    }

    // Reduces the recorded events to index and phase, so a test can compare the whole sequence in
    // one expectation. An event with another name fails here too. Reading does not use the events
    // up; tests call events() again afterwards.
    std::vector<Phase> phases() {
        std::vector<Phase> out;
        for (const auto& e : events()) {
            EXPECT_EQ(e.name, "document:upload-progress");
            out.push_back({e.payload["index"].get<std::uint32_t>(), e.payload["phase"].get<std::string>()});
        }
        return out;
    }
};

// A failure in the middle must not stop the files after it: the missing file ends with "error" and
// the third still runs through to "done".
TEST_F(UploadTest, three_files_with_the_second_missing) {
    const auto first = make_file("Report.PDF", "%PDF-1.4 first");
    const auto missing = (dir / "gone.csv").string();
    // Picked although it does not exist, so the failure comes from opening the file. Unpicked, it
    // would be refused with the file picker message instead.
    picked->add(missing);
    const auto third = make_file("notes.txt", std::string(200 * 1024, 'n'));

    Json result = upload({first, missing, third});

    EXPECT_EQ(phases(), (std::vector<Phase>{{0, "reading"},
                                            {0, "uploading"},
                                            {0, "finalizing"},
                                            {0, "done"},
                                            {1, "reading"},
                                            {1, "error"},
                                            {2, "reading"},
                                            {2, "uploading"},
                                            {2, "finalizing"},
                                            {2, "done"}}));
    // The total is the number of paths asked for, so it stays 3 on the events of the failed file
    // as well.
    for (const auto& e : events()) EXPECT_EQ(e.payload["total"], 3);

    // Only successes are listed, so notes.txt, third in the request, sits at position 1 here. The
    // size is asserted first because the lines below index into the list.
    ASSERT_EQ(result["uploaded"].size(), 2u);
    EXPECT_EQ(result["uploaded"][0]["name"], "Report.PDF");
    EXPECT_EQ(result["uploaded"][0]["mimeType"], "application/pdf");
    EXPECT_EQ(result["uploaded"][1]["fileSize"], 200 * 1024);
    EXPECT_EQ(result["failures"],
              Json::parse(R"([{"name":"gone.csv","error":"Could not read gone.csv: No such file or directory"}])"));
    // Events 0 to 3 belong to the first file and event 4 is the second file's "reading", which
    // makes event 5 its "error".
    auto error_event = events()[5].payload;
    EXPECT_EQ(error_event["error"], "Could not read gone.csv: No such file or directory");
    EXPECT_EQ(error_event["path"], missing);

    // The requests: upload-url and finalize carry the file's info; the PUT
    // carries the bytes and the type but no token.
    auto targets = requests_to("POST", "/v1/documents/upload-url");
    // Two requests for three paths: the missing file fails while being read, before the server is
    // asked for an upload URL.
    ASSERT_EQ(targets.size(), 2u);
    EXPECT_EQ(targets[0].json(), (Json{{"projectUuid", kProject},
                                       {"file", {{"name", "Report.PDF"}, {"type", "application/pdf"}, {"size", 14}}}}));
    auto puts = requests_to("PUT", "/storage/");
    ASSERT_EQ(puts.size(), 2u);
    EXPECT_EQ(puts[0].body, "%PDF-1.4 first");
    EXPECT_EQ(puts[0].header("content-type"), "application/pdf");
    EXPECT_EQ(puts[0].header("Authorization"), "");
    EXPECT_EQ(puts[1].body.size(), 200u * 1024);
    auto finals = requests_to("POST", "/v1/documents/finalize");
    ASSERT_EQ(finals.size(), 2u);
    EXPECT_EQ(finals[1].json()["file"], (Json{{"name", "notes.txt"}, {"type", "text/plain"}, {"size", 200 * 1024}}));
    EXPECT_TRUE(finals[1].json()["s3Key"].get<std::string>().starts_with("uploads/"));
}

// Compared as text, because comparing parsed JSON objects would not notice a changed member order.
// The error left unset must still appear, as null.
TEST_F(UploadTest, progress_records_keep_their_member_order) {
    UploadProgress progress{.path = "/p/a.pdf", .name = "a.pdf", .phase = "done", .index = 1, .total = 2,
                            .document = Json{{"cuid", "d"}}};
    EXPECT_EQ(compact(upload_progress_record(progress)),
              R"({"path":"/p/a.pdf","name":"a.pdf","phase":"done","index":1,"total":2,"error":null,"document":{"cuid":"d"}})");
}

// Both lists must be present as empty arrays, so the page can read them without checking whether
// they exist.
TEST_F(UploadTest, an_empty_list_emits_nothing) {
    EXPECT_EQ(upload({}), Json::parse(R"({"failures":[],"uploaded":[]})"));
    EXPECT_TRUE(events().empty());
}

// Three refusals with two reasons. The unpicked file fails the picker check; the folder is picked,
// so it passes that check and fails for not being a regular file; the relative path is refused
// with the picker message even though it was added.
TEST_F(UploadTest, only_regular_files_from_the_picker_are_read) {
    const auto not_picked = make_file("secret.txt", "do not send", false);
    fs::create_directory(dir / "folder");
    picked->add((dir / "folder").string());
    const std::string relative = "relative.txt";
    picked->add(relative);

    Json result = upload({not_picked, (dir / "folder").string(), relative});

    EXPECT_TRUE(result["uploaded"].empty());
    EXPECT_EQ(result["failures"], Json::parse(R"([
        {"name":"secret.txt","error":"Could not read secret.txt: only files chosen in the file picker can be uploaded"},
        {"name":"folder","error":"Could not read folder: not a regular file"},
        {"name":"relative.txt","error":"Could not read relative.txt: only files chosen in the file picker can be uploaded"}
    ])"));
    EXPECT_TRUE(requests_to("POST", "/v1/").empty()) << "nothing is sent for refused files";
}

// Scripted replies are used up in the order they are queued, one per upload-url request, so the
// five uploads of the same path meet the five replies in turn. A repeated path is handled anew
// each time and gets its own failure entry.
TEST_F(UploadTest, a_bad_upload_url_reply_fails_that_file_without_a_put) {
    const auto a = make_file("a.pdf", "a");
    const std::string bad = "The server did not return an upload URL";
    // An empty s3Key counts as no usable answer, even with a well-formed URL beside it.
    server.script("POST", "/v1/documents/upload-url", {.body = R"({"uploadUrl":"https://x/y","s3Key":""})"});
    // A number in place of the URL must give the same message as the empty key, not a JSON type
    // error.
    server.script("POST", "/v1/documents/upload-url", {.body = R"({"uploadUrl":5,"s3Key":"k"})"});
    // This is a non-empty string with a key, so it passes the check on the reply's shape and fails
    // only when the address is parsed.
    server.script("POST", "/v1/documents/upload-url", {.body = R"({"uploadUrl":"not a url","s3Key":"k"})"});
    server.script("POST", "/v1/documents/upload-url", {.status = 500, .body = R"({"error":"boom"})"});
    // Signed links must be https (loopback http only in test builds); the signature never reaches a message.
    server.script("POST", "/v1/documents/upload-url",
                  {.body = R"({"uploadUrl":"http://storage.invalid/put?X-Amz-Signature=secret","s3Key":"k"})"});

    Json result = upload({a, a, a, a, a});

    ASSERT_EQ(result["failures"].size(), 5u);
    EXPECT_EQ(result["failures"][0]["error"], bad);
    EXPECT_EQ(result["failures"][1]["error"], bad);
    EXPECT_EQ(result["failures"][2]["error"], "Upload failed: the address handed out is not a valid URL");
    EXPECT_EQ(result["failures"][3]["error"], R"(/v1/documents/upload-url returned 500 Internal Server Error: {"error":"boom"})");
    EXPECT_EQ(result["failures"][4]["error"], "Upload failed: the address handed out is not https (http:)");
    EXPECT_TRUE(requests_to("PUT", "/storage/").empty());
    EXPECT_TRUE(requests_to("POST", "/v1/documents/finalize").empty());
}

// Only one reply is scripted, so the first file gets the refused address and the second falls back
// to the server's ordinary answer. That shows a storage refusal affects just the file it concerns.
TEST_F(UploadTest, a_refused_put_is_reported_and_finalize_is_skipped) {
    const auto a = make_file("deck.pptx", "slides");
    const auto b = make_file("sheet.xlsx", "cells");
    // Storage refuses the first key it hands out.
    server.script("POST", "/v1/documents/upload-url",
                  {.body = Json{{"uploadUrl", server.base_url() + "/storage/refused?X-Amz-Signature=secret"},
                                {"s3Key", "refused"}}
                               .dump()});

    Json result = upload({a, b});

    ASSERT_EQ(result["failures"].size(), 1u);
    // The message carries the storage status but not the address, whose query holds the signature.
    EXPECT_EQ(result["failures"][0], (Json{{"name", "deck.pptx"}, {"error", "S3 rejected the upload (403 Forbidden)"}}));
    ASSERT_EQ(result["uploaded"].size(), 1u);
    EXPECT_EQ(result["uploaded"][0]["name"], "sheet.xlsx");
    EXPECT_EQ(requests_to("POST", "/v1/documents/finalize").size(), 1u);
    EXPECT_EQ((phases()), (std::vector<Phase>{{0, "reading"},
                                              {0, "uploading"},
                                              {0, "error"},
                                              {1, "reading"},
                                              {1, "uploading"},
                                              {1, "finalizing"},
                                              {1, "done"}}));
}

// A successful finalize reply without a document still counts as an upload: the list gets a null
// entry, keeping one entry per uploaded file, and the last event is "done" with a null document.
TEST_F(UploadTest, finalize_without_a_document_gives_null) {
    const auto a = make_file("a.csv", "x,y");
    server.script("POST", "/v1/documents/finalize", {.body = R"({"ok":true})"});
    Json result = upload({a});
    EXPECT_EQ(result["uploaded"], Json::parse("[null]"));
    EXPECT_EQ(events().back().payload["document"], nullptr);
    EXPECT_EQ(events().back().payload["phase"], "done");
}

// The sign-in is missed only after the file has been read, so each file reports "reading" and then
// "error". The first file's failure does not end the run; the second is tried and fails in the
// same way.
TEST_F(UploadTest, a_lapsed_sign_in_fails_each_file_after_reading_it) {
    const auto a = make_file("a.txt", "a");
    const auto b = make_file("b.txt", "b");
    {
        // The lock sits in its own block so the mutex is free again before upload() runs the
        // command, which looks at the same tokens.
        std::lock_guard lock(app->auth_state().tokens.mutex);
        app->auth_state().tokens.value.reset();
    }
    Json result = upload({a, b});
    ASSERT_EQ(result["failures"].size(), 2u);
    EXPECT_EQ(result["failures"][0]["error"], "not signed in");
    EXPECT_EQ(phases(), (std::vector<Phase>{{0, "reading"}, {0, "error"}, {1, "reading"}, {1, "error"}}));
}

// The transfer commands are enough for documents_upload, but the stages test also calls
// documents_list, so it registers the service commands as well.
std::vector<CommandSpec> upload_and_service_commands() {
    std::vector<CommandSpec> rows = transfer_commands();
    for (auto& row : service_commands()) rows.push_back(std::move(row));
    return rows;
}

class UploadStagesTest : public testing::TransferFixture {
protected:
    // The stand-in's own pace (seconds apart), stepped by moving its clock.
    UploadStagesTest() : TransferFixture(upload_and_service_commands(), false) {}
};

// The stand-in's documents are processed by its clock: queued, summarizing
// from 4 s, summarized but not yet indexed from 12 s, indexed from 20 s. The
// clock is moved to the middle of each stage, so a slow machine sees each one.
TEST_F(UploadStagesTest, an_uploaded_document_passes_every_processing_stage) {
    const auto path = (dir / "a.pdf").string();
    testing::write_file(path, "%PDF-1.4");
    picked->add(path);
    Json result = value_of(call("documents_upload", {{"projectUuid", kProject}, {"paths", {path}}}));
    ASSERT_EQ(result["uploaded"].size(), 1u);
    EXPECT_EQ(result["uploaded"][0]["processingStatus"], "queued");
    const std::string cuid = result["uploaded"][0]["cuid"];

    // Fetches the list afresh and names the stage of the uploaded document. "completed" is split
    // by indexedAt: null gives "indexing", a value gives "ready". Other statuses pass through, and
    // a document not in the list gives "missing", which then shows up in the final comparison.
    const auto stage = [&]() -> std::string {
        Json list = value_of(call("documents_list", {{"projectUuid", kProject}}));
        for (const Json& d : list["documents"]) {
            if (d["cuid"] != cuid) continue;
            std::string status = d["processingStatus"].get<std::string>();
            if (status == "completed") return d["indexedAt"].is_null() ? "indexing" : "ready";
            return status;
        }
        return "missing";
    };
    // The first sample is taken near 0 s and the steps of 8 add samples near 8, 16 and 24 s. These
    // fall before 4, between 4 and 12, between 12 and 20, and after 20, one in each stage.
    std::vector<std::string> stages{stage()};
    for (int step = 0; step < 3; ++step) {
        server.state().advance_clock(8);
        stages.push_back(stage());
    }
    EXPECT_EQ(stages, (std::vector<std::string>{"queued", "in_progress", "indexing", "ready"}));
}

// The type follows the text after the last dot, in either case, so "archive.tar.gz" is judged by
// "gz". A name without a dot is taken whole, which is why "pdf" alone gives application/pdf.
// Extensions outside the known set, docx among them, fall back to application/octet-stream.
TEST(UploadNames, content_types_and_names) {
    const std::pair<const char*, const char*> types[] = {
        {"Report.PDF", "application/pdf"},
        {"notes.docx", "application/octet-stream"},
        {"archive.tar.gz", "application/octet-stream"},
        {"pdf", "application/pdf"},
        {"data.CSV", "text/csv"},
        {"a.txt", "text/plain"},
        {"b.xls", "application/vnd.ms-excel"},
        {"b.xlsx", "application/vnd.openxmlformats-officedocument.spreadsheetml.sheet"},
        {"c.ppt", "application/vnd.ms-powerpoint"},
        {"c.pptx", "application/vnd.openxmlformats-officedocument.presentationml.presentation"},
        {"upload", "application/octet-stream"},
        {"trailing.", "application/octet-stream"},
    };
    for (const auto& [name, type] : types) EXPECT_EQ(content_type_for(name), type) << name;

    // A trailing slash is ignored, so "/home/ada/dir/" gives "dir". Paths that leave no usable
    // name ("..", the root, or a name that is not valid UTF-8, such as one with the byte FF) give
    // "upload".
    const std::pair<const char*, const char*> names[] = {
        {"/home/ada/Report.pdf", "Report.pdf"},
        {"/home/ada/dir/", "dir"},
        {"/home/ada/..", "upload"},
        {"/", "upload"},
        {"/home/ada/bad\xFF.pdf", "upload"},
        {"plain.txt", "plain.txt"},
    };
    for (const auto& [path, name] : names) EXPECT_EQ(upload_file_name(path), name) << path;
}

}  // namespace
}  // namespace vaxel
