// Build step: compresses every file of the page's build output with brotli,
// computes the content-security-policy hashes of its scripts, and writes a C++
// source with the perfect-hash tables that src/shell/asset_provider.hpp reads.
//
//   embed_assets --dist <folder> --out <file.cpp> --symbol <name> [--depfile <file.d>]
//
// A missing output folder embeds a small placeholder page, so the native build
// never depends on the page having been built.
#include <brotli/encode.h>
#include <openssl/evp.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "chd.hpp"

namespace fs = std::filesystem;
using vaxel::embed::ChdTables;

namespace {

struct File {
    std::string key;  // "/" + path below the output folder
    std::string bytes;
};

// Used when the page has not been built: it shows the product name and sets
// the theme before the first paint, like the real page.
constexpr const char* kPlaceholderIndex = R"html(<!doctype html>
<html lang="en">
  <head>
    <meta charset="UTF-8" />
    <meta name="viewport" content="width=device-width, initial-scale=1.0" />
    <title>Vaxel</title>
    <script>
      (function () {
        var stored = null;
        try { stored = localStorage.getItem("vaxel.theme"); } catch (e) {}
        var dark = stored === "dark" || (stored !== "light" && matchMedia("(prefers-color-scheme: dark)").matches);
        document.documentElement.setAttribute("data-theme", dark ? "dark" : "light");
      })();
    </script>
  </head>
  <body>
    <div id="root"><main style="font-family: sans-serif; padding: 2rem">Vaxel</main></div>
  </body>
</html>
)html";

