// The desktop entry that makes this executable the handler of "vaxel:" URLs,
// and the default-handler line in mimeapps.list.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/linux/desktop_entry.hpp"

namespace {

namespace fs = std::filesystem;
using vaxel::platform::DesktopEntrySchemeRegistrar;

// Reads the whole file into one string. A file that cannot be opened gives an empty string, so a
// missing file shows up as a failed comparison and not as an exception.
std::string slurp(const fs::path& p) {
    std::ifstream in(p);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// Gives a test its own folder and removes it with all its contents when the test ends, also when
// an ASSERT returns early.
struct TempDir {
    fs::path path;
    TempDir() {
        // mkdtemp replaces the X characters in place, so it needs a writable buffer and not a
        // literal.
        std::string templ = (fs::temp_directory_path() / "vaxel-desktop-XXXXXX").string();
        path = mkdtemp(templ.data());
    }
    ~TempDir() { fs::remove_all(path); }
};

// The %u stands outside the quotes because the launcher replaces it with the URL as an argument of
// its own.
TEST(DesktopEntry, names_the_executable_and_the_scheme) {
    const std::vector<std::string> schemes{"vaxel"};
    EXPECT_EQ(vaxel::platform::desktop_entry_text("Vaxel", "/opt/vaxel/vaxel", schemes).value(),
              "[Desktop Entry]\n"
              "Type=Application\n"
              "Name=Vaxel\n"
              "Exec=\"/opt/vaxel/vaxel\" %u\n"
              "Terminal=false\n"
              "NoDisplay=true\n"
              "MimeType=x-scheme-handler/vaxel;\n");
}

// Checks both the escaping and the refusals: a relative path, a control character or bytes that
// are not UTF-8 give no Exec line at all.
TEST(DesktopEntry, the_executable_is_quoted_as_one_argument) {
    struct Case {
        std::string path;
        std::string exec;  // as written in the file
    };
    // Two layers of escaping add up. Inside the quotes a double quote, dollar, backtick or
    // backslash gets a backslash, then the file's own string syntax doubles every backslash. So
    // one quote is written as two backslashes and a quote, and one backslash becomes four. A
    // percent sign is doubled instead, or the "%u" in "100%u" would be read as a field code.
    // Spaces, apostrophes and shell operators need nothing beyond the quotes.
    const Case cases[] = {
        {"/home/ana/Vaxel App/vaxel", R"("/home/ana/Vaxel App/vaxel" %u)"},
        {"/opt/a\"b/vaxel", R"("/opt/a\\"b/vaxel" %u)"},
        {"/opt/$HOME/vaxel", R"("/opt/\\$HOME/vaxel" %u)"},
        {"/opt/`id`/vaxel", R"("/opt/\\`id\\`/vaxel" %u)"},
        {"/opt/back\\slash/vaxel", R"("/opt/back\\\\slash/vaxel" %u)"},
        {"/opt/100%u/vaxel", R"("/opt/100%%u/vaxel" %u)"},
        {"/opt/it's;&|<>/vaxel", R"("/opt/it's;&|<>/vaxel" %u)"},
        {"/opt/caf\xC3\xA9/vaxel", "\"/opt/caf\xC3\xA9/vaxel\" %u"},
    };
    for (const auto& c : cases) EXPECT_EQ(vaxel::platform::desktop_exec_line(c.path).value(), c.exec) << c.path;

    // Not UTF-8 includes an overlong form ("\xC0\xAF" would read as "/") and a surrogate.
    // The split literal ends the escape before the b.
    for (const char* bad : {"relative/vaxel", "/opt/new\nline/vaxel", "/opt/tab\t/vaxel", "/opt/\xff/vaxel",
                            "/opt/a\xC0\xAF" "b/vaxel",  // NOLINT(bugprone-suspicious-missing-comma)
                            "/opt/\xED\xA0\x80/vaxel"})
        EXPECT_FALSE(vaxel::platform::desktop_exec_line(bad)) << bad;
}

TEST(MimeApps, the_default_handler_line_is_set_and_everything_else_kept) {
    const std::vector<std::string> schemes{"vaxel"};
    const std::string line = "x-scheme-handler/vaxel=com.vaxel.client.desktop";
    struct Case {
        std::string before;
        std::string after;
    };
    // A missing section is appended after a blank line, once a missing final newline has been
    // supplied. In an existing section the line follows the last entry, ahead of the blank line
    // that separates the next section. An old handler is replaced where it stood, even with spaces
    // round its key, but the same key under Added Associations stays as it was.
    const Case cases[] = {
        {"", "[Default Applications]\n" + line + "\n"},
        {"[Default Applications]\ntext/html=firefox.desktop\n",
         "[Default Applications]\ntext/html=firefox.desktop\n" + line + "\n"},
        {"[Default Applications]\nx-scheme-handler/vaxel=old.desktop\n[Added Associations]\nx-scheme-handler/vaxel=old.desktop;\n",
         "[Default Applications]\n" + line + "\n[Added Associations]\nx-scheme-handler/vaxel=old.desktop;\n"},
        {"[Added Associations]\nimage/png=gimp.desktop;",
         "[Added Associations]\nimage/png=gimp.desktop;\n\n[Default Applications]\n" + line + "\n"},
        {"# kept\n[Default Applications]\na=b.desktop\n\n[Removed Associations]\nc=d.desktop\n",
         "# kept\n[Default Applications]\na=b.desktop\n" + line + "\n\n[Removed Associations]\nc=d.desktop\n"},
        {"[Default Applications]\n x-scheme-handler/vaxel = old.desktop\n", "[Default Applications]\n" + line + "\n"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(vaxel::platform::mimeapps_with_defaults(c.before, schemes, "com.vaxel.client.desktop"), c.after)
            << c.before;
}

// Two registrars over the same folders stand for two starts of the program from different places.
TEST(DesktopEntryRegistrar, rewrites_both_files_at_every_start_naming_the_latest_executable) {
    TempDir home;
    // Only the config folder exists beforehand; data/applications has to be created by the
    // registrar.
    fs::create_directories(home.path / "config");
    // The unnamed stream closes at the end of the statement, so the text is on disk before a
    // registrar reads it.
    std::ofstream(home.path / "config" / "mimeapps.list") << "[Default Applications]\ntext/plain=editor.desktop\n";

    DesktopEntrySchemeRegistrar first("com.vaxel.client", "Vaxel", home.path / "data", home.path / "config");
    ASSERT_TRUE(first.register_scheme("vaxel", "/old/place/vaxel"));
    DesktopEntrySchemeRegistrar second("com.vaxel.client", "Vaxel", home.path / "data", home.path / "config");
    ASSERT_TRUE(second.register_scheme("vaxel", "/new/place/vaxel"));

    const auto entry = slurp(home.path / "data" / "applications" / "com.vaxel.client.desktop");
    EXPECT_NE(entry.find("Exec=\"/new/place/vaxel\" %u\n"), std::string::npos) << entry;
    // The old path must be gone as well: finding the new one alone would also pass if the entry
    // had been appended to.
    EXPECT_EQ(entry.find("/old/place"), std::string::npos);
    // The handler line appears once after two registrations, because the second replaces the line
    // the first wrote.
    EXPECT_EQ(slurp(home.path / "config" / "mimeapps.list"),
              "[Default Applications]\ntext/plain=editor.desktop\nx-scheme-handler/vaxel=com.vaxel.client.desktop\n");
    // No temporary files are left beside them.
    EXPECT_EQ(std::distance(fs::directory_iterator(home.path / "data" / "applications"), fs::directory_iterator{}), 1);
}

TEST(DesktopEntryRegistrar, a_linked_mimeapps_list_is_written_through_and_keeps_its_mode) {
    // Dotfile managers keep mimeapps.list elsewhere and link it in.
    TempDir home;
    fs::create_directories(home.path / "config");
    fs::create_directories(home.path / "dotfiles");
    const fs::path real = home.path / "dotfiles" / "mimeapps.list";
    std::ofstream(real) << "[Default Applications]\ntext/plain=editor.desktop\n";
    // Owner-only access differs from what a newly created file usually gets, so a rewrite that
    // forgot to carry the mode over would show below.
    fs::permissions(real, fs::perms::owner_read | fs::perms::owner_write);
    fs::create_symlink(real, home.path / "config" / "mimeapps.list");

    DesktopEntrySchemeRegistrar registrar("com.vaxel.client", "Vaxel", home.path / "data", home.path / "config");
    ASSERT_TRUE(registrar.register_scheme("vaxel", "/opt/vaxel/vaxel"));
    // Renaming a new file over the link's own path would leave a regular file here and cut the
    // link to the real one.
    EXPECT_TRUE(fs::is_symlink(home.path / "config" / "mimeapps.list"));
    EXPECT_EQ(slurp(real), "[Default Applications]\ntext/plain=editor.desktop\nx-scheme-handler/vaxel=com.vaxel.client.desktop\n");
    EXPECT_EQ(fs::status(real).permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write);
    // A temporary file left next to the link's target would make this count 2.
    EXPECT_EQ(std::distance(fs::directory_iterator(home.path / "dotfiles"), fs::directory_iterator{}), 1);
}

TEST(DesktopEntryRegistrar, a_folder_that_cannot_be_written_is_a_failure) {
    TempDir home;
    // A regular file named "data" makes it impossible to create data/applications beneath it,
    // whatever rights the test runs with.
    std::ofstream(home.path / "data") << "a file where a folder should be";
    DesktopEntrySchemeRegistrar registrar("com.vaxel.client", "Vaxel", home.path / "data", home.path / "config");
    EXPECT_FALSE(registrar.register_scheme("vaxel", "/opt/vaxel/vaxel"));
    EXPECT_FALSE(registrar.register_scheme("Not A Scheme", "/opt/vaxel/vaxel"));
    EXPECT_FALSE(registrar.register_scheme("vaxel", "relative/vaxel"));
}

}  // namespace
