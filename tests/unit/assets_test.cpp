// The embedded page files: the perfect-hash tables, the request rules of the
// page's origin, the policy header and the script hashes. The fixture folder
// tests/unit/asset_fixture is embedded by the real build step (config/embed).
#include <gmock/gmock.h>
#include <brotli/decode.h>
#include <gtest/gtest.h>
#include <openssl/evp.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <regex>
#include <string>
#include <vector>

#include "../../config/embed/chd.hpp"
#include "build_settings.hpp"
#include "shell/asset_provider.hpp"

namespace vaxel {
extern const EmbeddedAssets test_fixture_assets;
}

namespace {

using vaxel::AssetProvider;
using vaxel::CspHash;
using vaxel::CspHashKind;

// Builds the source expression a policy uses for a hash. A SHA-256 digest is 32 bytes, which is 44
// base64 characters; with the 8 characters before them and the closing quote the result is 53
// long.
std::string sha256_source(std::string_view bytes) {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int len = 0;
    EVP_Digest(bytes.data(), bytes.size(), digest, &len, EVP_sha256(), nullptr);
    // Larger than needed: EVP_EncodeBlock writes 44 characters and a terminating zero. Its return
    // value leaves out that zero, so the resize below cuts the string to the text alone.
    std::string b64(64, '\0');
    b64.resize(static_cast<std::size_t>(EVP_EncodeBlock(reinterpret_cast<unsigned char*>(b64.data()), digest, static_cast<int>(len))));
    return "'sha256-" + b64 + "'";
}

std::string text_of(const std::vector<unsigned char>& bytes) { return {bytes.begin(), bytes.end()}; }

std::vector<unsigned char> file_bytes(const std::string& path) {
    // Binary mode keeps the bytes as they are on disk. A file that cannot be opened gives an empty
    // vector rather than an error, so callers have to check for that.
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// One-shot brotli decoding, independent of the provider's streaming reader;
// empty when the bytes are not a brotli stream of at most `size` bytes.
std::vector<unsigned char> brotli_inflate(vaxel::AssetBytes stored, std::size_t size) {
    std::vector<unsigned char> out(size);
    // Passed in as the room available and set by the decoder to the bytes written. A stream that
    // would need more room fails instead of being cut off.
    std::size_t out_size = out.size();
    if (BrotliDecoderDecompress(stored.size(), stored.data(), &out_size, out.data()) != BROTLI_DECODER_RESULT_SUCCESS)
        return {};
    out.resize(out_size);
    return out;
}

std::vector<std::string> sources_of(const std::vector<CspHash>& hashes) {
    std::vector<std::string> out;
    for (const auto& h : hashes) out.emplace_back(h.source);
    return out;
}

const AssetProvider& fixture() {
    // Built on first use and shared by the tests, which can only read it through the const
    // reference.
    static const AssetProvider provider(vaxel::test_fixture_assets);
    return provider;
}

TEST(SipHash, matches_the_reference_vectors_of_the_128_bit_variant) {
    // Reference SipHash-2-4 with a 128-bit result, key 00 01 .. 0f, messages 00 01 .. (n-1).
    const std::uint64_t k0 = 0x0706050403020100ULL, k1 = 0x0f0e0d0c0b0a0908ULL;
    struct Case {
        std::size_t length;
        std::vector<unsigned char> expected;
    };
    const Case cases[] = {
        {0, {0xa3, 0x81, 0x7f, 0x04, 0xba, 0x25, 0xa8, 0xe6, 0x6d, 0xf6, 0x72, 0x14, 0xc7, 0x55, 0x02, 0x93}},
        {1, {0xda, 0x87, 0xc1, 0xd8, 0x6b, 0x99, 0xaf, 0x44, 0x34, 0x76, 0x59, 0x11, 0x9b, 0x22, 0xfc, 0x45}},
    };
    for (const auto& c : cases) {
        std::vector<unsigned char> message(c.length);
        for (std::size_t i = 0; i < c.length; ++i) message[i] = static_cast<unsigned char>(i);
        // The last two arguments are the round counts in the name SipHash-2-4: two for each
        // message block and four at the end.
        const auto h = vaxel::siphash128(message, k0, k1, 2, 4);
        std::vector<unsigned char> bytes;
        // The reference lists bytes, so each word is taken apart from its lowest byte up, h1
        // before h2: a word 0x0706050403020100 gives 00 01 02 and so on to 07.
        for (const auto word : {h.h1, h.h2})
            for (int i = 0; i < 8; ++i) bytes.push_back(static_cast<unsigned char>(word >> (8 * i)));
        EXPECT_EQ(bytes, c.expected) << "length " << c.length;
    }
}

TEST(PerfectHash, every_key_finds_its_own_entry_and_unknown_keys_miss) {
    // From a single key up to a thousand, so that both tiny tables and ones with many colliding
    // keys are built.
    for (const std::size_t n : {1u, 2u, 4u, 37u, 1000u}) {
        std::vector<std::string> keys;
        // The numbers go up in steps of 7919: file-0, file-7919, file-15838. That leaves file-1
        // free to serve as an unknown key below.
        for (std::size_t i = 0; i < n; ++i) keys.push_back("/assets/file-" + std::to_string(i * 7919) + ".js");
        const auto tables = vaxel::embed::build_chd(keys);
        ASSERT_TRUE(tables) << n;
        std::vector<vaxel::PhfEntry<int>> entries;
        // The order lists, slot by slot, which key belongs there, so entries must be laid out in
        // that order for lookups to land on them. The value keeps the key's original index, which
        // the loop below compares with i.
        for (const auto index : tables->order) entries.push_back({keys[index], static_cast<int>(index)});
        const vaxel::PhfMap<int> map{tables->hash_key, tables->displacements, entries};
        for (std::size_t i = 0; i < n; ++i) {
            const auto* hit = map.find(keys[i]);
            ASSERT_NE(hit, nullptr) << keys[i];
            EXPECT_EQ(hit->value, static_cast<int>(i));
        }
        // A perfect hash sends an unknown key to some occupied slot as well, so a miss depends on
        // comparing the stored key. Two of these differ from the existing file-0 key only in
        // letter case or a trailing line break.
        for (const char* unknown : {"", "/", "/assets/file-1.js", "/ASSETS/FILE-0.JS", "/assets/file-0.js\n"})
            EXPECT_EQ(map.find(unknown), nullptr) << unknown;
    }
    // A default map has no tables at all, so the lookup has to answer before it indexes one or
    // divides by a table size.
    const vaxel::PhfMap<int> empty{};
    EXPECT_EQ(empty.find("/index.html"), nullptr);
}

TEST(AssetServing, request_paths_resolve_by_the_origin_rules) {
    // One request: the path as asked for, the stored file that must answer it, its content type,
    // and whether the answer carries the policy, which in these rows goes with HTML pages only.
    struct Case {
        std::string path;
        std::string key;
        std::string type;
        bool policy_header;
    };
    // The rows show the order of resolution. The path is percent-decoded, backslashes become
    // slashes and repeated slashes collapse. Then the name itself is tried, then with .html, as
    // for /about, then as a folder with index.html, as for /docs. Whatever matches nothing gets
    // the main page. Dot segments are not resolved: /assets/../about.html serves the main page,
    // not /about.html.
    const Case cases[] = {
        {"", "/index.html", "text/html", true},
        {"/", "/index.html", "text/html", true},
        {"/index.html", "/index.html", "text/html", true},
        {"/assets/app-1a2b3c4d.js", "/assets/app-1a2b3c4d.js", "text/javascript", false},
        {"/assets/style-5e6f7a8b.css", "/assets/style-5e6f7a8b.css", "text/css", false},
        {"/assets/logo-0c0c0c0c.png", "/assets/logo-0c0c0c0c.png", "image/png", false},
        {"/assets/raw-image", "/assets/raw-image", "image/png", false},  // type from the bytes
        {"/about", "/about.html", "text/html", true},
        {"/about/", "/about.html", "text/html", true},
        {"/docs", "/docs/index.html", "text/html", true},
        {"/notes%20file.txt", "/notes file.txt", "text/plain", false},
        {"\\assets\\app-1a2b3c4d.js", "/assets/app-1a2b3c4d.js", "text/javascript", false},
        {"//assets///style-5e6f7a8b.css", "/assets/style-5e6f7a8b.css", "text/css", false},
        {"/%61ssets/app-1a2b3c4d.js", "/assets/app-1a2b3c4d.js", "text/javascript", false},
        // A view of the page, and paths that try to leave the stored set, all serve the page.
        {"/projects/42/files", "/index.html", "text/html", true},
        {"/assets/../about.html", "/index.html", "text/html", true},
        {"/%2e%2e/%2e%2e/etc/passwd", "/index.html", "text/html", true},
        {"/%ff%fe", "/index.html", "text/html", true},
        {"/assets/missing.js", "/index.html", "text/html", true},
    };
    const std::string policy = "default-src 'self'; script-src 'self'";
    for (const auto& c : cases) {
        const auto answer = vaxel::serve_asset(fixture(), c.path, policy);
        ASSERT_TRUE(answer) << c.path;
        EXPECT_EQ(answer->key, c.key) << c.path;
        EXPECT_EQ(answer->content_type, c.type) << c.path;
        EXPECT_EQ(answer->content_security_policy.has_value(), c.policy_header) << c.path;
        // Compares with the provider's own bytes for the expected key, so a right key with another
        // file's body fails.
        EXPECT_EQ(answer->body, *fixture().get(c.key)) << c.path;
    }
    // Without a configured policy no page carries the header.
    EXPECT_FALSE(vaxel::serve_asset(fixture(), "/", std::nullopt)->content_security_policy);
}

TEST(AssetServing, invalid_utf8_in_a_path_is_replaced_before_lookup) {
    // The byte ff can never occur in UTF-8 and becomes U+FFFD, which is EF BF BD. The literal is
    // split before the b because b is a hex digit and would be read as part of the last escape.
    EXPECT_EQ(vaxel::asset_key("/a%ffb"), "/a\xEF\xBF\xBD" "b");
    // A valid two-byte sequence is kept as it is; the slash at the end is dropped.
    EXPECT_EQ(vaxel::asset_key("/caf%C3%A9/"), "/caf\xC3\xA9");
    // A percent sign without two hex digits after it is not an escape and stays in the key.
    EXPECT_EQ(vaxel::asset_key("/50%"), "/50%");
}

TEST(AssetServing, the_page_header_is_the_policy_with_every_script_hash) {
    const auto answer = vaxel::serve_asset(fixture(), "/", "default-src 'self'; script-src 'self' https://pay.example; style-src 'self' 'unsafe-inline'");
    ASSERT_TRUE(answer && answer->content_security_policy);
    std::string expected = "default-src 'self'; script-src 'self' https://pay.example";
    // The hashes go at the end of script-src, in the order the provider lists them, and before the
    // separator of the next directive. The style directive stays untouched.
    for (const auto& s : sources_of(fixture().csp_hashes("/index.html"))) expected += " " + s;
    expected += "; style-src 'self' 'unsafe-inline'";
    EXPECT_EQ(*answer->content_security_policy, expected);
}

// A browser hashes the script text it receives, so the hashes have to match the decompressed bytes
// and not the stored ones.
TEST(AssetHashes, equal_a_fresh_sha256_of_the_served_bytes) {
    // Every script file is a global hash.
    std::vector<std::string> script_files;
    for (const char* key : {"/assets/app-1a2b3c4d.js", "/assets/chunk-9f8e7d6c.js"})
        script_files.push_back(sha256_source(text_of(*fixture().get(key))));
    // The page's own inline scripts, cut from the served page; the commented-out one is not a script.
    const std::string page = text_of(*fixture().get("/index.html"));
    std::vector<std::string> inline_hashes;
    // Matches a bare script tag or one with the data-kind attribute, in any letter case. Tags that
    // load a file carry other attributes and are passed over. The body may not contain a "<",
    // which is enough for the fixture page.
    const std::regex inline_script(R"(<script(?: data-kind="second")?>([^<]*)</script>)", std::regex::icase);
    for (auto it = std::sregex_iterator(page.begin(), page.end(), inline_script); it != std::sregex_iterator(); ++it) {
        // The expression knows nothing of HTML comments and finds the commented-out script too, so
        // that one is recognised by its text.
        if ((*it)[1].str() == "not a script") continue;
        inline_hashes.push_back(sha256_source((*it)[1].str()));
    }
    // Guards the comparison below: if the expression stopped matching the page, the expected list
    // would silently lack the inline hashes.
    ASSERT_EQ(inline_hashes.size(), 2u);

    std::vector<std::string> expected_page = script_files;
    expected_page.insert(expected_page.end(), inline_hashes.begin(), inline_hashes.end());
    // The main page allows the script files and its own two inline scripts. The about page gets
    // the script files alone, so one page's inline hashes do not leak into another's policy.
    EXPECT_THAT(sources_of(fixture().csp_hashes("/index.html")), testing::UnorderedElementsAreArray(expected_page));
    EXPECT_THAT(sources_of(fixture().csp_hashes("/about.html")), testing::UnorderedElementsAreArray(script_files));
    for (const auto& h : fixture().csp_hashes("/index.html")) {
        EXPECT_EQ(h.kind, CspHashKind::Script);
        // 8 characters of opening quote and prefix, 44 of base64 and the closing quote.
        EXPECT_EQ(h.source.size(), 53u);
    }
}

TEST(AssetProvider, iter_yields_every_file_compressed) {
    const auto all = fixture().iter();
    std::vector<std::string> keys;
    for (const auto& [key, stored] : all) {
        keys.emplace_back(key);
        // Stored as a brotli stream that inflates, on its own, to the file in the folder...
        const auto original = file_bytes(std::string(VAXEL_SOURCE_DIR) + "/tests/unit/asset_fixture" + std::string(key));
        // An unreadable file comes back empty, and this tells that apart from a decoding error.
        // The size is also the room given to the decoder below.
        ASSERT_FALSE(original.empty()) << key;
        EXPECT_NE(text_of({stored.begin(), stored.end()}), text_of(original)) << key << " is stored as it is";
        EXPECT_EQ(brotli_inflate(stored, original.size()), original) << key;
        // ...and served as that file.
        const auto served = fixture().get(key);
        ASSERT_TRUE(served) << key;
        EXPECT_EQ(*served, original) << key;
    }
    // A page with repeated text takes less room stored than served.
    const auto index = std::ranges::find(all, std::string_view("/index.html"), [](const auto& e) { return e.first; });
    // Has to stop the test, since the iterator is dereferenced next.
    ASSERT_NE(index, all.end());
    // Stored size must be under three quarters of the served size: a page of 1000 bytes may take
    // at most 749.
    EXPECT_LT(index->second.size(), fixture().get("/index.html")->size() * 3 / 4);
    // Compared without regard to order, because entries are laid out by hash slot and not by name.
    EXPECT_THAT(keys, testing::UnorderedElementsAre("/index.html", "/about.html", "/docs/index.html", "/notes file.txt",
                                                    "/assets/app-1a2b3c4d.js", "/assets/chunk-9f8e7d6c.js",
                                                    "/assets/style-5e6f7a8b.css", "/assets/logo-0c0c0c0c.png",
                                                    "/assets/raw-image"));
}

TEST(AssetProvider, a_damaged_stream_counts_as_missing_and_the_page_is_served) {
    // A hand-made table: one good page, one script whose stream is cut short, one that is garbage.
    const auto good = fixture().iter();
    // A view of the fixture's embedded bytes, not a copy; the cut version below is a shorter view
    // of the same stream.
    vaxel::AssetBytes index_bytes;
    for (const auto& [key, stored] : good)
        if (key == "/index.html") index_bytes = stored;
    static const unsigned char garbage[] = {0xff, 0xff, 0xff, 0xff, 0x00, 0x01};
    const std::vector<std::string> keys = {"/index.html", "/cut.js", "/garbage.js"};
    const auto tables = vaxel::embed::build_chd(keys);
    ASSERT_TRUE(tables);
    // Parallel to keys, so that one index from the order picks both a name and its bytes. Half of
    // a valid stream starts well and then ends before its last block, whereas the garbage is no
    // stream from its first bytes.
    const vaxel::AssetBytes values[] = {index_bytes, index_bytes.first(index_bytes.size() / 2), garbage};
    std::vector<vaxel::PhfEntry<vaxel::AssetBytes>> entries;
    for (const auto i : tables->order) entries.push_back({keys[i], values[i]});
    const vaxel::EmbeddedAssets data{{tables->hash_key, tables->displacements, entries}, {}, {}};
    const AssetProvider provider(data);

    // The cut file must count as missing even though part of it may decode: a script served
    // halfway would be worse than none.
    EXPECT_FALSE(provider.get("/cut.js"));
    EXPECT_FALSE(provider.get("/garbage.js"));
    for (const char* path : {"/cut.js", "/garbage.js"}) {
        // A damaged file takes the same route as an unknown path and ends at the main page.
        const auto answer = vaxel::serve_asset(provider, path, "default-src 'self'");
        ASSERT_TRUE(answer);
        EXPECT_EQ(answer->key, "/index.html");
        EXPECT_EQ(answer->content_security_policy, "default-src 'self'");  // no hashes in this table
    }
}

TEST(ContentSecurityPolicy, hashes_join_the_right_directive) {
    const CspHash script{CspHashKind::Script, "'sha256-AAA='"};
    const CspHash style{CspHashKind::Style, "'sha256-BBB='"};
    struct Case {
        std::string policy;
        std::vector<CspHash> hashes;
        std::string expected;
    };
    // Besides placement, the rows fix the tidying: runs of spaces shrink to one and empty
    // directives between semicolons vanish. A hash already in the directive is not added again,
    // even when passed twice. With no hashes a policy is not extended, so default-src 'none' gains
    // no script-src.
    const Case cases[] = {
        {"default-src 'self'; script-src 'self' https://js.example", {script},
         "default-src 'self'; script-src 'self' https://js.example 'sha256-AAA='"},
        // A directive that is missing starts from default-src, so nothing allowed before is lost.
        {"default-src 'self' https://x.example", {script, style},
         "default-src 'self' https://x.example; script-src 'self' https://x.example 'sha256-AAA='; style-src 'self' "
         "https://x.example 'sha256-BBB='"},
        {"  script-src   'self' ;; img-src data: ", {script}, "script-src 'self' 'sha256-AAA='; img-src data:"},
        {"script-src 'self' 'sha256-AAA='", {script, script}, "script-src 'self' 'sha256-AAA='"},
        {"default-src 'none'", {}, "default-src 'none'"},
    };
    for (const auto& c : cases) EXPECT_EQ(vaxel::policy_with_hashes(c.policy, c.hashes), c.expected) << c.policy;
}

}  // namespace
