// Saving exports, Markdown and downloads where the user chooses.
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <csignal>
#include <thread>

#include "api/commands.hpp"
#include "api/save_file.hpp"
#include "auth/auth_state.hpp"
#include "save_fixture.hpp"

namespace vaxel {
namespace {

namespace fs = std::filesystem;
using testing::read_file;
using testing::write_file;

// ---- pieces ------------------------------------------------------------------

TEST(SaveFilePieces, base64_is_standard_padded_and_canonical) {
    // Each row pairs a text with the bytes it decodes to, or with nullopt where it must be
    // refused. The trailing-bits rows set bits that carry no data: TQ== is 010011 010000, which
    // gives 01001101 (M) and leaves 0000, while TR== ends in 010001 and leaves 0001, so M would
    // have a second spelling.
    const std::pair<const char*, std::optional<std::string>> cases[] = {
        {"", ""},
        {"TWFu", "Man"},
        {"TWE=", "Ma"},
        {"TQ==", "M"},
        {"+/8=", std::string("\xfb\xff")},
        {"TWE", std::nullopt},      // padding missing
        {"TQ", std::nullopt},       // padding missing
        {"-_8=", std::nullopt},     // URL-safe alphabet
        {"TR==", std::nullopt},     // set trailing bits
        {"TWF=", std::nullopt},     // set trailing bits
        {"TQ==TWFu", std::nullopt}, // padding before the end
        {"T===", std::nullopt},
        {"TW E", std::nullopt},
        {"TWFu\n", std::nullopt},
    };
    for (const auto& [text, expected] : cases) {
        auto decoded = decode_standard_base64(text);
        if (expected) {
            ASSERT_TRUE(decoded) << text << ": " << decoded.error();
            EXPECT_EQ(*decoded, *expected) << text;
        } else {
            EXPECT_FALSE(decoded) << text;
        }
    }
}

TEST(SaveFilePieces, file_url_to_path_cases) {
    // A plain absolute path passes through as it stands. A file URL, its scheme in either case and
    // its host empty or localhost, has its percent escapes decoded, so a%20b becomes "a b".
    // Another host, another scheme and an escaped NUL, which would cut a C path short, are refused
    // with one shared text.
    const std::pair<const char*, std::optional<std::string>> cases[] = {
        {"/home/ada/report.pdf", "/home/ada/report.pdf"},
        {"/home/ada/with space.pdf", "/home/ada/with space.pdf"},
        {"file:///home/ada/report.pdf", "/home/ada/report.pdf"},
        {"file://localhost/home/ada/a%20b.pdf", "/home/ada/a b.pdf"},
        {"file:///tmp/%C3%A9t%C3%A9.docx", "/tmp/\xC3\xA9t\xC3\xA9.docx"},
        {"FILE:///tmp/x", "/tmp/x"},
        {"file://server/share/x.pdf", std::nullopt},
        {"https://example.com/x.pdf", std::nullopt},
        {"file:///tmp/a%00b", std::nullopt},
    };
    for (const auto& [location, expected] : cases) {
        auto path = file_url_to_path(location);
        if (expected) {
            ASSERT_TRUE(path) << location << ": " << path.error();
            EXPECT_EQ(path->string(), *expected) << location;
        } else {
            ASSERT_FALSE(path) << location;
            EXPECT_EQ(path.error(), "URL is not a valid path") << location;
        }
    }
}

TEST(SaveFilePieces, saved_path_text_replaces_bytes_that_are_not_text) {
    // The byte FF can't occur in UTF-8, so it comes back as the three bytes of U+FFFD. The
    // literals are split after the escapes because a hex escape takes in all the hex digits that
    // follow, and the b of b.pdf is one.
    EXPECT_EQ(saved_path_text(fs::path("/tmp/a\xFF" "b.pdf")), "/tmp/a\xEF\xBF\xBD" "b.pdf");
}

TEST(SaveFilePieces, an_unwritable_folder_is_a_system_error) {
    // /proc refuses new files even to root.
    auto written = write_saved_file("/proc/vaxel-test.pdf", "x");
    ASSERT_FALSE(written);
    EXPECT_FALSE(written.error().empty());
    auto missing = write_saved_file("/nonexistent-vaxel-folder/x.pdf", "x");
    ASSERT_FALSE(missing);
    EXPECT_EQ(missing.error(), "No such file or directory");
}

TEST(SaveFilePieces, an_existing_file_survives_a_failed_write) {
    auto dir = testing::fresh_temp_dir("vaxel-save");
    const auto target = dir / "keep.txt";
    write_file(target, "the earlier contents");

    // Files may not grow past 1 KiB for this test: the write fails part-way.
    std::signal(SIGXFSZ, SIG_IGN);
    // With SIGXFSZ ignored, a write past the limit fails with EFBIG instead of ending the process,
    // which is the signal's default action.
    rlimit old{};
    getrlimit(RLIMIT_FSIZE, &old);
    rlimit small = old;
    // The soft limit alone is lowered: the hard limit stays, so an unprivileged process may raise
    // the soft one again afterwards. The 8192 bytes written below cross 1024 part-way.
    small.rlim_cur = 1024;
    setrlimit(RLIMIT_FSIZE, &small);
    auto written = write_saved_file(target, std::string(8192, 'n'));
    // The limit holds for the whole process, so it goes back before the assertions: a failing
    // ASSERT returns at once and would leave later tests with it.
    setrlimit(RLIMIT_FSIZE, &old);

    ASSERT_FALSE(written);
    EXPECT_EQ(written.error(), "File too large");
    EXPECT_EQ(read_file(target), "the earlier contents");
    EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 1) << "no partial file left";

