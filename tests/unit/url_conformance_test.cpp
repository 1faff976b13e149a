// Measures the URL parser against the URL Standard's own conformance cases
// (tests/unit/url_testdata, from the web-platform-tests project). Every case
// runs; the suite fails only when fewer pass than the floor reached so far.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <fstream>
#include <iostream>
#include <sstream>

#include "build_settings.hpp"
#include "core/json.hpp"
#include "net/url.hpp"

namespace vaxel::net {
namespace {

// Raised as the parser improves; never lowered.
constexpr int kParserFloor = 889;
// Fewest cases from toascii.json that must pass. It is kept apart from the parser floor because
// the two tests read different files and count separately.
constexpr int kHostFloor = 75;

std::string data_path(const char* name) {
    return std::string(VAXEL_SOURCE_DIR) + "/tests/unit/url_testdata/" + name;
}

// Looks at the first four characters only, so the caller may pass the whole rest of the text;
// fewer than four gives false. The cast is needed because isxdigit is undefined for negative char
// values.
bool is_hex4(std::string_view s) {
    return s.size() >= 4 && std::all_of(s.begin(), s.begin() + 4, [](char c) { return std::isxdigit(static_cast<unsigned char>(c)); });
}

// The inputs are JavaScript strings and some hold lone surrogates, which a URL
// parser sees as U+FFFD; JSON libraries refuse them, so they are swapped first.
std::string replace_lone_surrogates(const std::string& text) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '\\' || i + 1 >= text.size()) {
            out += text[i];
            continue;
        }
        if (text[i + 1] != 'u' || !is_hex4(std::string_view(text).substr(i + 2))) {
            out += text.substr(i, 2);
            ++i;
            continue;
        }
        unsigned unit = std::stoul(text.substr(i + 2, 4), nullptr, 16);
        bool high = unit >= 0xD800 && unit <= 0xDBFF, low = unit >= 0xDC00 && unit <= 0xDFFF;
        if (high && text.compare(i + 6, 2, "\\u") == 0 && is_hex4(std::string_view(text).substr(i + 8))) {
            unsigned next = std::stoul(text.substr(i + 8, 4), nullptr, 16);
            if (next >= 0xDC00 && next <= 0xDFFF) {
                out += text.substr(i, 12);
                i += 11;
                continue;
            }
        }
        // A high surrogate followed by something else is replaced alone; what follows is examined
        // on the next round.
        out += (high || low) ? std::string("\\uFFFD") : text.substr(i, 6);
        i += 5;
    }
    return out;
}

// The surrogates are swapped in the raw text, since parsing would already refuse them. A file that
// cannot be read leaves empty text, which makes the parse throw, so the test does not go on with
// no cases.
Json load(const char* name) {
    std::ifstream in(data_path(name));
    std::stringstream text;
    text << in.rdbuf();
    return Json::parse(replace_lone_surrogates(text.str()));
}

// Compares every component the case lists; answers the first mismatch.
std::optional<std::string> mismatch(const Url& url, const Json& expected) {
    const std::pair<const char*, std::string> actual[] = {
        {"href", url.href()},           {"protocol", url.protocol()}, {"username", url.username},
        {"password", url.password},     {"host", url.host_and_port()}, {"hostname", url.hostname()},
        {"port", url.port_text()},      {"pathname", url.pathname()}, {"search", url.search()},
        {"hash", url.hash()},           {"origin", url.origin()},
    };
    // A component the case does not list is not judged, so cases without an "origin", for example,
    // are compared on the rest.
    for (const auto& [key, value] : actual) {
        if (expected.contains(key) && expected[key].get<std::string>() != value) {
            return std::string(key) + ": got \"" + value + "\", want \"" + expected[key].get<std::string>() + "\"";
        }
    }
    return std::nullopt;
}

TEST(UrlConformance, standard_cases_pass_at_or_above_the_floor) {
    const Json cases = load("urltestdata.json");
    int total = 0, passed = 0;
    std::vector<std::string> failures;
    for (const auto& item : cases) {
        // The list also holds plain strings, which are remarks between the cases; they count
        // neither as passed nor in the total.
        if (!item.is_object()) continue;
        ++total;
        const auto input = item["input"].get<std::string>();
        std::optional<Url> base;
        if (item.contains("base") && item["base"].is_string()) {
            auto parsed = parse_url(item["base"].get<std::string>());
            // A base that does not parse settles the case without looking at the input: it passes
            // if failure is expected, and otherwise adds to the total only.
            if (!parsed) {
                if (item.value("failure", false)) ++passed;
                continue;
            }
            base = *parsed;
        }
        auto url = parse_url(input, base ? &*base : nullptr);
        if (item.value("failure", false)) {
            if (!url) {
                ++passed;
            } else {
                failures.push_back(input + " -> should fail, got " + url->href());
            }
            continue;
        }
        if (!url) {
            failures.push_back(input + " -> failed: " + url.error());
            continue;
        }
        if (auto diff = mismatch(*url, item)) {
            failures.push_back(input + " -> " + *diff);
        } else {
            ++passed;
        }
    }
    for (const auto& f : failures) std::cout << "  url case not passed: " << f << "\n";
    std::cout << "URL Standard conformance: " << passed << " of " << total << " parser cases pass\n";
    RecordProperty("url_cases_passed", passed);
    RecordProperty("url_cases_total", total);
    // Only the number of passes is judged, so one case can break while another starts to pass. The
    // printed list shows which ones.
    EXPECT_GE(passed, kParserFloor);
}

TEST(UrlConformance, domain_to_ascii_cases_pass_at_or_above_the_floor) {
    const Json cases = load("toascii.json");
    int total = 0, passed = 0;
    for (const auto& item : cases) {
        if (!item.is_object()) continue;
        ++total;
        const auto input = item["input"].get<std::string>();
        auto url = parse_url("https://" + input + "/x");
        // A null output means the host must be refused. Otherwise the path is checked too, because
        // a delimiter in the input would end the host early: "a/b" would give the path "/b/x".
        bool ok = item["output"].is_null() ? !url.has_value()
                                           : (url && url->host_and_port() == item["output"].get<std::string>() &&
                                              url->pathname() == "/x");
        if (ok) {
            ++passed;
        } else {
            std::cout << "  host case not passed: " << input << " -> " << (url ? url->host_and_port() : url.error())
                      << "\n";
        }
    }
    std::cout << "URL Standard conformance: " << passed << " of " << total << " host cases pass\n";
    EXPECT_GE(passed, kHostFloor);
}

}  // namespace
}  // namespace vaxel::net
