// The file-open picker as the page calls it: options read from the call, the
// answer's shape, the picked-files registry, and the dialog kept off the
// calling thread.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <thread>

#include "platform/picked_files.hpp"
#include "plugin_test_support.hpp"
#include "shell/plugin_dialog.hpp"
#include "shell/plugin_dialog_script.hpp"

namespace vaxel {
namespace {

// Records each request under the mutex and returns whatever the test put in answer. The tests set
// answer before a call and read asked and thread after harness.call has returned.
class FakeOpenDialog final : public OpenDialog {
public:
    Result<std::vector<std::string>> open_file_dialog(const OpenDialogOptions& options) override {
        std::lock_guard lock(mutex);
        asked.push_back(options);
        thread = std::this_thread::get_id();
        return answer;
    }
    std::mutex mutex;
    std::vector<OpenDialogOptions> asked;
    std::thread::id thread;
    // Begins as a successful empty list, which the page sees as a cancelled dialog.
    Result<std::vector<std::string>> answer = std::vector<std::string>{};
};

class DialogPlugin : public ::testing::Test {
protected:
    void SetUp() override {
        // A fresh registry per test keeps a path recorded by one test from satisfying contains in
        // another.
        harness.app.platform().picked_files = std::make_shared<platform::PickedFiles>();
        add_dialog_plugin(harness.plugins, dialog);
    }
    std::shared_ptr<FakeOpenDialog> dialog = std::make_shared<FakeOpenDialog>();
    testing::PluginHarness harness;
};

// The brace depth decides the JSON shape: a list made up entirely of pairs that start with a
// string becomes an object, and the extra level after "filters" wraps that object in an array of
// one.
const Json kUploadPicker = {
    {"options",
     {{"multiple", true},
      {"filters", {{{"name", "PDF, Word, Excel, PowerPoint, TXT, CSV"},
                    {"extensions", {"pdf", "docx", "xls", "xlsx", "pptx", "txt", "csv"}}}}}}}};

TEST_F(DialogPlugin, the_page_options_reach_the_dialog_off_the_calling_thread) {
    dialog->answer = std::vector<std::string>{"/home/a/report.pdf"};
    const IpcAnswer answer = harness.call("plugin:dialog|open", kUploadPicker);
    ASSERT_TRUE(answer.ok) << answer.json;
    // Has to be an ASSERT, because the next line takes a reference to element 0.
    ASSERT_EQ(dialog->asked.size(), 1u);
    const OpenDialogOptions& o = dialog->asked[0];
    EXPECT_TRUE(o.multiple);
    ASSERT_EQ(o.filters.size(), 1u);
    EXPECT_EQ(o.filters[0].name, "PDF, Word, Excel, PowerPoint, TXT, CSV");
    EXPECT_EQ(o.filters[0].extensions, (std::vector<std::string>{"pdf", "docx", "xls", "xlsx", "pptx", "txt", "csv"}));
    // Equal ids would mean that the caller is held up for as long as the dialog stays open.
    EXPECT_NE(dialog->thread, std::this_thread::get_id());
}

TEST_F(DialogPlugin, answers_a_list_a_path_or_null_and_records_what_the_page_was_given) {
    const struct {
        const char* name;
        bool multiple;
        std::vector<std::string> picked;
        // The shape follows multiple, not the number picked: one file with multiple set is still
        // an array of one, while a single picker gives the bare string. Cancelling gives null in
        // both modes. The array of one is spelled Json::array because braces around a lone value
        // may copy it instead of wrapping it.
        Json expected;
    } cases[] = {
        {"several, multiple", true, {"/d/a.pdf", "/d/b.csv"}, Json{"/d/a.pdf", "/d/b.csv"}},
        {"one, multiple", true, {"/d/c.txt"}, Json::array({"/d/c.txt"})},
        {"one, single", false, {"/d/e.pdf"}, "/d/e.pdf"},
        {"cancel, multiple", true, {}, nullptr},
        {"cancel, single", false, {}, nullptr},
    };
    for (const auto& c : cases) {
        dialog->answer = c.picked;
        const IpcAnswer answer = harness.call("plugin:dialog|open", {{"options", {{"multiple", c.multiple}}}});
        ASSERT_TRUE(answer.ok) << c.name << ": " << answer.json;
        EXPECT_EQ(Json::parse(answer.json), c.expected) << c.name;
        for (const auto& p : c.picked) EXPECT_TRUE(harness.app.platform().picked_files->contains(p)) << c.name << p;
    }
    // This path shares the directory /d with the picked ones, so picking a file must not admit its
    // neighbours.
    EXPECT_FALSE(harness.app.platform().picked_files->contains("/d/other.pdf"));
}

TEST_F(DialogPlugin, a_dialog_failure_and_malformed_options_are_errors) {
    dialog->answer = fail("no display");
    IpcAnswer answer = harness.call("plugin:dialog|open", kUploadPicker);
    EXPECT_FALSE(answer.ok);
    // The error text travels as a JSON string, so it is parsed before comparing.
    EXPECT_EQ(Json::parse(answer.json), "no display");
    // In turn: a string where a boolean belongs, a string where the filter list belongs, and a
    // number among the extensions.
    for (const Json& args : {Json{{"options", {{"multiple", "yes"}}}}, Json{{"options", {{"filters", "pdf"}}}},
                             Json{{"options", {{"filters", {{{"name", "x"}, {"extensions", {1}}}}}}}}}) {
        answer = harness.call("plugin:dialog|open", args);
        EXPECT_FALSE(answer.ok) << args;
        EXPECT_NE(answer.json.find("invalid args `options` for command `open`"), std::string::npos) << answer.json;
    }
    // The one recorded request is the failed call at the top of this test; the three malformed
    // ones add nothing to it.
    EXPECT_EQ(dialog->asked.size(), 1u) << "a malformed call must not open the dialog";
}

#if VAXEL_TEST_BUILD
// Each request, open or save, uses up one line of the script: an array is several files, a string
// is one file and null is a cancel. Four lines serve the first four requests, and the fifth finds
// none left and cancels.
TEST(ScriptedDialogs, answers_in_order_then_cancels_and_logs_each_request) {
    namespace fs = std::filesystem;
    // The process id keeps test processes that run at the same time from sharing a script or its
    // log.
    const fs::path script = fs::temp_directory_path() / ("vaxel-dialogs-" + std::to_string(::getpid()));
    std::ofstream(script) << R"(["/t/a.pdf","/t/b.txt"])" "\n" R"("/t/only.csv")" "\n" "null\n" R"("/t/saved.docx")" "\n";
    ScriptedDialogs dialogs(script);
    OpenDialogOptions options{.multiple = true, .filters = {{"Docs", {"pdf"}}}};
    EXPECT_EQ(dialogs.open_file_dialog(options).value(), (std::vector<std::string>{"/t/a.pdf", "/t/b.txt"}));
    // A bare string in the script still comes back from the open dialog as a list of one.
    EXPECT_EQ(dialogs.open_file_dialog(options).value(), (std::vector<std::string>{"/t/only.csv"}));
    EXPECT_TRUE(dialogs.open_file_dialog(options).value().empty());
    EXPECT_EQ(dialogs.save_file_dialog("Report.docx"), "/t/saved.docx");
    EXPECT_EQ(dialogs.save_file_dialog("Report.docx"), std::nullopt) << "an empty script cancels";

    std::ifstream log(script.string() + ".log");
    std::string first;
    // The log holds one JSON object per line, so the first line describes the first open request.
    std::getline(log, first);
    EXPECT_EQ(Json::parse(first),
              (Json{{"dialog", "open"}, {"multiple", true}, {"filters", {{{"name", "Docs"}, {"extensions", {"pdf"}}}}}}));
    fs::remove(script);
    fs::remove(script.string() + ".log");
}
#endif

}  // namespace
}  // namespace vaxel
