/*
 * Exercises the update path end to end: signing a release, streaming it through the writer onto a
 * program file, reading the feed that offers it, and ordering versions. The fixture gives each
 * test a scratch directory holding two key pairs, a signed release and an old program. Keys and
 * signatures go from disk through the parsers, then into the writer's commit, which decides
 * whether the program is replaced. Tests compare the program's content and the directory's file
 * count before and after, so a leftover temporary file also fails them.
 */
#include <gtest/gtest.h>

#include <sodium.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "update/minisign.hpp"
#include "update/semver.hpp"
#include "update/update_manifest.hpp"
#include "update/update_writer.hpp"

namespace fs = std::filesystem;
using namespace vaxel;

namespace {

std::string read_file(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// The stream closes when it goes out of scope, so the content is on disk before a later command or
// read needs it.
void write_file(const fs::path& p, const std::string& text) {
    std::ofstream out(p, std::ios::binary);
    out << text;
}

std::string base64(const std::string& bytes) {
    // The length macro counts the terminating NUL, which is why the buffer can be returned below
    // as a C string.
    std::vector<char> out(sodium_base64_ENCODED_LEN(bytes.size(), sodium_base64_VARIANT_ORIGINAL));
    sodium_bin2base64(out.data(), out.size(), reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(),
                      sodium_base64_VARIANT_ORIGINAL);
    return out.data();
}

// Real key pairs and signatures from Debian's minisign tool.
class SignedRelease : public ::testing::Test {
protected:
    // Process id and test name keep test processes running at once out of each other's directory,
    // and the removal clears leftovers from an aborted run. The order matters: signing needs both
    // the key and release.bin on disk.
    void SetUp() override {
        dir = fs::temp_directory_path() / ("vaxel-update-" + std::to_string(::getpid()) + "-" +
                                           ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir);
        fs::create_directories(dir);
        make_key("a");
        make_key("b");
        // This makes 200011 bytes, so install() sends 48 full chunks of 4096 and a last one of
        // 3403.
        release = std::string(200000, 'x') + "new program";
        write_file(dir / "release.bin", release);
        sign("a", "release.bin");
        write_file(dir / "vaxel", "old program");
    }
    void TearDown() override { fs::remove_all(dir); }

    // -W creates the secret key without a password, so neither this command nor the later signing
    // waits for input.
    void make_key(const std::string& name) {
        const std::string cmd = "cd '" + dir.string() + "' && minisign -G -W -p " + name + ".pub -s " + name +
                                ".sec >/dev/null 2>&1";
        ASSERT_EQ(std::system(cmd.c_str()), 0);
    }
    // The key name is part of the signature's file name, so two keys can sign one file side by
    // side: release.bin.a.minisig and release.bin.b.minisig.
    void sign(const std::string& key, const std::string& file) {
        const std::string cmd = "cd '" + dir.string() + "' && minisign -S -s " + key + ".sec -m " + file +
                                " -x " + file + "." + key + ".minisig >/dev/null 2>&1";
        ASSERT_EQ(std::system(cmd.c_str()), 0);
    }
    // The parser takes the whole .pub file in base64, its comment line included, not just the key
    // line.
    MinisignPublicKey key(const std::string& name) {
        return parse_minisign_public_key(base64(read_file(dir / (name + ".pub")))).value();
    }
    MinisignSignature signature(const std::string& file_and_key) {
        return parse_minisign_signature(read_file(dir / (file_and_key + ".minisig"))).value();
    }
    // Returns the first error from begin, write or commit; a failed write skips the commit. A null
    // length means the download's size was not announced.
    Result<void> install(const std::string& bytes, const MinisignPublicKey& k, const MinisignSignature& sig,
                         std::optional<std::uint64_t> length) {
        auto writer = UpdateWriter::begin(dir / "vaxel");
        if (!writer) return fail(writer.error());
        // In chunks, as a download arrives.
        for (size_t i = 0; i < bytes.size(); i += 4096) {
            auto chunk = std::string_view(bytes).substr(i, 4096);
            if (auto w = writer->write({reinterpret_cast<const std::uint8_t*>(chunk.data()), chunk.size()}); !w) return w;
        }
        return writer->commit(k, sig, length);
    }
    size_t files_in_dir() const { return static_cast<size_t>(std::distance(fs::directory_iterator(dir), {})); }

    fs::path dir;
    std::string release;
};

TEST_F(SignedRelease, a_release_signed_by_the_configured_key_replaces_the_program) {
    const size_t before = files_in_dir();
    ASSERT_TRUE(install(release, key("a"), signature("release.bin.a"), release.size()).has_value());
    EXPECT_EQ(read_file(dir / "vaxel"), release);
    // The old program was written through a plain stream without the execute bit, so the bit must
    // come from the update.
    EXPECT_TRUE((fs::status(dir / "vaxel").permissions() & fs::perms::owner_exec) != fs::perms::none);
    EXPECT_EQ(files_in_dir(), before);
}

TEST_F(SignedRelease, tampered_foreign_and_truncated_downloads_leave_the_program_untouched) {
    // Signed before the file count is taken, because the new signature adds a file to the
    // directory.
    sign("b", "release.bin");
    std::string tampered = release;
    // Changing one byte keeps the length right, so only the signature check can reject this
    // download.
    tampered[100] = 'y';
    struct Case {
        const char* name;
        std::string bytes;
        std::string key;
        std::string sig;
        std::optional<std::uint64_t> length;
        const char* error;
    };
    // A cut to 1000 bytes is reported as incomplete when the length is known; without one, the
    // signature mismatch has to catch it.
    const Case cases[] = {
        {"tampered", tampered, "a", "release.bin.a", release.size(), "does not match its content"},
        {"other key", release, "a", "release.bin.b", release.size(), "signed with another key"},
        {"truncated", release.substr(0, 1000), "a", "release.bin.a", release.size(), "incomplete"},
        {"truncated, no length", release.substr(0, 1000), "a", "release.bin.a", std::nullopt, "does not match"},
    };
    const size_t before = files_in_dir();
    // The cases share one directory, so each relies on the one before having left the old program
    // in place.
    for (const auto& c : cases) {
        auto result = install(c.bytes, key(c.key), signature(c.sig), c.length);
        ASSERT_FALSE(result.has_value()) << c.name;
        EXPECT_NE(result.error().find(c.error), std::string::npos) << c.name << ": " << result.error();
        EXPECT_EQ(read_file(dir / "vaxel"), "old program") << c.name;
        EXPECT_EQ(files_in_dir(), before) << c.name << ": the temporary file was not removed";
    }
}

TEST_F(SignedRelease, the_feed_offers_only_newer_versions_with_their_signature) {
    const std::string sig = read_file(dir / "release.bin.a.minisig");
    auto feed = [&](const std::string& version) {
        return Json{{"version", version},
                    {"notes", "Faster reports"},
                    {"pub_date", "2026-12-01T06:00:00Z"},
                    {"platforms", {{"linux-x86_64", {{"url", "https://releases.example/vaxel"}, {"signature", base64(sig)}}}}}}
            .dump();
    };
    auto offer = read_update_manifest(feed("0.2.0"), "0.1.13");
    ASSERT_TRUE(offer.has_value()) << offer.error();
    // Two layers: the outer result says the feed was readable, the inner one whether it holds an
    // offer.
    ASSERT_TRUE(offer->has_value());
    EXPECT_EQ((*offer)->version, "0.2.0");
    EXPECT_EQ((*offer)->signature, sig);
    EXPECT_TRUE(parse_minisign_signature((*offer)->signature).has_value());

    // The same version, a lower patch number (9 is below 13) and a prerelease of the current
    // version are no error, just no offer.
    for (const char* same_or_older : {"0.1.13", "0.1.9", "0.1.13-beta.1"}) {
        auto none = read_update_manifest(feed(same_or_older), "0.1.13");
        ASSERT_TRUE(none.has_value()) << same_or_older;
        EXPECT_FALSE(none->has_value()) << same_or_older;
    }
    // An unreadable feed must be an error, distinct from having no update.
    for (const char* broken : {"not json", "{}", R"({"version":"1.0.0"})", R"({"version":"x","platforms":{}})"}) {
        EXPECT_FALSE(read_update_manifest(broken, "0.1.13").has_value()) << broken;
    }
}

TEST(SemVer, orders_versions_by_precedence) {
    struct Row {
        const char* lower;
        const char* higher;
    };
    // Numbers compare as numbers, so 0.1.9 is below 0.1.10 and beta.2 below beta.11. A prerelease
    // sorts below its release, a shorter one below its extension, and a numeric identifier below a
    // word.
    const Row rows[] = {
        {"0.1.13", "0.1.14"},          {"0.1.13", "0.2.0"},           {"0.9.9", "1.0.0"},
        {"0.1.9", "0.1.10"},           {"1.0.0-alpha", "1.0.0"},      {"1.0.0-alpha", "1.0.0-alpha.1"},
        {"1.0.0-alpha.1", "1.0.0-alpha.beta"}, {"1.0.0-beta.2", "1.0.0-beta.11"}, {"1.0.0-rc.1", "1.0.0"},
    };
    for (const auto& row : rows) {
        auto a = parse_semver(row.lower), b = parse_semver(row.higher);
        ASSERT_TRUE(a && b) << row.lower << " " << row.higher;
        EXPECT_LT(*a, *b) << row.lower << " < " << row.higher;
        EXPECT_GT(*b, *a);
    }
    // Build metadata does not affect equality, and a leading "v" is accepted.
    EXPECT_EQ(parse_semver("1.2.3+build.7"), parse_semver("v1.2.3"));
    // Covers wrong part counts, leading zeros in the core and in a numeric prerelease identifier,
    // and an empty prerelease.
    for (const char* bad : {"", "1.2", "1.2.3.4", "01.2.3", "1.2.3-", "1.2.x", "1.2.3-01"}) {
        EXPECT_FALSE(parse_semver(bad).has_value()) << bad;
    }
}

}  // namespace