    // A write that succeeds replaces the contents and keeps the file's mode.
    fs::permissions(target, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    ASSERT_TRUE(write_saved_file(target, "new"));
    EXPECT_EQ(read_file(target), "new");
    // The mode is 0640, so a replacement that ended up with a new file's own mode, such as 0644 or
    // 0600, would show here.
    EXPECT_EQ(fs::status(target).permissions(), fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    fs::remove_all(dir);
}

// ---- the commands against the stand-in -----------------------------------------

class SaveCommandsTest : public testing::TransferFixture {
protected:
    SaveCommandsTest() : TransferFixture(transfer_commands()) {}

    // Queues one reply for a POST to the path. Replies queued for the same path are used up in
    // order, which the export test relies on when it scripts two before calling twice.
    void script_export(const std::string& path, const Json& reply, int status = 200) {
        server.script("POST", path, {.status = status, .body = reply.dump()});
    }
};

TEST_F(SaveCommandsTest, each_export_saves_its_file_with_its_request_body) {
    struct Case {
        const char* command;
        const char* path;
        Json args;
        Json body;
        const char* default_name;
    };
    // The args are what the page sends, the body what must go out to the service. projectUuid
    // becomes uuid for project_export but keeps its name for the others; a missing itemIndex is
    // sent as null, whereas 0 stays 0 and isn't taken for missing; and the format "weird" goes
    // through unchanged.
    const Case cases[] = {
        {"project_export", "/v1/projects/export", {{"projectUuid", "p1"}, {"format", "pdf"}},
         {{"uuid", "p1"}, {"format", "pdf"}}, "Research Export"},
        {"project_report_export", "/v1/projects/report/export",
         {{"projectUuid", "p1"}, {"reportUuid", "r1"}, {"format", "docx"}},
         {{"projectUuid", "p1"}, {"reportUuid", "r1"}, {"format", "docx"}, {"itemIndex", nullptr}}, "Document"},
        {"project_report_export", "/v1/projects/report/export",
         {{"projectUuid", "p1"}, {"reportUuid", "r1"}, {"format", "pdf"}, {"itemIndex", 0}},
         {{"projectUuid", "p1"}, {"reportUuid", "r1"}, {"format", "pdf"}, {"itemIndex", 0}}, "Document"},
        {"artifact_export", "/v1/artifacts/export", {{"projectUuid", "p1"}, {"cuid", "a1"}, {"format", "weird"}},
         {{"projectUuid", "p1"}, {"cuid", "a1"}, {"format", "weird"}}, "Document"},
    };
    int n = 0;
    for (const auto& c : cases) {
        server.clear_requests();
        const auto target = dir / ("out" + std::to_string(n++));
        script_export(c.path, {{"base64", "aGVsbG8="}, {"filename", "../..\\Quarterly.pdf"}});
        script_export(c.path, {{"base64", "aGVsbG8="}, {"filename", 7}});
        // Queued in call order: the first call gets a location and saves, the second gets a cancel
        // and answers null, yet its suggested name is still recorded.
        dialog->answer(target.string());
        dialog->answer(std::nullopt);

        auto saved = call(c.command, c.args);
        ASSERT_TRUE(saved.ok) << c.command << ": " << saved.json;
        EXPECT_EQ(value_of(saved), target.string());
        EXPECT_EQ(read_file(target), "hello");
        auto sent = requests_to("POST", c.path);
        ASSERT_EQ(sent.size(), 1u) << c.command;
        EXPECT_EQ(sent[0].json(), c.body) << c.command;
        EXPECT_TRUE(sent[0].header("Authorization").starts_with("Bearer ")) << c.command;

        // A filename that is not text gives the command's default name.
        auto cancelled = call(c.command, c.args);
        ASSERT_TRUE(cancelled.ok) << cancelled.json;
        EXPECT_EQ(cancelled.json, "null");
        auto names = dialog->suggested();
        ASSERT_GE(names.size(), 2u);
        // The dialog keeps the names from all cases so far, two for each, so the last two belong
        // to this one: after the third case there are six, and index 4 is its first call.
        EXPECT_EQ(names[names.size() - 2], "Quarterly.pdf") << "folders are cut from the suggestion";
        EXPECT_EQ(names.back(), c.default_name) << c.command;
    }
}

TEST_F(SaveCommandsTest, the_stand_in_renders_a_whole_project_export) {
    const auto target = dir / "export.pdf";
    dialog->answer("file://" + target.string());
    auto saved = call("project_export", {{"projectUuid", kProject}, {"format", "pdf"}});
    ASSERT_TRUE(saved.ok) << saved.json;
    EXPECT_TRUE(read_file(target).starts_with("%PDF-"));
    EXPECT_TRUE(dialog->suggested().back().ends_with("Research Export.pdf"));
}

TEST_F(SaveCommandsTest, a_cancelled_export_writes_nothing_after_the_request) {
    script_export("/v1/projects/export", {{"base64", "aGVsbG8="}, {"filename", "x.pdf"}});
    dialog->answer(std::nullopt);
    auto answer = call("project_export", {{"projectUuid", "p"}, {"format", "pdf"}});
    ASSERT_TRUE(answer.ok) << answer.json;
    EXPECT_EQ(answer.json, "null");
    // An export asks the service before it opens the dialog, because the reply carries the
    // suggested name. A cancel therefore comes after one request and just discards the bytes.
    EXPECT_EQ(requests_to("POST", "/v1/projects/export").size(), 1u);
    EXPECT_TRUE(fs::is_empty(dir));
}

TEST_F(SaveCommandsTest, export_replies_are_checked_before_the_dialog) {
    const std::string decode = "Could not decode the exported file: ";
    // The decoding rows compare the start of the message, as the decoder's detail follows it. In
    // the third, 9 is 111101 where the canonical 8 is 111100, so the two bits left after the final
    // o are 01 and not zero.
    const std::pair<Json, std::string> cases[] = {
        {Json{{"base64", "aGVsbG8"}}, decode},                 // no padding
        {Json{{"base64", "aGV-bG8_"}}, decode},                // URL-safe characters
        {Json{{"base64", "aGVsbG9="}}, decode},                // set trailing bits
        {Json{{"base64", 12}}, "The server did not return a file"},
        {Json{{"filename", "x.pdf"}}, "The server did not return a file"},
        {Json::array(), "The server did not return a file"},
    };
    for (const auto& [reply, error] : cases) {
        script_export("/v1/artifacts/export", reply);
        auto answer = call("artifact_export", {{"projectUuid", "p"}, {"cuid", "c"}, {"format", "pdf"}});
        ASSERT_FALSE(answer.ok) << reply.dump();
        EXPECT_TRUE(value_of(answer).get<std::string>().starts_with(error)) << reply.dump() << " -> " << answer.json;
    }
    // A 204 carries no file either.
    server.script("POST", "/v1/artifacts/export", {.status = 204, .content_type = "", .body = ""});
    auto empty = call("artifact_export", {{"projectUuid", "p"}, {"cuid", "c"}, {"format", "pdf"}});
    EXPECT_EQ(value_of(empty), "The server did not return a file");
    // The list of suggested names covers the whole test so far, so all seven bad replies must have
    // stopped before the dialog was opened.
    EXPECT_TRUE(dialog->suggested().empty()) << "no dialog for a bad reply";

    // The empty text is an empty file.
    script_export("/v1/artifacts/export", {{"base64", ""}, {"filename", ""}});
    dialog->answer((dir / "empty").string());
    auto saved = call("artifact_export", {{"projectUuid", "p"}, {"cuid", "c"}, {"format", "pdf"}});
    ASSERT_TRUE(saved.ok) << saved.json;
    // An empty filename is still text, so it doesn't fall back to the default name Document,
    // unlike the number in the export test above.
    EXPECT_EQ(dialog->suggested().back(), "") << "an empty filename is still used";
    EXPECT_EQ(fs::file_size(dir / "empty"), 0u);
}

TEST_F(SaveCommandsTest, export_request_failures_pass_through_without_a_dialog) {
    script_export("/v1/projects/export", {{"error", "NOT_FOUND"}}, 404);
    auto answer = call("project_export", {{"projectUuid", "p"}, {"format", "pdf"}});
    ASSERT_FALSE(answer.ok);
    EXPECT_EQ(value_of(answer), R"(/v1/projects/export returned 404 Not Found: {"error":"NOT_FOUND"})");
    EXPECT_TRUE(dialog->suggested().empty());
}

TEST_F(SaveCommandsTest, markdown_is_written_exactly_as_given) {
    // The content mixes CRLF, a bare LF and a multi-byte dash and has no final newline, so newline
    // translation, re-encoding or an added line end would break the comparison.
    const std::string content = "# Title\r\n\nBody without newline \xE2\x80\x94";
    const auto target = dir / "notes.md";
    dialog->answer(target.string());
    auto saved = call("artifact_download_markdown", {{"content", content}, {"fileName", "notes.md"}});
    ASSERT_TRUE(saved.ok) << saved.json;
    EXPECT_EQ(read_file(target), content);
    EXPECT_EQ(dialog->suggested().back(), "notes.md");

    dialog->answer((dir / "empty.md").string());
    ASSERT_TRUE(call("artifact_download_markdown", {{"content", ""}, {"fileName", "e.md"}}).ok);
    EXPECT_EQ(fs::file_size(dir / "empty.md"), 0u);

    EXPECT_TRUE(server.requests().empty()) << "no service request";
}

TEST_F(SaveCommandsTest, save_location_and_write_failures) {
    dialog->answer("https://example.com/x.md");
    auto url = call("artifact_download_markdown", {{"content", "x"}, {"fileName", "x.md"}});
    EXPECT_EQ(value_of(url), "Could not resolve the save location: URL is not a valid path");

    dialog->answer("/nonexistent-vaxel-folder/x.md");
    auto unwritable = call("artifact_download_markdown", {{"content", "x"}, {"fileName", "x.md"}});
    EXPECT_EQ(value_of(unwritable), "Could not write /nonexistent-vaxel-folder/x.md: No such file or directory");

    // An existing file is replaced.
    write_file(dir / "old.md", "old old old");
    dialog->answer((dir / "old.md").string());
    ASSERT_TRUE(call("artifact_download_markdown", {{"content", "new"}, {"fileName", "x.md"}}).ok);
    EXPECT_EQ(read_file(dir / "old.md"), "new");
}

TEST_F(SaveCommandsTest, documents_download_streams_the_stored_file) {
    const auto target = dir / "annual.pdf";
    dialog->answer(target.string());
    auto saved = call("documents_download", {{"projectUuid", kProject}, {"cuid", "doc_halv_ar2023"}, {"fileName", "AR 2023.pdf"}});
    ASSERT_TRUE(saved.ok) << saved.json;
    EXPECT_EQ(value_of(saved), target.string());
    EXPECT_TRUE(read_file(target).starts_with("%PDF-"));
    EXPECT_EQ(dialog->suggested().back(), "AR 2023.pdf");

    auto storage = requests_to("GET", "/storage/");
    // The download takes two steps, a POST for a link and a GET on that link. The link is signed
    // in its own query, so the second request must go out without the bearer token.
    ASSERT_EQ(storage.size(), 1u);
    EXPECT_EQ(storage[0].header("Authorization"), "") << "storage never sees the token";
}

TEST_F(SaveCommandsTest, a_download_that_breaks_off_leaves_the_existing_file_untouched) {
    // A storage server that promises 1000 bytes, sends 10 and hangs up.
    httplib::Server storage;
    storage.Get("/file", [](const httplib::Request&, httplib::Response& res) {
        // The provider is called again with the offset reached: at 0 it sends ten bytes, at 10 it
        // returns false, which makes httplib drop the connection with 990 of the promised bytes
        // outstanding.
        res.set_content_provider(1000, "application/pdf", [](std::size_t offset, std::size_t, httplib::DataSink& sink) {
            if (offset > 0) return false;
            sink.write("%PDF-1.4 x", 10);
            return true;
        });
    });
    const int port = storage.bind_to_any_port("127.0.0.1");
    std::thread serving([&] { storage.listen_after_bind(); });
    while (!storage.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));

    const auto target = dir / "kept.pdf";
    testing::write_file(target.string(), "the user's own file");
    auto saved = download_to_location(*app, "http://127.0.0.1:" + std::to_string(port) + "/file", target.string());
    // Stop and join come before the assertions: a failing ASSERT returns from the test, and
    // destroying a thread that is still joinable ends the process.
    storage.stop();
    serving.join();
    ASSERT_FALSE(saved);
    EXPECT_EQ(read_file(target), "the user's own file");
    EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator{}), 1) << "no partial file is left";
}

