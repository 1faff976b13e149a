/*
 * Answers page requests from brotli-compressed files held in constant tables. serve_asset decodes
 * the request path, derives candidate keys from it and takes the first one whose file
 * decompresses. That body then gets a media type and, for an HTML key when a policy was passed in,
 * the policy text extended with the page's hashes. Nothing is cached, so each request decompresses
 * its file again.
 */
#include "shell/asset_provider.hpp"

#include <brotli/decode.h>

#include <algorithm>
#include <array>
#include <memory>

#include "core/percent_decode.hpp"
#include "core/utf8.hpp"

namespace vaxel {
namespace {

constexpr std::size_t kChunk = 4096;

// Ties the decoder state to the unique_ptr, so every return in decompress releases it.
struct DecoderFree {
    void operator()(BrotliDecoderState* s) const { BrotliDecoderDestroyInstance(s); }
};

// Feeds the stored bytes to the decoder in pieces and collects what it writes. 10000 stored bytes
// go in as 4096, 4096 and 1808. Empty input ends as a truncated stream, so the result is none
// rather than an empty file.
std::optional<std::vector<unsigned char>> decompress(AssetBytes stored) {
    std::unique_ptr<BrotliDecoderState, DecoderFree> decoder(BrotliDecoderCreateInstance(nullptr, nullptr, nullptr));
    if (!decoder) return std::nullopt;
    std::vector<unsigned char> out;
    std::array<unsigned char, kChunk> in_buf{};
    std::array<unsigned char, kChunk> out_buf{};
    std::size_t offset = 0;
    std::size_t avail_in = 0;
    const unsigned char* next_in = in_buf.data();
    for (;;) {
        // Refill only once the last piece is used up. The decoder may stop for lack of output room
        // with input still unread, and next_in then points at those bytes in in_buf, which a
        // refill would overwrite.
        if (avail_in == 0 && offset < stored.size()) {
            avail_in = std::min(kChunk, stored.size() - offset);
            std::copy_n(stored.data() + offset, avail_in, in_buf.data());
            offset += avail_in;
            next_in = in_buf.data();
        }
        std::size_t avail_out = out_buf.size();
        unsigned char* next_out = out_buf.data();
        const auto rc = BrotliDecoderDecompressStream(decoder.get(), &avail_in, &next_in, &avail_out, &next_out, nullptr);
        // next_out now stands just past the last byte written, so this appends exactly what the
        // call produced, possibly nothing. It comes before the switch because the successful call
        // can also deliver the final bytes.
        out.insert(out.end(), out_buf.data(), next_out);
        switch (rc) {
            case BROTLI_DECODER_RESULT_SUCCESS:
                return out;
            case BROTLI_DECODER_RESULT_NEEDS_MORE_OUTPUT:
                continue;
            case BROTLI_DECODER_RESULT_NEEDS_MORE_INPUT:
                if (offset >= stored.size() && avail_in == 0) return std::nullopt;  // truncated stream
                continue;
            default:
                return std::nullopt;
        }
    }
}

struct TypeRule {
    std::string_view extension;
    std::string_view type;
};

// Extensions are kept in lower case with their dot, because asset_content_type lowers the key's
// extension before comparing. A new row must follow the same form or it will not match.
constexpr TypeRule kTypes[] = {
    {".html", "text/html"},       {".htm", "text/html"},          {".js", "text/javascript"},
    {".mjs", "text/javascript"},  {".css", "text/css"},           {".png", "image/png"},
    {".svg", "image/svg+xml"},    {".json", "application/json"},  {".ico", "image/x-icon"},
    {".jpg", "image/jpeg"},       {".jpeg", "image/jpeg"},        {".gif", "image/gif"},
    {".webp", "image/webp"},      {".woff2", "font/woff2"},       {".woff", "font/woff"},
    {".ttf", "font/ttf"},         {".txt", "text/plain"},         {".wasm", "application/wasm"},
};

// Splits at runs of blanks, tabs and line ends, so blank text gives no words. The words are views
// into `text`, which must outlive them.
std::vector<std::string_view> split_words(std::string_view text) {
    std::vector<std::string_view> words;
    std::size_t i = 0;
    while (i < text.size()) {
        while (i < text.size() && (text[i] == ' ' || text[i] == '\t' || text[i] == '\n' || text[i] == '\r')) ++i;
        std::size_t j = i;
        while (j < text.size() && !(text[j] == ' ' || text[j] == '\t' || text[j] == '\n' || text[j] == '\r')) ++j;
        if (j > i) words.push_back(text.substr(i, j - i));
        i = j;
    }
    return words;
}

}  // namespace

// An unknown key and a stream that fails to decode give the same empty result, so callers can't
// tell them apart.
std::optional<std::vector<unsigned char>> AssetProvider::get(std::string_view key) const {
    const auto* entry = data_.assets.find(key);
    if (!entry) return std::nullopt;
    return decompress(entry->value);
}

std::vector<std::pair<std::string_view, AssetBytes>> AssetProvider::iter() const {
    std::vector<std::pair<std::string_view, AssetBytes>> all;
    all.reserve(data_.assets.entries.size());
    for (const auto& entry : data_.assets.entries) all.emplace_back(entry.key, entry.value);
    return all;
}

// A page without an entry of its own gets just the global hashes. Duplicates between the two lists
// stay in here; policy_with_hashes drops them.
std::vector<CspHash> AssetProvider::csp_hashes(std::string_view page_key) const {
    std::vector<CspHash> hashes(data_.global_hashes.begin(), data_.global_hashes.end());
    if (const auto* page = data_.page_hashes.find(page_key)) hashes.insert(hashes.end(), page->value.begin(), page->value.end());
    return hashes;
}

namespace {

// Step one of the request rules: the path as text, before it becomes a key.
std::string decoded_path(std::string_view request_path) {
    std::string_view path = request_path;
    // Done before decoding, so "/docs/" becomes "docs" and "/" becomes empty, which ends as
    // "index.html". The leading slash goes after decoding, so one written as "%2F" is removed as
    // well.
    if (path.ends_with('/')) path.remove_suffix(1);
    std::string decoded = utf8_lossy(percent_decode(path));
    if (decoded.starts_with('/')) decoded.erase(0, 1);
    return decoded.empty() ? std::string("index.html") : decoded;
}

// Step two: "/" and "\" both separate segments, empty segments are dropped.
// ".." stays as text: lookups compare whole keys, so nothing outside the stored set is reachable.
std::string key_of(std::string_view path) {
    // Every key starts with "/" and has no empty segments: "a//b\c" becomes "/a/b/c". The stored
    // keys must have this form for a lookup to match.
    std::string key;
    std::size_t start = 0;
    // The last segment sets start to size + 1, which ends the loop. When the text ends in a
    // separator, start equals size for one more round, and that empty segment is skipped.
    while (start <= path.size()) {
        std::size_t end = path.find_first_of("/\\", start);
        if (end == std::string_view::npos) end = path.size();
        if (end > start) {
            key += '/';
            key.append(path.substr(start, end - start));
        }
        start = end + 1;
    }
    return key.empty() ? std::string("/") : key;
}

}  // namespace

// Gives the same key that serve_asset tries first: "/docs//a.js" becomes "/docs/a.js".
std::string asset_key(std::string_view request_path) { return key_of(decoded_path(request_path)); }

std::string_view asset_content_type(std::string_view key, std::span<const unsigned char> bytes) {
    const auto slash = key.rfind('/');
    // Looks for the dot in the last segment only, so "/v1.2/readme" has no extension and its type
    // comes from the bytes.
    const auto name = slash == std::string_view::npos ? key : key.substr(slash + 1);
    if (const auto dot = name.rfind('.'); dot != std::string_view::npos) {
        std::string ext(name.substr(dot));
        for (auto& c : ext) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
        for (const auto& rule : kTypes)
            if (rule.extension == ext) return rule.type;
    }
    // No known extension: a few signatures, else plain bytes.
    static constexpr unsigned char kPng[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    if (bytes.size() >= sizeof kPng && std::equal(std::begin(kPng), std::end(kPng), bytes.begin())) return "image/png";
    std::string head;
    // Collects up to 16 lower-cased bytes after any leading white space. That is enough for the
    // longer mark below, "<!doctype html", which has 14 characters.
    for (std::size_t i = 0; i < bytes.size() && head.size() < 16; ++i) {
        const auto c = static_cast<char>(bytes[i]);
        if (head.empty() && (c == ' ' || c == '\n' || c == '\r' || c == '\t')) continue;
        head.push_back(static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c));
    }
    if (head.starts_with("<!doctype html") || head.starts_with("<html")) return "text/html";
    return "application/octet-stream";
}

// Parses the policy into directives, adds each hash and writes it out again, keeping the order and
// dropping empty directives. "default-src 'self'; img-src x" with the script hash 'sha256-A'
// becomes "default-src 'self'; img-src x; script-src 'self' 'sha256-A'".
std::string policy_with_hashes(std::string_view policy, std::span<const CspHash> hashes) {
    struct Directive {
        std::string name;
        std::vector<std::string> sources;
    };
    std::vector<Directive> directives;
    std::size_t start = 0;
    while (start <= policy.size()) {
        std::size_t end = policy.find(';', start);
        if (end == std::string_view::npos) end = policy.size();
        const auto words = split_words(policy.substr(start, end - start));
        if (!words.empty()) directives.push_back({std::string(words[0]), {words.begin() + 1, words.end()}});
        start = end + 1;
    }
    const auto find = [&](std::string_view name) -> Directive* {
        for (auto& d : directives)
            if (d.name == name) return &d;
        return nullptr;
    };
    const auto add = [&](std::string_view name, std::string_view source) {
        Directive* d = find(name);
        if (!d) {
            // A new directive starts from default-src, so adding a hash never takes away what was allowed.
            const Directive* fallback = find("default-src");
            // The fallback's sources are copied into the new directive before push_back can move
            // the vector's elements. After that call earlier pointers into `directives` may be
            // stale, so d is taken afresh from back().
            directives.push_back({std::string(name), fallback ? fallback->sources : std::vector<std::string>{}});
            d = &directives.back();
        }
        // A source already present is not repeated, for instance a hash that is both global and
        // the page's own.
        for (const auto& s : d->sources)
            if (s == source) return;
        d->sources.emplace_back(source);
    };
    for (const auto& h : hashes) add(h.kind == CspHashKind::Script ? "script-src" : "style-src", h.source);
    std::string out;
    for (const auto& d : directives) {
        if (!out.empty()) out += "; ";
        out += d.name;
        for (const auto& s : d.sources) out += ' ' + s;
    }
    return out;
}

std::optional<AssetAnswer> serve_asset(const AssetProvider& assets, std::string_view request_path,
                                       std::optional<std::string_view> policy) {
    const std::string path = decoded_path(request_path);
    // The suffixes are added to the decoded path. "/docs" tries "/docs", "/docs.html",
    // "/docs/index.html" and then "/index.html".
    const std::string candidates[] = {key_of(path), key_of(path + ".html"), key_of(path + "/index.html"),
                                      key_of("index.html")};
    for (const auto& key : candidates) {
        auto body = assets.get(key);
        // A file that fails to decompress is passed over like a missing one, and the next
        // candidate is tried.
        if (!body) continue;
        AssetAnswer answer{key, std::move(*body), {}, std::nullopt};
        // Set after the answer is built, because the body has been moved into it and the type may
        // have to be read from those bytes.
        answer.content_type = asset_content_type(key, answer.body);
        if (key.ends_with(".html") && policy)
            answer.content_security_policy = policy_with_hashes(*policy, assets.csp_hashes(key));
        return answer;
    }
    return std::nullopt;
}

}  // namespace vaxel
