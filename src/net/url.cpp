/*
 * Turns address text into a Url and back into text. parse_url cleans the input, then runs a state
 * machine over its bytes, filling the Url's fields in their final encoded form; relative input
 * takes its missing fields from a base. Host text goes through parse_host, which picks the IPv6,
 * opaque, domain or IPv4 reader and returns one canonical spelling. Because the fields are stored
 * already encoded, the Url methods only join them with separators. The helpers above parse_url
 * keep no state; the position and the buffer live inside parse_url.
 */
#include "net/url.hpp"

#include <idn2.h>

#include <algorithm>
#include <array>
#include <charconv>
#include <cstdlib>
#include <memory>

#include <fmt/format.h>

#include "core/false_restrict.hpp"
#include "core/percent_decode.hpp"
#include "core/utf8.hpp"

namespace vaxel::net {
namespace {

// Lies outside the byte range 0 to 255, so a zero byte in the input is never taken for the end.
constexpr int kEof = -1;

bool is_alpha(int c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool is_digit(int c) { return c >= '0' && c <= '9'; }
bool is_hex(int c) { return is_digit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }
bool is_alnum(int c) { return is_alpha(c) || is_digit(c); }
char to_lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }
// The caller must have checked is_hex first. Setting bit 0x20 folds upper case to lower, so 'B'
// and 'b' both give 11.
int hex_value(int c) {
    if (is_digit(c)) return c - '0';
    return (c | 0x20) - 'a' + 10;
}

// The percent-encode sets, each one a superset of the one before it.
bool in_c0_control_set(int c) { return c < 0x20 || c > 0x7E; }
bool in_fragment_set(int c) {
    return in_c0_control_set(c) || c == ' ' || c == '"' || c == '<' || c == '>' || c == '`';
}
bool in_query_set(int c) {
    return in_c0_control_set(c) || c == ' ' || c == '"' || c == '#' || c == '<' || c == '>';
}
bool in_special_query_set(int c) { return in_query_set(c) || c == '\''; }
bool in_path_set(int c) { return in_query_set(c) || c == '?' || c == '^' || c == '`' || c == '{' || c == '}'; }
bool in_userinfo_set(int c) {
    return in_path_set(c) || c == '/' || c == ':' || c == ';' || c == '=' || c == '@' || (c >= '[' && c <= '^') ||
           c == '|';
}

using EncodeSet = bool (*)(int);

// '%' is in none of the sets, so an escape already in the input passes through unchanged and is
// not encoded twice. Bytes above 0x7E are encoded one by one, so a multi-byte UTF-8 character
// becomes several escapes.
void percent_encode(std::string& out, unsigned char c, EncodeSet set) {
    if (set(c)) {
        out += fmt::format("%{:02X}", c);
    } else {
        out += static_cast<char>(c);
    }
}

// Takes byte values; those above 0x7F fall through to false, so the callers decide what becomes of
// non-ASCII text.
bool is_forbidden_host_code_point(int c) {
    switch (c) {
        case 0x00: case '\t': case '\n': case '\r': case ' ': case '#': case '/': case ':': case '<': case '>':
        case '?': case '@': case '[': case '\\': case ']': case '^': case '|':
            return true;
        default:
            return false;
    }
}
// Stricter than the host check: it also refuses the other control characters and '%', because a
// domain has already been percent-decoded when it is tested.
bool is_forbidden_domain_code_point(int c) {
    return is_forbidden_host_code_point(c) || (c >= 0 && c <= 0x1F) || c == '%' || c == 0x7F;
}

// Returns at least one part, even for empty text, so callers may use back() without a check.
// Separators that touch or end the text give empty parts: "a..b" gives "a", "", "b". The parts are
// views into text, which must outlive them.
std::vector<std::string_view> split(std::string_view text, char sep) {
    std::vector<std::string_view> parts;
    std::size_t start = 0;
    for (;;) {
        auto at = text.find(sep, start);
        if (at == std::string_view::npos) {
            parts.push_back(text.substr(start));
            return parts;
        }
        parts.push_back(text.substr(start, at - start));
        start = at + 1;
    }
}

// ---- IPv4 -------------------------------------------------------------------

// A number of an IPv4 address in decimal, octal ("0" prefix) or hexadecimal
// ("0x" prefix). Values above 2^32 saturate: they only need to be "too big".
std::optional<std::uint64_t> parse_ipv4_number(std::string_view in) {
    // An empty part is not a number, so "1..2" fails as an IPv4 address. The later empty check is
    // different: a bare "0x" has lost its prefix by then and counts as 0.
    if (in.empty()) return std::nullopt;
    int radix = 10;
    if (in.size() >= 2 && in[0] == '0' && (in[1] == 'x' || in[1] == 'X')) {
        radix = 16;
        in.remove_prefix(2);
    } else if (in.size() >= 2 && in[0] == '0') {
        // A lone "0" stays decimal, as the prefix needs a second character. "010" is 8, while "08"
        // gives nullopt because 8 is no octal digit.
        radix = 8;
        in.remove_prefix(1);
    }
    if (in.empty()) return 0;
    std::uint64_t value = 0;
    for (char ch : in) {
        int d;
        if (radix == 16 && is_hex(ch)) {
            d = hex_value(ch);
        } else if (is_digit(ch) && ch - '0' < radix) {
            d = ch - '0';
        } else {
            return std::nullopt;
        }
        value = value * radix + d;
        // Clamping after each digit keeps the next multiplication far below the 64-bit limit,
        // however long the input is. The clamp, 2^40, still exceeds the largest limit parse_ipv4
        // tests against, 2^32, so a clamped value is refused there.
        if (value > (std::uint64_t{1} << 40)) value = std::uint64_t{1} << 40;
    }
    return value;
}

// Decides whether a domain must be read as IPv4. Only the last label counts, after one trailing
// dot is dropped: "a.b.7" and "a.0x1f." both say yes, and parse_ipv4 then refuses them for their
// other parts.
bool ends_in_a_number(std::string_view host) {
    auto parts = split(host, '.');
    if (parts.back().empty()) {
        if (parts.size() == 1) return false;
        parts.pop_back();
    }
    auto last = parts.back();
    if (!last.empty() && std::all_of(last.begin(), last.end(), [](char c) { return is_digit(c); })) return true;
    return parse_ipv4_number(last).has_value();
}

Result<std::string> parse_ipv4(std::string_view host) {
    auto parts = split(host, '.');
    // One trailing dot is allowed. The size test keeps at least one part in the list, which
    // numbers.back() below depends on.
    if (parts.back().empty() && parts.size() > 1) parts.pop_back();
    if (parts.size() > 4) return fail("IPv4 address with too many parts");
    std::vector<std::uint64_t> numbers;
    for (auto part : parts) {
        auto n = parse_ipv4_number(part);
        if (!n) return fail("IPv4 address with a non-number part");
        numbers.push_back(*n);
    }
    for (std::size_t i = 0; i + 1 < numbers.size(); ++i) {
        if (numbers[i] > 255) return fail("IPv4 address part out of range");
    }
    // With four parts the last must be below 256, with three below 65536, and with one below 2^32.
    // The part count is 1 to 4 here, so the shift is 8 to 32 bits.
    std::uint64_t limit = std::uint64_t{1} << (8 * (5 - numbers.size()));
    if (numbers.back() >= limit) return fail("IPv4 address out of range");
    std::uint64_t address = numbers.back();
    // Earlier parts go to the high bytes in order: part 0 moves up by 24 bits, part 1 by 16, part
    // 2 by 8. The range checks above keep the parts from overlapping, so addition is enough.
    for (std::size_t i = 0; i + 1 < numbers.size(); ++i) address += numbers[i] << (8 * (3 - i));
    return fmt::format("{}.{}.{}.{}", (address >> 24) & 0xFF, (address >> 16) & 0xFF, (address >> 8) & 0xFF,
                       address & 0xFF);
}

// ---- IPv6 -------------------------------------------------------------------

Result<std::string> parse_ipv6(std::string_view in) {
    // Starts at zero, and the code relies on it: pieces skipped by "::" are never written, and the
    // embedded IPv4 part builds its values on top of the zeros.
    std::array<std::uint16_t, 8> address{};
    int piece = 0;
    // Index of the first piece after "::", or -1 while none was seen. It allows only one "::" and
    // later tells which pieces must move to the end.
    int compress = -1;
    std::size_t p = 0;
    // Reading past the end gives kEof, so the look-ahead below needs no bounds checks of its own.
    auto at = [&](std::size_t i) -> int { return i < in.size() ? static_cast<unsigned char>(in[i]) : kEof; };
    if (at(p) == ':') {
        if (at(p + 1) != ':') return fail("IPv6 address begins with a lone colon");
        p += 2;
        // The "::" itself takes up one piece, which stays zero; it therefore stands for at least
        // one zero piece.
        compress = ++piece;
    }
    while (at(p) != kEof) {
        if (piece == 8) return fail("IPv6 address with too many pieces");
        if (at(p) == ':') {
            if (compress != -1) return fail("IPv6 address with two compressions");
            ++p;
            compress = ++piece;
            continue;
        }
        int value = 0, length = 0;
        while (length < 4 && is_hex(at(p))) {
            value = value * 16 + hex_value(at(p));
            ++p;
            ++length;
        }
        // The digits just read were the start of an IPv4 tail, not a hexadecimal piece. Going back
        // by length reads them again as decimal, and the break at the end of this branch keeps
        // value from being stored.
        if (at(p) == '.') {
            if (length == 0) return fail("IPv6 address with an empty IPv4 part");
            p -= length;
            // The IPv4 tail fills two pieces, so it can start at piece 6 at the latest.
            if (piece > 6) return fail("IPv6 address with too many pieces for IPv4");
            int numbers_seen = 0;
            while (at(p) != kEof) {
                int ipv4_piece = -1;
                if (numbers_seen > 0) {
                    if (at(p) == '.' && numbers_seen < 4) {
                        ++p;
                    } else {
                        return fail("IPv6 address with a bad IPv4 part");
                    }
                }
                if (!is_digit(at(p))) return fail("IPv6 address with a bad IPv4 part");
                while (is_digit(at(p))) {
                    int number = at(p) - '0';
                    if (ipv4_piece == -1) {
                        ipv4_piece = number;
                    } else if (ipv4_piece == 0) {
                        return fail("IPv6 address with a bad IPv4 part");
                    } else {
                        ipv4_piece = ipv4_piece * 10 + number;
                    }
                    if (ipv4_piece > 255) return fail("IPv6 address with an IPv4 part out of range");
                    ++p;
                }
                address[piece] = static_cast<std::uint16_t>(address[piece] * 0x100 + ipv4_piece);
                ++numbers_seen;
                if (numbers_seen == 2 || numbers_seen == 4) ++piece;
            }
            if (numbers_seen != 4) return fail("IPv6 address with a short IPv4 part");
            break;
        } else if (at(p) == ':') {
            ++p;
            // A single colon must be followed by something, so "1:" fails. In "1::" the second
            // colon is found here instead and handled as a compression at the top of the loop.
            if (at(p) == kEof) return fail("IPv6 address ends in a colon");
        } else if (at(p) != kEof) {
            return fail("IPv6 address with an invalid character");
        }
        address[piece] = static_cast<std::uint16_t>(value);
        ++piece;
    }
    if (compress != -1) {
        // Moves the pieces read after "::" to the end, last one first, leaving zeros in the gap.
        // For "::1", compress is 1 and piece is 2, so one swap exchanges address[1] with
        // address[7] and gives 0:0:0:0:0:0:0:1.
        int swaps = piece - compress;
        piece = 7;
        while (piece != 0 && swaps > 0) {
            std::swap(address[piece], address[compress + swaps - 1]);
            --piece;
            --swaps;
        }
    } else if (piece != 8) {
        return fail("IPv6 address with too few pieces");
    }

    // Serialise: the first longest run of two or more zero pieces becomes "::".
    int best = -1, best_len = 1;
    for (int i = 0; i < 8;) {
        if (address[i] != 0) {
            ++i;
            continue;
        }
        int j = i;
        while (j < 8 && address[j] == 0) ++j;
        if (j - i > best_len) {
            best = i;
            best_len = j - i;
        }
        i = j;
    }
    std::string out = "[";
    bool ignore0 = false;
    for (int i = 0; i < 8; ++i) {
        if (ignore0 && address[i] == 0) continue;
        ignore0 = false;
        if (best == i) {
            // Past the first piece, the piece before has already written its own colon, so one
            // more completes "::". At index 0 nothing has been written yet and both are needed.
            out += i == 0 ? "::" : ":";
            ignore0 = true;
            continue;
        }
        out += fmt::format("{:x}", address[i]);
        if (i != 7) out += ':';
    }
    // The brackets are part of the stored host. Adding a port later is then unambiguous, and
    // is_loopback_host compares against "[::1]".
    out += ']';
    return out;
}

// ---- Hosts ------------------------------------------------------------------

struct Idn2Free {
    // Strings returned by libidn2 must go back through idn2_free, so the unique_ptrs below use
    // this as their deleter.
    void operator()(char* p) const { idn2_free(p); }
};

// UTS #46 ToASCII as the Standard asks: non-transitional, CheckHyphens and
// UseSTD3ASCIIRules off, no DNS length check. libidn2 adds the IDNA2008
// code-point rules on top, so a few symbols the Standard admits (such as
// U+2665) are refused here.
Result<std::string> domain_to_ascii(const std::string& domain) {
    // Expects decoded UTF-8. An all-ASCII name takes the short way out; one non-ASCII byte
    // anywhere sends the name through the label loop, where its "xn--" labels are verified as
    // well.
    bool ascii = std::all_of(domain.begin(), domain.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
    if (ascii) {
        // An ASCII name is only lower-cased, "xn--" labels included: the
        // Standard's conformance cases keep even undecodable ones as written.
        std::string lower;
        for (char c : domain) lower += to_lower(c);
        return lower;
    }
    // IDNA works label by label; splitting first keeps libidn2's length and
    // hyphen rules (which the Standard switches off) away from plain labels.
    std::string mapped = domain;
    // These byte sequences count as label separators and must become '.' before the split, or the
    // labels around them would reach libidn2 as one. Searching again from the same position is
    // enough, since the '.' put there cannot match.
    for (std::string_view dot : {"\xE3\x80\x82", "\xEF\xBC\x8E", "\xEF\xBD\xA1"}) {
        for (auto at = mapped.find(dot); at != std::string::npos; at = mapped.find(dot, at)) {
            VAXEL_FALSE_RESTRICT_BEGIN
            mapped.replace(at, dot.size(), ".");
            VAXEL_FALSE_RESTRICT_END
        }
    }
    std::string out;
    bool first = true;
    for (auto label : split(mapped, '.')) {
        if (!first) out += '.';
        first = false;
        std::string text(label);
        bool label_ascii =
            std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
        std::string lower;
        // Empty labels also land here, as all_of is true for an empty range, so doubled or
        // trailing dots survive the rebuild.
        if (label_ascii) {
            for (char c : text) lower += to_lower(c);
            if (!lower.starts_with("xn--")) {
                out += lower;
                continue;
            }
            // A punycode label must decode to a valid label and come back unchanged.
            char* raw = nullptr;
            if (idn2_to_unicode_8z8z(lower.c_str(), &raw, 0) != IDN2_OK) return fail("invalid punycode label");
            std::unique_ptr<char, Idn2Free> unicode(raw);
            char* back = nullptr;
            if (idn2_to_ascii_8z(unicode.get(), &back, IDN2_NONTRANSITIONAL) != IDN2_OK) {
                return fail("invalid punycode label");
            }
            std::unique_ptr<char, Idn2Free> again(back);
            // Decoding and encoding again must give the same text. This refuses a label that
            // decodes but is not the normal spelling of its own result.
            if (lower != again.get()) return fail("invalid punycode label");
            out += lower;
            continue;
        }
        char* raw = nullptr;
        int rc = idn2_to_ascii_8z(text.c_str(), &raw, IDN2_NONTRANSITIONAL);
        if (rc != IDN2_OK) return fail(fmt::format("invalid international domain name: {}", idn2_strerror(rc)));
        std::unique_ptr<char, Idn2Free> ascii_label(raw);
        out += ascii_label.get();
    }
    if (out.empty()) return fail("empty host");
    return out;
}

// Used for hosts of non-special schemes. There is no decoding, lower-casing or IPv4 reading: "ABC"
// stays "ABC", and bytes outside printable ASCII become escapes. Empty input gives an empty host,
// which such schemes may have.
Result<std::string> parse_opaque_host(std::string_view in) {
    std::string out;
    for (char ch : in) {
        auto c = static_cast<unsigned char>(ch);
        if (c != '%' && is_forbidden_host_code_point(c)) return fail("forbidden character in host");
        percent_encode(out, c, in_c0_control_set);
    }
    return out;
}

// ---- Paths ------------------------------------------------------------------

bool equals_ignoring_case(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (to_lower(a[i]) != to_lower(b[i])) return false;
    }
    return true;
}
// The encoded spellings count as dots too, in either case, so "%2E" cannot slip through as an
// ordinary segment name.
bool is_single_dot(std::string_view s) { return s == "." || equals_ignoring_case(s, "%2e"); }
bool is_double_dot(std::string_view s) {
    return s == ".." || equals_ignoring_case(s, ".%2e") || equals_ignoring_case(s, "%2e.") ||
           equals_ignoring_case(s, "%2e%2e");
}
// Accepts "C:" and the older "C|"; the Path state rewrites the second form to the first, which is
// what the normalized check below looks for.
bool is_windows_drive_letter(std::string_view s) {
    return s.size() == 2 && is_alpha(s[0]) && (s[1] == ':' || s[1] == '|');
}
bool is_normalized_windows_drive_letter(std::string_view s) { return s.size() == 2 && is_alpha(s[0]) && s[1] == ':'; }
// The drive letter must be a whole segment: "C|/x" and "C|" match, but "C|x" does not.
bool starts_with_windows_drive_letter(std::string_view s) {
    if (s.size() < 2 || !is_windows_drive_letter(s.substr(0, 2))) return false;
    if (s.size() == 2) return true;
    char c = s[2];
    return c == '/' || c == '\\' || c == '?' || c == '#';
}

void shorten_path(Url& url) {
    if (url.scheme == "file" && url.path.size() == 1 && is_normalized_windows_drive_letter(url.path[0])) return;
    if (!url.path.empty()) url.path.pop_back();
}

// A port equal to this value is not stored by parse_url. "file" is a special scheme too but has no
// default port.
std::optional<std::uint16_t> default_port(std::string_view scheme) {
    if (scheme == "http" || scheme == "ws") return 80;
    if (scheme == "https" || scheme == "wss") return 443;
    if (scheme == "ftp") return 21;
    return std::nullopt;
}

// An opaque path is held as one string in path[0] and has no leading slash; otherwise each segment
// gets a slash before it, so an empty list gives "" and a single empty segment gives "/".
std::string path_text(const Url& url) {
    if (url.opaque_path) return url.path.empty() ? std::string() : url.path.front();
    std::string out;
    for (const auto& segment : url.path) {
        out += '/';
        out += segment;
    }
    return out;
}

// Names the part of the address the next byte belongs to. A state that meets a byte it does not
// own sets the next state and steps the position back, so the new state sees the same byte, or the
// same end of input.
enum class State {
    SchemeStart,
    Scheme,
    NoScheme,
    SpecialRelativeOrAuthority,
    PathOrAuthority,
    Relative,
    RelativeSlash,
    SpecialAuthoritySlashes,
    SpecialAuthorityIgnoreSlashes,
    Authority,
    Host,
    Port,
    File,
    FileSlash,
    FileHost,
    PathStart,
    Path,
    OpaquePath,
    Query,
    Fragment,
};

// Leading and trailing C0 controls and spaces go; tabs and newlines anywhere go.
std::string preprocess(std::string_view input) {
    std::size_t begin = 0, end = input.size();
    while (begin < end && static_cast<unsigned char>(input[begin]) <= 0x20) ++begin;
    while (end > begin && static_cast<unsigned char>(input[end - 1]) <= 0x20) --end;
    std::string out;
    out.reserve(end - begin);
    for (std::size_t i = begin; i < end; ++i) {
        char c = input[i];
        if (c != '\t' && c != '\n' && c != '\r') out += c;
    }
    return out;
}

}  // namespace

// Special schemes treat '\' like '/', run the host through domain and IPv4 rules, and, except for
// "file", need a non-empty host.
bool is_special_scheme(std::string_view scheme) {
    return scheme == "http" || scheme == "https" || scheme == "ws" || scheme == "wss" || scheme == "ftp" ||
           scheme == "file";
}

bool Url::is_special() const { return is_special_scheme(scheme); }

std::string Url::protocol() const { return scheme + ":"; }
std::string Url::hostname() const { return host.value_or(""); }
std::string Url::port_text() const { return port ? std::to_string(*port) : std::string(); }
std::string Url::host_and_port() const {
    if (!host) return {};
    return port ? *host + ":" + std::to_string(*port) : *host;
}
std::string Url::pathname() const { return path_text(*this); }
// A query that is present but empty reads as "" here, while href still writes its "?". The same
// holds for hash and "#".
std::string Url::search() const { return query && !query->empty() ? "?" + *query : std::string(); }
std::string Url::hash() const { return fragment && !fragment->empty() ? "#" + *fragment : std::string(); }

std::string Url::href() const {
    std::string out = scheme + ":";
    if (host) {
        out += "//";
        if (!username.empty() || !password.empty()) {
            out += username;
            if (!password.empty()) out += ":" + password;
            out += '@';
        }
        out += host_and_port();
    } else if (!opaque_path && path.size() > 1 && path[0].empty()) {
        // Without a host, a path whose first segment is empty would begin with "//" and be read
        // back as a host. The "/." prevents that: path "", "x" under scheme "foo" is written
        // "foo:/.//x", and the dot segment vanishes on parsing.
        out += "/.";
    }
    out += path_text(*this);
    if (query) out += "?" + *query;
    if (fragment) out += "#" + *fragment;
    return out;
}

// A blob address takes the origin of the address in its path, if that is http or https. The inner
// scheme is therefore never "blob", and the call goes only one level deep. Schemes without an
// origin give the text "null".
std::string Url::origin() const {
    if (scheme == "blob") {
        auto inner = parse_url(path_text(*this));
        if (inner && (inner->scheme == "http" || inner->scheme == "https")) return inner->origin();
        return "null";
    }
    if (scheme == "http" || scheme == "https" || scheme == "ws" || scheme == "wss" || scheme == "ftp") {
        return scheme + "://" + host_and_port();
    }
    return "null";
}

// The result is canonical and can be compared as text. Set opaque for non-special schemes.
// Brackets are tested first, so IPv6 text is read the same way for both kinds.
Result<std::string> parse_host(std::string_view input, bool opaque) {
    if (!input.empty() && input.front() == '[') {
        if (input.back() != ']') return fail("unclosed IPv6 address");
        return parse_ipv6(input.substr(1, input.size() - 2));
    }
    if (opaque) return parse_opaque_host(input);
    std::string domain = utf8_lossy(percent_decode(input));
    auto ascii = domain_to_ascii(domain);
    if (!ascii) return ascii;
    // The check runs on the finished name, since decoding and mapping can bring in characters that
    // the raw input did not show.
    for (char c : *ascii) {
        if (is_forbidden_domain_code_point(static_cast<unsigned char>(c))) return fail("forbidden character in host");
    }
    if (ends_in_a_number(*ascii)) return parse_ipv4(*ascii);
    return ascii;
}

bool is_loopback_host(std::string_view host) { return host == "127.0.0.1" || host == "localhost" || host == "[::1]"; }

// Plain http passes only when the caller allows it and the host is a loopback name; schemes other
// than http and https are refused.
bool is_secure_address(const Url& url, bool allow_loopback_http) {
    if (url.scheme == "https") return true;
    return url.scheme == "http" && allow_loopback_http && is_loopback_host(url.hostname());
}

// base may be null; relative input then fails. The base is only read, and its fields are copied
// into the result. The first violation found ends the parse with an error, so a partly filled Url
// is never returned.
Result<Url> parse_url(std::string_view raw_input, const Url* base) {
    const std::string in = preprocess(raw_input);
    const auto n = static_cast<std::ptrdiff_t>(in.size());
    Url url;
    State state = State::SchemeStart;
    // Collects the scheme, credentials, host, port digits or current path segment. Each state
    // leaves it empty for the next, except SchemeStart, which passes on the first letter, and
    // FileHost, which may pass on a drive letter.
    std::string buffer;
    bool at_sign_seen = false, inside_brackets = false, password_token_seen = false;

    // Looks at the text after byte p, not at p itself, while rest_from below includes byte p.
    auto remaining_starts_with = [&](std::ptrdiff_t p, std::string_view prefix) {
        return p + 1 <= n && std::string_view(in).substr(static_cast<std::size_t>(p + 1)).starts_with(prefix);
    };
    auto rest_from = [&](std::ptrdiff_t p) {
        return p < n ? std::string_view(in).substr(static_cast<std::size_t>(p)) : std::string_view();
    };

    // Signed, because stepping back from the first byte makes it -1 until the loop's increment.
    // Position n is visited as kEof, so states can finish their buffered text there.
    for (std::ptrdiff_t p = 0;; ++p) {
        const int c = (p >= 0 && p < n) ? static_cast<unsigned char>(in[static_cast<std::size_t>(p)]) : kEof;
        switch (state) {
            case State::SchemeStart:
                if (is_alpha(c)) {
                    buffer += to_lower(static_cast<char>(c));
                    state = State::Scheme;
                } else {
                    state = State::NoScheme;
                    --p;
                }
                break;

            case State::Scheme:
                if (is_alnum(c) || c == '+' || c == '-' || c == '.') {
                    buffer += to_lower(static_cast<char>(c));
                } else if (c == ':') {
                    // The clear that follows is needed: a moved-from string has no guaranteed
                    // content, and the next state expects an empty buffer.
                    url.scheme = std::move(buffer);
                    buffer.clear();
                    if (url.scheme == "file") {
                        state = State::File;
                    } else if (url.is_special() && base && base->scheme == url.scheme) {
                        state = State::SpecialRelativeOrAuthority;
                    } else if (url.is_special()) {
                        state = State::SpecialAuthoritySlashes;
                    } else if (remaining_starts_with(p, "/")) {
                        state = State::PathOrAuthority;
                        // Skips the slash already seen. In "foo:/bar" the next byte read is 'b',
                        // so PathOrAuthority decides on the second slash position.
                        ++p;
                    } else {
                        url.opaque_path = true;
                        url.path = {""};
                        state = State::OpaquePath;
                    }
                } else {
                    buffer.clear();
                    state = State::NoScheme;
                    // No scheme after all, as in "a/b". The increment brings the position to 0,
                    // and the whole input is read again as relative.
                    p = -1;
                }
                break;

            case State::NoScheme:
                // Later states use base without a null check and depend on this test. An opaque
                // base has no segments to resolve against, so it accepts only a fragment.
                if (!base || (base->opaque_path && c != '#')) return fail("relative address without a base");
                if (base->opaque_path && c == '#') {
                    url.scheme = base->scheme;
                    url.path = base->path;
                    url.opaque_path = true;
                    url.query = base->query;
                    url.fragment = "";
                    state = State::Fragment;
                } else if (base->scheme != "file") {
                    state = State::Relative;
                    --p;
                } else {
                    state = State::File;
                    --p;
                }
                break;

            case State::SpecialRelativeOrAuthority:
                if (c == '/' && remaining_starts_with(p, "/")) {
                    state = State::SpecialAuthorityIgnoreSlashes;
                    ++p;
                } else {
                    state = State::Relative;
                    --p;
                }
                break;

            case State::PathOrAuthority:
                if (c == '/') {
                    state = State::Authority;
                } else {
                    state = State::Path;
                    --p;
                }
                break;

            case State::Relative:
                url.scheme = base->scheme;
                if (c == '/' || (url.is_special() && c == '\\')) {
                    state = State::RelativeSlash;
                } else {
                    url.username = base->username;
                    url.password = base->password;
                    url.host = base->host;
                    url.port = base->port;
                    url.path = base->path;
                    url.query = base->query;
                    if (c == '?') {
                        url.query = "";
                        state = State::Query;
                    } else if (c == '#') {
                        url.fragment = "";
                        state = State::Fragment;
                    } else if (c != kEof) {
                        url.query.reset();
                        shorten_path(url);
                        state = State::Path;
                        --p;
                    }
                }
                break;

            case State::RelativeSlash:
                if (url.is_special() && (c == '/' || c == '\\')) {
                    state = State::SpecialAuthorityIgnoreSlashes;
                } else if (c == '/') {
                    state = State::Authority;
                } else {
                    // A single leading slash keeps the base's host but not its path: url.path is
                    // still empty here, so the new path replaces it whole.
                    url.username = base->username;
                    url.password = base->password;
                    url.host = base->host;
                    url.port = base->port;
                    state = State::Path;
                    --p;
                }
                break;

            case State::SpecialAuthoritySlashes:
                state = State::SpecialAuthorityIgnoreSlashes;
                if (c == '/' && remaining_starts_with(p, "/")) {
                    ++p;
                } else {
                    --p;
                }
                break;

            case State::SpecialAuthorityIgnoreSlashes:
                if (c != '/' && c != '\\') {
                    state = State::Authority;
                    --p;
                }
                break;

            case State::Authority:
                if (c == '@') {
                    // The earlier '@' turned out to belong to the credentials, so it is put back
                    // in encoded form. In "a@b@h" the second '@' makes the buffer "%40b", and the
                    // username ends as "a%40b".
                    if (at_sign_seen) buffer.insert(0, "%40");
                    at_sign_seen = true;
                    for (char ch : buffer) {
                        // Only the first colon separates name from password. The flag outlives
                        // this loop, so text before a later '@' still goes to the password.
                        if (ch == ':' && !password_token_seen) {
                            password_token_seen = true;
                            continue;
                        }
                        percent_encode(password_token_seen ? url.password : url.username,
                                       static_cast<unsigned char>(ch), in_userinfo_set);
                    }
                    buffer.clear();
                } else if (c == kEof || c == '/' || c == '?' || c == '#' || (url.is_special() && c == '\\')) {
                    if (at_sign_seen && buffer.empty()) return fail("credentials without a host");
                    p -= static_cast<std::ptrdiff_t>(buffer.size()) + 1;
                    buffer.clear();
                    state = State::Host;
                } else {
                    buffer += static_cast<char>(c);
                }
                break;

            case State::Host:
                // Colons inside brackets belong to an IPv6 address; only one outside them starts
                // the port.
                if (c == ':' && !inside_brackets) {
                    if (buffer.empty()) return fail("missing host");
                    auto host = parse_host(buffer, !url.is_special());
                    if (!host) return std::unexpected(host.error());
                    url.host = std::move(*host);
                    buffer.clear();
                    state = State::Port;
                } else if (c == kEof || c == '/' || c == '?' || c == '#' || (url.is_special() && c == '\\')) {
                    --p;
                    if (url.is_special() && buffer.empty()) return fail("missing host");
                    auto host = parse_host(buffer, !url.is_special());
                    if (!host) return std::unexpected(host.error());
                    url.host = std::move(*host);
                    buffer.clear();
                    state = State::PathStart;
                } else {
                    if (c == '[') inside_brackets = true;
                    if (c == ']') inside_brackets = false;
                    buffer += static_cast<char>(c);
                }
                break;

            case State::Port:
                if (is_digit(c)) {
                    buffer += static_cast<char>(c);
                } else if (c == kEof || c == '/' || c == '?' || c == '#' || (url.is_special() && c == '\\')) {
                    if (!buffer.empty()) {
                        std::uint32_t port = 0;
                        for (char d : buffer) {
                            port = port * 10 + static_cast<std::uint32_t>(d - '0');
                            if (port > 65535) return fail("port out of range");
                        }
                        if (default_port(url.scheme) == port) {
                            url.port.reset();
                        } else {
                            url.port = static_cast<std::uint16_t>(port);
                        }
                        buffer.clear();
                    }
                    state = State::PathStart;
                    --p;
                } else {
                    return fail("invalid port");
                }
                break;

            case State::File:
                url.scheme = "file";
                url.host = "";
                if (c == '/' || c == '\\') {
                    state = State::FileSlash;
                } else if (base && base->scheme == "file") {
                    url.host = base->host;
                    url.path = base->path;
                    url.query = base->query;
                    if (c == '?') {
                        url.query = "";
                        state = State::Query;
                    } else if (c == '#') {
                        url.fragment = "";
                        state = State::Fragment;
                    } else if (c != kEof) {
                        url.query.reset();
                        // Input such as "C|/x" names its own drive, so the base path is dropped
                        // whole; other relative input replaces only the last segment.
                        if (!starts_with_windows_drive_letter(rest_from(p))) {
                            shorten_path(url);
                        } else {
                            url.path.clear();
                        }
                        state = State::Path;
                        --p;
                    }
                } else {
                    state = State::Path;
                    --p;
                }
                break;

            case State::FileSlash:
                if (c == '/' || c == '\\') {
                    state = State::FileHost;
                } else {
                    if (base && base->scheme == "file") {
                        url.host = base->host;
                        if (!starts_with_windows_drive_letter(rest_from(p)) && !base->path.empty() &&
                            is_normalized_windows_drive_letter(base->path[0])) {
                            url.path.push_back(base->path[0]);
                        }
                    }
                    state = State::Path;
                    --p;
                }
                break;

            case State::FileHost:
                if (c == kEof || c == '/' || c == '\\' || c == '?' || c == '#') {
                    --p;
                    if (is_windows_drive_letter(buffer)) {
                        state = State::Path;  // the buffer becomes the first segment
                    } else if (buffer.empty()) {
                        url.host = "";
                        state = State::PathStart;
                    } else {
                        auto host = parse_host(buffer, !url.is_special());
                        if (!host) return std::unexpected(host.error());
                        if (*host == "localhost") host->clear();
                        url.host = std::move(*host);
                        buffer.clear();
                        state = State::PathStart;
                    }
                } else {
                    buffer += static_cast<char>(c);
                }
                break;

            case State::PathStart:
                if (url.is_special()) {
                    state = State::Path;
                    if (c != '/' && c != '\\') --p;
                } else if (c == '?') {
                    url.query = "";
                    state = State::Query;
                } else if (c == '#') {
                    url.fragment = "";
                    state = State::Fragment;
                } else if (c != kEof) {
                    state = State::Path;
                    if (c != '/') --p;
                }
                break;

            case State::Path: {
                const bool slash = c == '/' || (url.is_special() && c == '\\');
                if (c == kEof || slash || c == '?' || c == '#') {
                    if (is_double_dot(buffer)) {
                        shorten_path(url);
                        // Without a slash after the dots, an empty segment keeps the trailing
                        // slash: "/a/b/.." becomes "/a/", not "/a". A single dot at the end is
                        // treated likewise, and one followed by a slash adds nothing.
                        if (!slash) url.path.emplace_back();
                    } else if (is_single_dot(buffer) && !slash) {
                        url.path.emplace_back();
                    } else if (!is_single_dot(buffer)) {
                        // Rewrites "C|" to "C:" for the first segment only, so that shorten_path
                        // recognises the drive and keeps it.
                        if (url.scheme == "file" && url.path.empty() && is_windows_drive_letter(buffer)) buffer[1] = ':';
                        url.path.push_back(buffer);
                    }
                    buffer.clear();
                    if (c == '?') {
                        url.query = "";
                        state = State::Query;
                    } else if (c == '#') {
                        url.fragment = "";
                        state = State::Fragment;
                    }
                } else {
                    // The buffer holds encoded text, so the dot tests above see "%2e" as it was
                    // typed. '|' is not in the path set, which lets the drive letter test match
                    // "C|".
                    percent_encode(buffer, static_cast<unsigned char>(c), in_path_set);
                }
                break;
            }

            case State::OpaquePath:
                if (c == '?') {
                    url.query = "";
                    state = State::Query;
                } else if (c == '#') {
                    url.fragment = "";
                    state = State::Fragment;
                } else if (c == ' ') {
                    // A space right before the query or fragment would be lost
                    // when the URL is read again, so it is kept encoded.
                    url.path[0] += (remaining_starts_with(p, "?") || remaining_starts_with(p, "#")) ? "%20" : " ";
                } else if (c != kEof) {
                    percent_encode(url.path[0], static_cast<unsigned char>(c), in_c0_control_set);
                }
                break;

            case State::Query:
                if (c == '#') {
                    url.fragment = "";
                    state = State::Fragment;
                } else if (c != kEof) {
                    // The states that lead here set query to an empty string first, and this
                    // dereference depends on it. The same holds for fragment in the next state.
                    percent_encode(*url.query, static_cast<unsigned char>(c),
                                   url.is_special() ? in_special_query_set : in_query_set);
                }
                break;

            case State::Fragment:
                if (c != kEof) percent_encode(*url.fragment, static_cast<unsigned char>(c), in_fragment_set);
                break;
        }
        // Ends only after a state has handled kEof without stepping back. A state that passes the
        // end on leaves the position at n - 1, so the loop runs once more for the next state.
        if (p >= n) break;
    }
    return url;
}

}  // namespace vaxel::net
