// Storage (uploads and downloads) and the pages that link previews fetch.
//
// Exports: POST /v1/projects/export, /v1/projects/report/export and
// /v1/artifacts/export answer {base64, filename} with a small file.
// Storage: POST /v1/documents/url hands out a signed-looking download link,
// /v1/documents/upload-url a signed-looking upload link and key, and
// /v1/documents/finalize turns an uploaded key into a document. The links are
// GET and PUT /storage/<key>?X-Amz-...&X-Amz-Signature=<sig>; a wrong or
// missing signature answers 403, and so does a request that carries an
// Authorization header (storage accepts one kind of credential only).
// Tests may put data.["_storageRules"][key] = {"putStatus": 403} or
// {"getStatus": 404} to make storage refuse.
//
// Pages: GET /pages/<slug> is a cited page with link-card metadata. Shapes for
// tests:
//   /pages/status/<code>            that status, with a small HTML body
//   /pages/redirect/<n>             n redirects in a row, then a page
//   /pages/redirect-to?location=<u> one redirect to any address (file:, ftp:)
//   /pages/slow                     the head and a title, then a byte every 200 ms for 30 s
//   /pages/huge?mb=<n>              a page of n MB (default 50), generated as it is sent
//   /pages/gzip                     a large body labelled Content-Encoding: gzip
//   /pages/bare                     no title, no description, only a site name
#include <fmt/format.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "standin/routes_service_support.hpp"