TEST_F(SaveCommandsTest, a_cancelled_download_sends_nothing) {
    dialog->answer(std::nullopt);
    auto answer = call("documents_download", {{"projectUuid", kProject}, {"cuid", "doc_halv_ar2023"}, {"fileName", "x"}});
    ASSERT_TRUE(answer.ok);
    EXPECT_EQ(answer.json, "null");
    // Here the dialog comes before the link request, the reverse of the exports, whose suggested
    // name arrives with the reply. A cancel thus leaves the service uncontacted.
    EXPECT_TRUE(server.requests().empty());
}

TEST_F(SaveCommandsTest, download_failures_and_their_texts) {
    const Json args = {{"projectUuid", kProject}, {"cuid", "doc_halv_ar2023"}, {"fileName", "x.pdf"}};
    const auto target = dir / "x.pdf";

    // A refused download creates no file and never shows the signed query.
    server.script("POST", "/v1/documents/url",
                  {.body = Json{{"url", server.base_url() + "/storage/missing?X-Amz-Signature=secret"}}.dump()});
    dialog->answer(target.string());
    auto refused = call("documents_download", args);
    EXPECT_EQ(value_of(refused), "Download failed (403 Forbidden)");
    EXPECT_FALSE(fs::exists(target));

    // An empty url is still a string and fails as a download, while a number or a missing key
    // counts as no link. The last two rows are plain http to a host that isn't loopback, and https
    // to a local port where no server is expected; the text after their prefix isn't compared.
    const std::pair<Json, std::string> replies[] = {
        {Json{{"url", ""}}, "Download failed: "},
        {Json{{"url", 5}}, "The server did not return a download link"},
        {Json{{"link", "x"}}, "The server did not return a download link"},
        {Json{{"url", "http://storage.example/x?X-Amz-Signature=secret"}}, "Download failed: "},
        {Json{{"url", "https://127.0.0.1:1/x?X-Amz-Signature=secret"}}, "Download failed: "},
    };
    for (const auto& [reply, error] : replies) {
        server.script("POST", "/v1/documents/url", {.body = reply.dump()});
        // Even the calls that fail on the link reply use up a location, because the dialog is
        // opened first.
        dialog->answer(target.string());
        auto answer = call("documents_download", args);
        ASSERT_FALSE(answer.ok) << reply.dump();
        const auto text = value_of(answer).get<std::string>();
        EXPECT_TRUE(text.starts_with(error)) << reply.dump() << " -> " << text;
        EXPECT_EQ(text.find("secret"), std::string::npos) << text;
        EXPECT_FALSE(fs::exists(target));
    }

    // The link request's own failure passes through unchanged.
    server.script("POST", "/v1/documents/url", {.status = 404, .body = R"({"error":"NOT_FOUND"})"});
    dialog->answer(target.string());
    EXPECT_EQ(value_of(call("documents_download", args)),
              R"(/v1/documents/url returned 404 Not Found: {"error":"NOT_FOUND"})");
}

