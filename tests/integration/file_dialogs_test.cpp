// The GTK file dialogs on a real display: a worker asks and waits while the
// main loop keeps running the dialog; the page's filter and multiple choice
// reach the chooser; the save dialog proposes a bare file name.
#include <gtest/gtest.h>
#include <gtk/gtk.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <future>
#include <thread>

#include "shell/gtk/file_dialogs.hpp"

namespace vaxel::gtk {
namespace {

namespace fs = std::filesystem;

// The result is borrowed and good only while the dialog lives; null when none is visible. Freeing
// the list leaves the windows themselves alone.
GtkFileChooser* shown_chooser() {
    GList* windows = gtk_window_list_toplevels();
    GtkFileChooser* found = nullptr;
    for (GList* w = windows; w; w = w->next)
        if (GTK_IS_FILE_CHOOSER_DIALOG(w->data) && gtk_widget_get_visible(GTK_WIDGET(w->data)))
            found = GTK_FILE_CHOOSER(w->data);
    g_list_free(windows);
    return found;
}

// Runs the main loop until `done` holds or five seconds pass; counts the turns.
template <class Done>
bool spin_until(Done done, int* turns = nullptr) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        // Does not block: a blocking turn with no event due could sleep past the deadline. It
        // returns true only when something was dispatched, so idle passes are not counted as
        // turns.
        if (g_main_context_iteration(nullptr, FALSE)) {
            if (turns) ++*turns;
        } else {
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    }
    return true;
}

class GtkDialogs : public ::testing::Test {
protected:
    static void SetUpTestSuite() { ASSERT_TRUE(gtk_init_check(nullptr, nullptr)) << "no display"; }
    void SetUp() override {
        // mkdtemp writes the chosen name over the X's, so it needs a string it may change.
        std::string templ = (fs::temp_directory_path() / "vaxel-dialogs-XXXXXX").string();
        dir = mkdtemp(templ.data());
        // Each stream closes at the end of its statement, so the files are complete before a
        // dialog lists them.
        for (const char* name : {"q3.pdf", "Figures.XLSX", "notes.md"}) std::ofstream(dir / name) << name;
    }
    void TearDown() override { fs::remove_all(dir); }
    fs::path dir;
    GtkFileDialogs dialogs;
};

TEST_F(GtkDialogs, the_open_picker_runs_on_the_main_loop_while_the_caller_waits) {
    OpenDialogOptions options{.multiple = true,
                              .filters = {{"PDF, Word, Excel, PowerPoint, TXT, CSV", {"pdf", "docx", "xlsx"}}},
                              .default_path = dir.string()};
    // The call blocks until the dialog is answered, so it needs a thread of its own; a deferred
    // call would start only at get() and no dialog would ever show.
    auto answer = std::async(std::launch::async, [&] { return dialogs.open_file_dialog(options); });

    int turns = 0;
    GtkFileChooser* chooser = nullptr;
    ASSERT_TRUE(spin_until([&] { return (chooser = shown_chooser()) != nullptr; }, &turns));
    EXPECT_EQ(gtk_file_chooser_get_action(chooser), GTK_FILE_CHOOSER_ACTION_OPEN);
    EXPECT_TRUE(gtk_file_chooser_get_select_multiple(chooser));
    // The caller frees the list but not the filters, which stay the chooser's.
    GSList* filters = gtk_file_chooser_list_filters(chooser);
    ASSERT_EQ(g_slist_length(filters), 1u);
    EXPECT_STREQ(gtk_file_filter_get_name(GTK_FILE_FILTER(filters->data)), "PDF, Word, Excel, PowerPoint, TXT, CSV");
    // Extensions match in any letter case, and only the listed ones.
    auto admits = [&](const char* name) {
        const std::string path = (dir / name).string();
        GtkFileFilterInfo info{};
        // Names the fields that are filled in for matching: a rule that needs another one, such as
        // the MIME type, is passed over.
        info.contains = GTK_FILE_FILTER_DISPLAY_NAME;
        info.display_name = name;
        info.filename = path.c_str();
        return gtk_file_filter_filter(GTK_FILE_FILTER(filters->data), &info) != FALSE;
    };
    EXPECT_TRUE(admits("q3.pdf"));
    EXPECT_TRUE(admits("Figures.XLSX"));
    EXPECT_FALSE(admits("notes.md"));
    g_slist_free(filters);

    // The caller is still waiting; the loop keeps turning meanwhile.
    EXPECT_EQ(answer.wait_for(std::chrono::milliseconds(0)), std::future_status::timeout);
    const int before = turns;
    gtk_file_chooser_select_filename(chooser, (dir / "Figures.XLSX").c_str());
    // The chooser reads its folder asynchronously, so the selection may show only after further
    // turns. These file names are copies, unlike the filters above, and are freed with the list.
    const bool selected = spin_until([&] {
        GSList* files = gtk_file_chooser_get_filenames(chooser);
        const guint n = g_slist_length(files);
        g_slist_free_full(files, g_free);
        return n == 1;
    }, &turns);
    // A future from std::async waits for its thread when destroyed, so leaving the test with the
    // dialog still open would hang; cancelling first releases the worker.
    if (!selected) gtk_dialog_response(GTK_DIALOG(chooser), GTK_RESPONSE_CANCEL);
    ASSERT_TRUE(selected);
    EXPECT_GT(turns, before);
    gtk_dialog_response(GTK_DIALOG(chooser), GTK_RESPONSE_ACCEPT);
    // Polled with a zero wait, since blocking here would stop the main loop the dialog runs on.
    ASSERT_TRUE(spin_until([&] { return answer.wait_for(std::chrono::milliseconds(0)) == std::future_status::ready; }));
    auto picked = answer.get();
    ASSERT_TRUE(picked.has_value()) << picked.error();
    EXPECT_EQ(*picked, (std::vector<std::string>{(dir / "Figures.XLSX").string()}));
}

TEST_F(GtkDialogs, cancelling_answers_nothing_and_the_save_dialog_proposes_a_bare_name) {
    auto opened = std::async(std::launch::async, [&] { return dialogs.open_file_dialog({}); });
    GtkFileChooser* chooser = nullptr;
    ASSERT_TRUE(spin_until([&] { return (chooser = shown_chooser()) != nullptr; }));
    gtk_dialog_response(GTK_DIALOG(chooser), GTK_RESPONSE_CANCEL);
    ASSERT_TRUE(spin_until([&] { return opened.wait_for(std::chrono::milliseconds(0)) == std::future_status::ready; }));
    auto none = opened.get();
    // Cancelling is a success with an empty list, not an error.
    ASSERT_TRUE(none.has_value());
    EXPECT_TRUE(none->empty());

    // The folders in this path must not reach the dialog: only the last part, Report Q3.docx, is
    // to be proposed.
    auto saved = std::async(std::launch::async, [&] { return dialogs.save_file_dialog("../../etc/Report Q3.docx"); });
    ASSERT_TRUE(spin_until([&] { return (chooser = shown_chooser()) != nullptr && chooser != nullptr; }));
    EXPECT_EQ(gtk_file_chooser_get_action(chooser), GTK_FILE_CHOOSER_ACTION_SAVE);
    char* proposed = gtk_file_chooser_get_current_name(chooser);
    EXPECT_STREQ(proposed, "Report Q3.docx");
    g_free(proposed);
    gtk_file_chooser_set_current_folder(chooser, dir.c_str());
    // Changing the folder also finishes later, and the getter may give null until then; accepting
    // too early could answer with a path in another folder.
    ASSERT_TRUE(spin_until([&] {
        char* folder = gtk_file_chooser_get_current_folder(chooser);
        const bool there = folder && dir == folder;
        g_free(folder);
        return there;
    }));
    gtk_dialog_response(GTK_DIALOG(chooser), GTK_RESPONSE_ACCEPT);
    ASSERT_TRUE(spin_until([&] { return saved.wait_for(std::chrono::milliseconds(0)) == std::future_status::ready; }));
    EXPECT_EQ(saved.get(), (dir / "Report Q3.docx").string());
}

// Glob patterns tell letter case apart, so each letter becomes a set of both forms, while a digit
// has none and stays as it is.
TEST(GtkDialogNames, extension_patterns_match_any_letter_case) {
    EXPECT_EQ(extension_pattern("pdf"), "*.[pP][dD][fF]");
    EXPECT_EQ(extension_pattern("7z"), "*.7[zZ]");
}

}  // namespace
}  // namespace vaxel::gtk