std::string read_file(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

std::string lower(std::string text) {
    for (auto& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

std::string csp_source(const std::string& text) {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int len = 0;
    EVP_Digest(text.data(), text.size(), digest, &len, EVP_sha256(), nullptr);
    std::string b64(4 * ((len + 2) / 3) + 1, '\0');
    const int n = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(b64.data()), digest, static_cast<int>(len));
    b64.resize(static_cast<std::size_t>(n));
    return "'sha256-" + b64 + "'";
}

std::string compress(const std::string& bytes, bool text) {
    std::vector<std::uint8_t> out(BrotliEncoderMaxCompressedSize(bytes.size()) + 64);
    std::size_t out_size = out.size();
    const bool ok = BrotliEncoderCompress(BROTLI_MAX_QUALITY, BROTLI_DEFAULT_WINDOW,
                                          text ? BROTLI_MODE_TEXT : BROTLI_MODE_GENERIC, bytes.size(),
                                          reinterpret_cast<const std::uint8_t*>(bytes.data()), &out_size, out.data());
    if (!ok) {
        std::cerr << "embed_assets: brotli compression failed\n";
        std::exit(1);
    }
    return std::string(reinterpret_cast<const char*>(out.data()), out_size);
}

// The text of each inline script of an HTML page: everything between the opening
// tag of a script element without a src attribute and its closing tag.
std::vector<std::string> inline_scripts(const std::string& html) {
    std::vector<std::string> scripts;
    const std::string low = lower(html);
    std::size_t i = 0;
    while (i < low.size()) {
        if (low.compare(i, 4, "<!--") == 0) {
            const auto end = low.find("-->", i + 4);
            if (end == std::string::npos) break;
            i = end + 3;
            continue;
        }
        if (low.compare(i, 7, "<script") != 0 || i + 7 >= low.size() ||
            !(std::isspace(static_cast<unsigned char>(low[i + 7])) || low[i + 7] == '>')) {
            ++i;
            continue;
        }
        // The end of the opening tag, skipping quoted attribute values.
        std::size_t j = i + 7;
        char quote = 0;
        bool has_src = false;
        for (; j < low.size(); ++j) {
            const char c = low[j];
            if (quote) {
                if (c == quote) quote = 0;
            } else if (c == '"' || c == '\'') {
                quote = c;
            } else if (c == '>') {
                break;
            } else if (low.compare(j, 3, "src") == 0 && std::isspace(static_cast<unsigned char>(low[j - 1])) &&
                       j + 3 < low.size() && (low[j + 3] == '=' || std::isspace(static_cast<unsigned char>(low[j + 3])))) {
                has_src = true;
            }
        }
        if (j >= low.size()) break;
        const std::size_t body = j + 1;
        const auto close = low.find("</script", body);
        if (close == std::string::npos) break;
        if (!has_src) scripts.push_back(html.substr(body, close - body));
        i = close + 8;
    }
    return scripts;
}

bool ends_with_any(const std::string& key, std::initializer_list<const char*> suffixes) {
    const std::string low = lower(key);
    return std::any_of(suffixes.begin(), suffixes.end(), [&](const char* s) { return low.ends_with(s); });
}

std::string c_string(const std::string& text) {
    std::string out = "\"";
    for (const char c : text) {
        const auto u = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else if (u < 0x20 || u >= 0x7f || c == '?') {
            char buf[8];
            std::snprintf(buf, sizeof buf, "\\%03o", u);
            out += buf;
        } else {
            out += c;
        }
    }
    return out + "\"";
}

void write_bytes(std::ostream& out, const std::string& name, const std::string& bytes) {
    out << "alignas(16) const unsigned char " << name << "[] = {";
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        if (i % 24 == 0) out << "\n   ";
        out << ' ' << static_cast<unsigned>(static_cast<unsigned char>(bytes[i])) << ',';
    }
    if (bytes.empty()) out << "0";
    out << "\n};\n";
}

void write_displacements(std::ostream& out, const std::string& name, const ChdTables& t) {
    out << "constexpr vaxel::PhfDisplacement " << name << "[] = {";
    for (const auto& d : t.displacements) out << "{" << d.d1 << "u, " << d.d2 << "u}, ";
    if (t.displacements.empty()) out << "{0u, 0u}";
    out << "};\n";
}

std::string span_of(const std::string& name, bool empty) {
    return empty ? std::string("{}") : name;
}

int usage() {
    std::cerr << "usage: embed_assets --dist <folder> --out <file.cpp> --symbol <name> [--depfile <file.d>]\n";
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    std::map<std::string, std::string> opt;
    for (int i = 1; i + 1 < argc; i += 2) opt[argv[i]] = argv[i + 1];
    if (!opt.contains("--dist") || !opt.contains("--out") || !opt.contains("--symbol")) return usage();
    const fs::path dist = opt["--dist"];
    const std::string symbol = opt["--symbol"];

    std::vector<File> files;
    std::vector<fs::path> inputs;
    // Folders are inputs too: adding or removing a file changes their time stamps.
    inputs.push_back(dist.parent_path());
    if (fs::is_directory(dist)) {
        inputs.push_back(dist);
        for (const auto& entry : fs::recursive_directory_iterator(dist)) {
            if (entry.is_directory()) inputs.push_back(entry.path());
            if (!entry.is_regular_file()) continue;
            std::string key = "/" + fs::relative(entry.path(), dist).generic_string();
            files.push_back({key, read_file(entry.path())});
            inputs.push_back(entry.path());
        }
    }
    if (std::none_of(files.begin(), files.end(), [](const File& f) { return f.key == "/index.html"; }))
        files.push_back({"/index.html", kPlaceholderIndex});
    std::sort(files.begin(), files.end(), [](const File& a, const File& b) { return a.key < b.key; });

    // Hashes: every script file applies to every page; each page adds its inline scripts.
    std::vector<std::string> global_hashes;
    std::vector<std::pair<std::string, std::vector<std::string>>> pages;
    for (const auto& f : files) {
        if (ends_with_any(f.key, {".js", ".mjs"})) global_hashes.push_back(csp_source(f.bytes));
        if (ends_with_any(f.key, {".html", ".htm"})) {
            std::vector<std::string> hashes;
            for (const auto& script : inline_scripts(f.bytes)) hashes.push_back(csp_source(script));
            if (!hashes.empty()) pages.emplace_back(f.key, std::move(hashes));
        }
    }

    std::vector<std::string> asset_keys, page_keys;
    for (const auto& f : files) asset_keys.push_back(f.key);
    for (const auto& p : pages) page_keys.push_back(p.first);
    // One hash key serves both tables.
    std::optional<ChdTables> asset_table, page_table;
    std::uint64_t seed = 0x5641584541535345ULL;
    for (int attempt = 0; attempt < 100 && !page_table; ++attempt, ++seed) {
        asset_table = vaxel::embed::build_chd(asset_keys, seed);
        if (asset_table) page_table = vaxel::embed::try_chd(page_keys, asset_table->hash_key);
    }
    if (!asset_table || !page_table) {
        std::cerr << "embed_assets: no perfect hash found\n";
        return 1;
    }

    std::ostringstream out;
    out << "// Generated by config/embed/embed_assets from the page's build output. Do not edit.\n"
        << "#include \"shell/asset_provider.hpp\"\n\nnamespace {\n\n";
    for (std::size_t i = 0; i < files.size(); ++i) {
        const bool text = !ends_with_any(files[i].key, {".png", ".jpg", ".jpeg", ".gif", ".webp", ".woff", ".woff2", ".ico"});
        write_bytes(out, "asset_" + std::to_string(i), compress(files[i].bytes, text));
    }
    write_displacements(out, "asset_displacements", *asset_table);
    out << "constexpr vaxel::PhfEntry<vaxel::AssetBytes> asset_entries[] = {\n";
    for (const std::size_t i : asset_table->order)
        out << "    {" << c_string(files[i].key) << ", vaxel::AssetBytes(asset_" << i << ")},\n";
    out << "};\n";
    out << "constexpr vaxel::CspHash global_hashes[] = {";
    for (const auto& h : global_hashes) out << "{vaxel::CspHashKind::Script, " << c_string(h) << "}, ";
    if (global_hashes.empty()) out << "{vaxel::CspHashKind::Script, \"\"}";
    out << "};\n";
    for (std::size_t p = 0; p < pages.size(); ++p) {
        out << "constexpr vaxel::CspHash page_" << p << "[] = {";
        for (const auto& h : pages[p].second) out << "{vaxel::CspHashKind::Script, " << c_string(h) << "}, ";
        out << "};\n";
    }
    write_displacements(out, "page_displacements", *page_table);
    out << "constexpr vaxel::PhfEntry<std::span<const vaxel::CspHash>> page_entries[] = {";
    for (const std::size_t p : page_table->order) out << "\n    {" << c_string(pages[p].first) << ", page_" << p << "},";
    if (pages.empty()) out << "{\"\", {}}";
    out << "\n};\n\n}  // namespace\n\nnamespace vaxel {\n\n"
        << "extern const EmbeddedAssets " << symbol << ";\n"
        << "constinit const EmbeddedAssets " << symbol << "{\n"
        << "    {" << asset_table->hash_key << "ULL, asset_displacements, asset_entries},\n"
        << "    " << (global_hashes.empty() ? "{}" : "global_hashes") << ",\n"
        << "    {" << page_table->hash_key << "ULL, " << span_of("page_displacements", pages.empty()) << ", "
        << span_of("page_entries", pages.empty()) << "},\n"
        << "};\n\n}  // namespace vaxel\n";

    // Write only on change, so an unchanged page does not rebuild the program.
    const fs::path out_path = opt["--out"];
    const std::string text = out.str();
    if (!fs::exists(out_path) || read_file(out_path) != text) {
        std::ofstream(out_path, std::ios::binary) << text;
    }
    if (opt.contains("--depfile")) {
        std::ofstream dep(opt["--depfile"]);
        dep << out_path.string() << ":";
        for (const auto& p : inputs) dep << " \\\n  " << p.string();
        dep << "\n";
    }
    return 0;
}