// Whether loopback http is allowed is the build's setting; here it is turned
// off by hand in a test build, so this checks the refusal, not the product build.
TEST_F(SaveCommandsTest, storage_links_must_be_https_except_loopback_http_where_allowed) {
    ServiceSettings settings = app->settings();
    settings.allow_loopback_http = false;
    HeadlessApp strict(settings, app->platform(), nullptr);
    {
        auto& slot = app->auth_state().tokens;
        // Each application has its own token slot and mutex, so both are locked for the copy, and
        // the block ends before the download so that neither lock is held while it runs. With
        // tokens in place, the refusal can't come from being signed out.
        std::lock_guard a(slot.mutex);
        std::lock_guard b(strict.auth_state().tokens.mutex);
        strict.auth_state().tokens.value = slot.value;
    }
    const auto target = dir / "y.pdf";
    dialog->answer(target.string());
    Result<std::string> saved = download_to_location(strict, "http://127.0.0.1:9/file?X-Amz-Signature=s", target.string());
    ASSERT_FALSE(saved);
    // The message names the scheme alone and leaves out host and query. It also shows that the
    // address was refused for its scheme and not for a failed connection to port 9.
    EXPECT_EQ(saved.error(), "Download failed: the address handed out is not https (http:)");
    // A false result means the address is allowed, a true one that it is refused. The fixture's
    // settings allow loopback http, so the first passes; the second has a host beyond loopback,
    // and loopback doesn't help the third, as ftp is neither http nor https.
    EXPECT_FALSE(refuse_transfer_address(app->settings(), "http://127.0.0.1:9/x"));
    EXPECT_TRUE(refuse_transfer_address(app->settings(), "http://example.com/x"));
    EXPECT_TRUE(refuse_transfer_address(app->settings(), "ftp://127.0.0.1/x"));
}

}  // namespace
}  // namespace vaxel