namespace standin {
namespace {

using service::list_of;
using service::post_route;
using service::text_of;

// The fixed part of each storage link. signature_ok reads only the X-Amz-Signature that signed_url
// appends; these parameters give the link its familiar shape. The 900 here and the expiresIn of
// the download reply belong together.
const char* const kAmzQuery =
    "X-Amz-Algorithm=AWS4-HMAC-SHA256&X-Amz-Credential=STANDINKEY%2F20240101%2Feu-north-1%2Fs3%2Faws4_request"
    "&X-Amz-Date=20240101T000000Z&X-Amz-Expires=900&X-Amz-SignedHeaders=host";

// A storage address for `key`, remembering its signature.
std::string signed_url(State& state, const std::string& key, const char* purpose) {
    // The signature is a random token, not a computed one, so it has to be stored to be checked
    // later. A new link for the same key and purpose overwrites the stored token, and the earlier
    // link stops working.
    std::string signature = State::random_token(24);
    state.data["_storageSignatures"][std::string(purpose) + ":" + key] = signature;
    return fmt::format("{}/storage/{}?{}&X-Amz-Signature={}", state.base_url, key, kAmzQuery, signature);
}

// The purpose is part of the stored name, so a link made for "get" does not pass for a "put" of
// the same key. An unknown key, a missing parameter and a stored value that isn't a string all
// give false. The is_string test has to stand before get_ref, which throws on any other type.
bool signature_ok(State& state, const httplib::Request& req, const std::string& key, const char* purpose) {
    // Before the first link is made, operator[] creates a null here, and find on a null returns
    // end.
    const Json& sigs = state.data["_storageSignatures"];
    auto it = sigs.find(std::string(purpose) + ":" + key);
    return it != sigs.end() && req.has_param("X-Amz-Signature") && it->is_string() &&
           req.get_param_value("X-Amz-Signature") == it->get_ref<const std::string&>();
}

// Looks up the status a test has set for this key. 0 means that there is no rule, which lets the
// callers test the result directly in an if: with {"putStatus": 403} under a key, "putStatus"
// gives 403 and "getStatus" gives 0.
int storage_rule(State& state, const std::string& key, const char* rule) {
    const Json& rules = state.data["_storageRules"];
    auto it = rules.find(key);
    if (it == rules.end() || !it->is_object()) return 0;
    return it->value(rule, 0);
}

// A tiny but well-formed PDF showing one line of text.
std::string demo_pdf(const std::string& line) {
    std::string text;
    for (char c : line) {
        // Parentheses delimit a PDF string and the backslash escapes, so all three need a
        // backslash in front: "a(b)" becomes "a\(b\)".
        if (c == '(' || c == ')' || c == '\\') text += '\\';
        text += c;
    }
    // Built from the escaped text, because the Length in object 4 has to count the bytes as they
    // are written.
    const std::string stream = fmt::format("BT /F1 18 Tf 72 720 Td ({}) Tj ET", text);
    // An object's number is its position plus one, and references such as "4 0 R" are written by
    // hand. Inserting or moving an object means renumbering them, and the catalog has to stay
    // first because the trailer names object 1 as Root.
    std::vector<std::string> objects = {
        "<< /Type /Catalog /Pages 2 0 R >>",
        "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents 4 0 R /Resources << /Font << /F1 5 0 R >> >> >>",
        fmt::format("<< /Length {} >>\nstream\n{}\nendstream", stream.size(), stream),
        "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>",
    };
    std::string out = "%PDF-1.4\n";
    std::vector<std::size_t> offsets;
    for (std::size_t i = 0; i < objects.size(); ++i) {
        // The cross-reference table needs the byte at which each object begins, so the size is
        // taken before the object is appended. The first offset is 9, the length of the header
        // line with its newline.
        offsets.push_back(out.size());
        out += fmt::format("{} 0 obj\n{}\nendobj\n", i + 1, objects[i]);
    }
    const std::size_t xref = out.size();
    // The table also counts the free entry number 0, so five objects give "0 6" here and Size 6 in
    // the trailer.
    out += fmt::format("xref\n0 {}\n0000000000 65535 f \n", objects.size() + 1);
    // The format fixes each entry at 20 bytes: ten digits, a space, five digits, a space, the n, a
    // space and the newline. The space before the newline is part of that count.
    for (auto o : offsets) out += fmt::format("{:010} 00000 n \n", o);
    out += fmt::format("trailer\n<< /Size {} /Root 1 0 R >>\nstartxref\n{}\n%%EOF\n", objects.size() + 1, xref);
    return out;
}

// Turns each three bytes into four characters and pads what is left over with "=": "Man" gives
// "TWFu", "Ma" gives "TWE=" and "M" gives "TQ==". Empty input gives empty text.
std::string base64(const std::string& bytes) {
    static constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    std::size_t i = 0;
    for (; i + 2 < bytes.size(); i += 3) {
        // The casts to unsigned char matter: a byte of 0x80 or more could otherwise be a negative
        // char, and its sign bits would overwrite the neighbouring bytes in v.
        unsigned v = (static_cast<unsigned char>(bytes[i]) << 16) | (static_cast<unsigned char>(bytes[i + 1]) << 8) |
                     static_cast<unsigned char>(bytes[i + 2]);
        for (int s = 18; s >= 0; s -= 6) out += kAlphabet[(v >> s) & 63];
    }
    // One byte left: its 8 bits fill two characters, the second padded with zero bits, and two "="
    // complete the group of four.
    if (i + 1 == bytes.size()) {
        unsigned v = static_cast<unsigned char>(bytes[i]) << 16;
        out += kAlphabet[(v >> 18) & 63];
        out += kAlphabet[(v >> 12) & 63];
        out += "==";
    } else if (i + 2 == bytes.size()) {
        // Two bytes left: 16 bits need three characters, so one "=" is enough.
        unsigned v = (static_cast<unsigned char>(bytes[i]) << 16) | (static_cast<unsigned char>(bytes[i + 1]) << 8);
        out += kAlphabet[(v >> 18) & 63];
        out += kAlphabet[(v >> 12) & 63];
        out += kAlphabet[(v >> 6) & 63];
        out += '=';
    }
    return out;
}

// The exported file for a format: a PDF for "pdf", a plain text otherwise.
Json export_reply(const std::string& title, const std::string& format) {
    const std::string extension = format.empty() ? "docx" : format;
    const std::string bytes = extension == "pdf" ? demo_pdf(title) : title + "\n\nExported by the Vaxel stand-in.\n";
    return {{"base64", base64(bytes)}, {"filename", fmt::format("{}.{}", title, extension)}};
}

// Gives null when no project has this uuid, and callers test for that before they use the result.
Json* find_project(State& s, const std::string& uuid) { return service::find_by(list_of(s, "projects"), "uuid", uuid); }

void add_export_routes(Routes& routes, State& state) {
    post_route(routes, state, "/v1/projects/export", [](State& s, const Json& body, httplib::Response& res) {
        if (!service::require_texts(body, {"uuid", "format"}, res)) return;
        Json* project = find_project(s, text_of(body, "uuid"));
        if (!project) return service::not_found(res, "project");
        send_json(res, 200, export_reply(project->value("name", "Project") + " — Research Export", text_of(body, "format")));
    });
    post_route(routes, state, "/v1/projects/report/export", [](State& s, const Json& body, httplib::Response& res) {
        if (!service::require_texts(body, {"projectUuid", "reportUuid", "format"}, res)) return;
        if (!find_project(s, text_of(body, "projectUuid"))) return service::not_found(res, "project");
        Json* report = service::find_by(list_of(s, "reports", text_of(body, "projectUuid")), "uuid",
                                        text_of(body, "reportUuid"));
        if (!report) return service::not_found(res, "report");
        // The inner lookup supplies the default of the outer one: name wins, then title, then the
        // fixed word.
        std::string title = report->value("name", report->value("title", "Report"));
        // The index counts from zero but the title counts from one, so itemIndex 0 adds "item 1".
        // A missing, negative or fractional index leaves the title as it is.
        if (body.contains("itemIndex") && body["itemIndex"].is_number_unsigned()) {
            title += fmt::format(" — item {}", body["itemIndex"].get<std::uint64_t>() + 1);
        }
        send_json(res, 200, export_reply(title, text_of(body, "format")));
    });
    post_route(routes, state, "/v1/artifacts/export", [](State& s, const Json& body, httplib::Response& res) {
        if (!service::require_texts(body, {"projectUuid", "cuid", "format"}, res)) return;
        // The lookup covers the named project's artifacts, so the right cuid with the wrong
        // project is answered as not found.
        Json* artifact = service::find_by(list_of(s, "artifacts", text_of(body, "projectUuid")), "cuid",
                                          text_of(body, "cuid"));
        if (!artifact) return service::not_found(res, "document");
        // Here title is preferred to name, the reverse of the report export.
        send_json(res, 200, export_reply(artifact->value("title", artifact->value("name", "Document")),
                                         text_of(body, "format")));
    });
}

void add_link_routes(Routes& routes, State& state) {
    post_route(routes, state, "/v1/documents/url", [](State& s, const Json& body, httplib::Response& res) {
        if (!service::require_texts(body, {"projectUuid", "cuid"}, res)) return;
        const std::string cuid = text_of(body, "cuid");
        Json* doc = service::find_by(list_of(s, "documents", text_of(body, "projectUuid")), "cuid", cuid);
        if (!doc) return service::not_found(res, "document");
        // A finalized upload carries the key its bytes were stored under. A document without one
        // gets a key made from its cuid, such as "documents/d1"; upload-url hands out keys under
        // "uploads/", so a download of the former normally ends in the generated PDF.
        const std::string key = doc->value("_s3Key", "documents/" + cuid);
        send_json(res, 200, {{"url", signed_url(s, key, "get")}, {"expiresIn", 900}});
    });
    post_route(routes, state, "/v1/documents/upload-url", [](State& s, const Json& body, httplib::Response& res) {
        if (!service::require_texts(body, {"projectUuid"}, res)) return;
        // contains has to come first, since operator[] on a const object requires the key to
        // exist; the type is tested before has_text looks inside.
        if (!body.contains("file") || !body["file"].is_object() || !service::has_text(body["file"], "name")) {
            return service::invalid(res, "file is required");
        }
        if (!find_project(s, text_of(body, "projectUuid"))) return service::not_found(res, "project");
        const std::string key = fmt::format("uploads/{}/{}", text_of(body, "projectUuid"), s.new_id("obj"));
        // Opens the upload record. stored stays false until the PUT handler has received the
        // bytes, and finalize refuses the key until then.
        s.data["_storageUploads"][key] = {{"file", body["file"]}, {"stored", false}};
        send_json(res, 200, {{"uploadUrl", signed_url(s, key, "put")}, {"s3Key", key}});
    });
    // The last of three steps: upload-url hands out the key, the client PUTs the bytes to the
    // link, and this call makes a document of them. Called earlier, it answers that nothing was
    // uploaded.
    post_route(routes, state, "/v1/documents/finalize", [](State& s, const Json& body, httplib::Response& res) {
        if (!service::require_texts(body, {"projectUuid", "s3Key"}, res)) return;
        const std::string key = text_of(body, "s3Key");
        Json& uploads = s.data["_storageUploads"];
        // contains guards the lookup after it: uploads is not const, so operator[] would add a
        // null entry for an unknown key, and value throws on a null.
        if (!uploads.contains(key) || !uploads[key].value("stored", false)) {
            return service::invalid(res, "nothing was uploaded under this key");
        }
        // Without a file in the body an empty object stands in, so the name becomes "upload" and
        // the type the generic binary one.
        const Json file = body.value("file", Json::object());
        const double now = service::clock_now(s);
        // The size comes from what the PUT handler counted, not from the client's request. The
        // creation time and the three later times start from a single clock reading, so their
        // order and distances hold: summarizing after a span of 4, indexing after 12, ready after
        // 20.
        Json doc = {{"cuid", s.new_id("doc")},
                    {"name", file.value("name", "upload")},
                    {"displayName", nullptr},
                    {"status", "uploaded"},
                    {"processingStatus", "queued"},
                    {"indexedAt", nullptr},
                    {"processingError", nullptr},
                    {"fileSize", uploads[key].value("size", std::int64_t{0})},
                    {"mimeType", file.value("type", "application/octet-stream")},
                    {"createdAt", service::iso_time(now)},
                    {"uploadedBy", "Ada Lindqvist"},
                    {"_s3Key", key},
                    {"_summarizingAt", now + service::span(s, 4)},
                    {"_indexingAt", now + service::span(s, 12)},
                    {"_readyAt", now + service::span(s, 20)},
                    {"_summary", "## Summary\n\nThe stand-in read this file and found nothing remarkable.\n"}};
        // The stored record keeps its underscore fields, of which the url route reads _s3Key; the
        // reply is built from public_copy instead of the record itself.
        list_of(s, "documents", text_of(body, "projectUuid")).push_back(doc);
        send_json(res, 200, {{"document", service::public_copy(doc)}});
    });
}

void add_storage_object_routes(Routes& routes, State& state) {
    // The pattern uses .+ because a key contains slashes: "uploads/p1/x" arrives as one capture.
    // The handler takes state.mutex itself and holds it to the end, so the upload record and the
    // object change together.
    routes.put(R"(/storage/(.+))", [&state](const httplib::Request& req, httplib::Response& res, const Captures& c) {
        const std::string& key = c[0];
        std::lock_guard lock(state.mutex);
        if (req.has_header("Authorization") || !signature_ok(state, req, key, "put")) {
            return send_error(res, 403, "AccessDenied", "Request signature does not match");
        }
        // Tested after the signature, so a test sees its chosen status only with a valid link. The
        // return comes before anything is written, which leaves the upload record as it was.
        if (int status = storage_rule(state, key, "putStatus")) {
            return send_error(res, status, "Refused", "storage refused the upload");
        }
        // Adds to the record that upload-url opened, so its file entry survives. A second PUT to
        // the same link replaces the size, type and bytes.
        Json& upload = state.data["_storageUploads"][key];
        upload["stored"] = true;
        upload["size"] = req.body.size();
        upload["contentType"] = req.get_header_value("content-type");
        // Kept as a binary value, because a JSON string has to be UTF-8 and an upload may hold any
        // bytes. The GET handler tests for the same type.
        state.data["_storageObjects"][key] = Json::binary({req.body.begin(), req.body.end()});
        res.status = 200;
        res.set_header("ETag", "\"" + State::random_token(8) + "\"");
    });
    routes.get(R"(/storage/(.+))", [&state](const httplib::Request& req, httplib::Response& res, const Captures& c) {
        const std::string& key = c[0];
        std::lock_guard lock(state.mutex);
        // The "get" signature is a separate one, so the link used for uploading can't be used to
        // read the object back.
        if (req.has_header("Authorization") || !signature_ok(state, req, key, "get")) {
            return send_error(res, 403, "AccessDenied", "Request signature does not match");
        }
        if (int status = storage_rule(state, key, "getStatus")) {
            return send_error(res, status, "Refused", "storage refused the download");
        }
        const Json& objects = state.data["_storageObjects"];
        // Bytes from an earlier PUT are returned as they came; any other correctly signed key
        // falls through to the generated PDF below.
        if (auto it = objects.find(key); it != objects.end() && it->is_binary()) {
            const auto& bytes = it->get_binary();
            // The PUT handler fills the upload record and the object under one lock, so the record
            // exists whenever its object does. That matters because value throws on a null entry.
            const std::string type = state.data["_storageUploads"][key].value("contentType", "application/octet-stream");
            // A PUT without a content type stores an empty text, which the default in the line
            // before doesn't replace, hence the second fallback.
            res.set_content(std::string(bytes.begin(), bytes.end()), type.empty() ? "application/octet-stream" : type);
            return;
        }
        // A seeded document: a small file in its place.
        const std::string name = key.substr(key.rfind('/') + 1);
        res.set_content(demo_pdf("Stand-in copy of " + name), "application/pdf");
    });
}

// ---- cited pages ----

struct PageInfo {
    // Compared with the whole last path segment, including case.
    const char* slug;
    const char* title;
    const char* description;
    const char* site;
};

// The pages with a card of their own. The texts are plain, not HTML, since page_html escapes them.
constexpr PageInfo kPages[] = {
    {"annual-report-2023", "Halvorsen Marine — Annual report 2023",
     "Revenue of NOK 8.4 bn, an operating margin of 11.8% and a growing services business.", "Halvorsen Marine"},
    {"q1-report", "First-quarter report", "Order intake rose 14% on the year; the backlog stands at a record.",
     "Investor relations"},
    {"cfo-change", "Change of chief financial officer", "The board has appointed a new CFO with effect from 1 June.",
     "Newsroom"},
    {"contract-award", "Five-year service contract awarded",
     "A fleet-wide service agreement covering 42 vessels has been signed.", "Newsroom"},
    {"credit-rating-note", "Rating affirmed at BBB-, outlook stable",
     "Leverage is expected to stay below 2.5 times through the cycle.", "Ratings desk"},
    {"industry-survey", "Maritime services survey 2024",
     "Operators expect to spend more on retrofits and less on new builds.", "Industry association"},
};

// Works character by character, so the "&" of an entity just added isn't escaped again: A&B
// becomes A&amp;B. Double quotes are covered because page_html puts the text into double-quoted
// attributes; a single quote passes unchanged, so the result doesn't suit a single-quoted one.
std::string html_escape(std::string_view text) {
    std::string out;
    for (char c : text) {
        switch (c) {
            case '&': out += "&amp;"; break;
            case '<': out += "&lt;"; break;
            case '>': out += "&gt;"; break;
            case '"': out += "&quot;"; break;
            default: out += c;
        }
    }
    return out;
}

// Escapes its three arguments itself, so callers pass plain text; text escaped beforehand would
// show its entities. The numbered placeholders let the title appear in the card, the title element
// and the heading.
std::string page_html(const std::string& title, const std::string& description, const std::string& site) {
    return fmt::format(
        "<!doctype html>\n<html><head>\n<meta charset=\"utf-8\">\n"
        "<meta property=\"og:title\" content=\"{0}\">\n<meta property=\"og:description\" content=\"{1}\">\n"
        "<meta property=\"og:site_name\" content=\"{2}\">\n<title>{0}</title>\n</head>\n"
        "<body><h1>{0}</h1><p>{1}</p></body></html>\n",
        html_escape(title), html_escape(description), html_escape(site));
}

// Makes a title from a slug: "board-minutes_may" becomes "Board Minutes May". Each separator gives
// one space, so two in a row give two.
std::string slug_title(const std::string& slug) {
    std::string out;
    bool start = true;
    for (char c : slug) {
        if (c == '-' || c == '_') {
            out += ' ';
            start = true;
        } else {
            // toupper is undefined for negative values, hence the cast to unsigned char first.
            out += start ? static_cast<char>(std::toupper(static_cast<unsigned char>(c))) : c;
            start = false;
        }
    }
    return out;
}

// The fixed addresses are registered before the general slug route at the end. The first match
// answers, and "slow", "huge", "gzip", "bare" and "redirect-to" would also fit the slug pattern,
// so a new fixed page has to go above it.
void add_cited_page_routes(Routes& routes, State& state) {
    routes.get(R"(/pages/status/(\d{3}))", [](const httplib::Request&, httplib::Response& res, const Captures& c) {
        // The pattern lets through exactly three digits, so stoi has a small number to read.
        res.status = std::stoi(c[0]);
        res.set_content(page_html("Status page", "This page answers with an error status.", "Stand-in"), "text/html");
    });
    routes.get(R"(/pages/redirect/(\d+))", [&state](const httplib::Request&, httplib::Response& res, const Captures& c) {
        const int left = std::stoi(c[0]);
        if (left <= 0) {
            res.set_content(page_html("After the redirects", "The chain ended here.", "Stand-in"), "text/html");
            return;
        }
        // Each hop counts down by one: /pages/redirect/2 leads to 1, then to 0, which answers with
        // the page, so the client follows two redirects.
        res.status = 302;
        res.set_header("Location", fmt::format("{}/pages/redirect/{}", state.base_url, left - 1));
    });
    routes.get(R"(/pages/redirect-to)", [](const httplib::Request& req, httplib::Response& res, const Captures&) {
        res.status = 302;
        res.set_header("Location", req.get_param_value("location"));
    });
    routes.get(R"(/pages/slow)", [](const httplib::Request&, httplib::Response& res, const Captures&) {
        // Sent in chunks, because no length is announced. One call of the provider writes the
        // whole page, and done ends the stream.
        res.set_chunked_content_provider("text/html", [](std::size_t, httplib::DataSink& sink) {
            const std::string head = "<html><head><title>Slow page</title></head><body>";
            if (!sink.write(head.data(), head.size())) return false;
            // 150 pauses of 200 ms make the 30 seconds. A failed write means that the client is
            // gone, and returning false frees the server thread without sitting out the rest.
            for (int i = 0; i < 150; ++i) {
                std::this_thread::sleep_for(std::chrono::milliseconds(200));
                if (!sink.write(".", 1)) return false;
            }
            sink.done();
            return true;
        });
    });
    // Makes a content provider that sends head and then filler up to the announced size. The
    // provider runs after the request handler has returned, so it holds its own copy of head; the
    // routes copy big_page for the same reason.
    auto big_page = [](const std::string& head) {
        return [head](std::size_t offset, std::size_t length, httplib::DataSink& sink) {
            // One shared block of 64 KiB is sent again and again, so a page of many megabytes
            // never exists in memory as a whole.
            static const std::string filler(64 * 1024, 'x');
            while (length > 0) {
                std::string piece;
                // offset counts from the start of the page. With a head of 300 bytes and a request
                // for 1000 from offset 0, substr yields the 300 that exist, and the next round
                // takes 700 from the filler.
                if (offset < head.size()) {
                    piece = head.substr(offset, length);
                } else {
                    piece = filler.substr(0, std::min(length, filler.size()));
                }
                if (!sink.write(piece.data(), piece.size())) return false;
                offset += piece.size();
                length -= piece.size();
            }
            return true;
        };
    };
    routes.get(R"(/pages/huge)", [big_page](const httplib::Request& req, httplib::Response& res, const Captures&) {
        std::size_t mb = req.has_param("mb") ? std::stoul(req.get_param_value("mb")) : 50;
        const std::string head = page_html("A very large page", "Fifty megabytes of text follow.", "Stand-in");
        // Shifting by 20 turns megabytes into bytes, so 50 becomes 52,428,800. With mb=0 the size
        // falls back to that of the head, so the opening HTML isn't cut short.
        const std::size_t size = std::max(head.size(), mb << 20);
        res.set_content_provider(size, "text/html", big_page(head));
    });
    routes.get(R"(/pages/gzip)", [big_page](const httplib::Request&, httplib::Response& res, const Captures&) {
        // Not really compressed: the client must not try to inflate what it never asked for.
        const std::string head("\x1f\x8b\x08\x00\x00\x00\x00\x00\x00\x03", 10);
        res.set_header("Content-Encoding", "gzip");
        // 20 shifted by 20 is 20,971,520 bytes: the ten of the head, then filler.
        res.set_content_provider(std::size_t{20} << 20, "text/html", big_page(head));
    });
    routes.get(R"(/pages/bare)", [](const httplib::Request&, httplib::Response& res, const Captures&) {
        res.set_content("<html><head><meta property=\"og:site_name\" content=\"Bare Site\"></head><body>x</body></html>",
                        "text/html");
    });
    routes.get(R"(/pages/([A-Za-z0-9_-]+))", [](const httplib::Request&, httplib::Response& res, const Captures& c) {
        const std::string& slug = c[0];
        // A slug outside the table still answers 200, with a title made from the slug, so a cited
        // address doesn't have to be listed first.
        for (const auto& page : kPages) {
            if (slug == page.slug) {
                res.set_content(page_html(page.title, page.description, page.site), "text/html");
                return;
            }
        }
        res.set_content(page_html(slug_title(slug), "A page cited by the research, served by the stand-in.",
                                  "Stand-in News"),
                        "text/html");
    });
}

}  // namespace

void add_storage_routes(Routes& routes, State& state) {
    add_export_routes(routes, state);
    add_link_routes(routes, state);
    add_storage_object_routes(routes, state);
}

void add_page_routes(Routes& routes, State& state) { add_cited_page_routes(routes, state); }

}  // namespace standin
