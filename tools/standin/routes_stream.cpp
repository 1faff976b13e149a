// The service's streamed answers: project chat, entity resolution and document
// writing, written as event streams frame by frame with realistic pacing.
//
// Test controls: a marker in the request's text (the chat's "message", the
// lookup's "input", the document's "cuid") changes the answer:
//   [[status]]       503 with {"error":{"message":…}} (the lookup: a plain text body)
//   [[status-html]]  500 with an HTML page
//   [[error]]        an "error" frame part-way, then the end of the stream
//   [[cut]]          the connection closes part-way, without the body's end
//   [[stall]]        nothing more part-way, until the stall ends (10 s; 2 s when fast)
//   [[frames:N]]     N small "delta" frames without pacing, then "done" (benchmarks);
//   [[frames:N,P]]   the same, one frame every P microseconds. Each delta's
//                    "sentAt" is the steady clock in microseconds when it was written.
//   [[after-done]]   a further frame after "done", then the end
#include <algorithm>
#include <functional>
#include <utility>
#include <chrono>
#include <memory>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "standin/routes.hpp"
#include "standin/routes_service_support.hpp"

namespace standin {

namespace {

using std::chrono::milliseconds;

// A zero delay makes send_plan put the bytes in the same write as the step before, which is how a
// citation goes out together with the word it follows.
struct Step {
    milliseconds delay{0};  // wait before writing `bytes`
    std::string bytes;
    // Left empty by the steps that save nothing. It runs on the thread that writes the body, with
    // no lock held, so it has to take state.mutex itself.
    std::function<void()> stored;  // runs as `bytes` go out: what the service has saved by then
};

// All three come into play after the last step is out. Both cut and stall make the provider return
// false, so the body is left unterminated; stall just holds the connection open first.
enum class Ending { end, cut, stall };

// A whole answer, built before the first byte is sent. Its callbacks run after the route handler
// has returned, so they hold copies of the request's values and a reference to the State, which
// must outlive the response.
struct Plan {
    std::vector<Step> steps;
    Ending ending = Ending::end;
    milliseconds stall{0};
    std::function<void()> on_end;  // runs once every step was written and the body ends normally
};

std::string frame(const std::string& event, const Json& data) {
    // JSON escapes line breaks inside strings, so a piece ending in "\n" still fits on the one
    // data line. The empty line closes the event; without it a client would keep waiting for more
    // fields.
    return "event: " + event + "\ndata: " + vaxel::compact(data) + "\n\n";
}

bool has_marker(const std::string& text, const std::string& marker) { return text.find(marker) != std::string::npos; }

struct FramesMarker {
    std::size_t count = 0;
    // Zero means unpaced, which also switches send_frames from one frame per chunk to batches of
    // about 16 KB.
    std::chrono::microseconds pace{0};
};

// "[[frames:N]]" or "[[frames:N,P]]"; N is capped so a typo cannot exhaust the machine.
std::optional<FramesMarker> frames_marker(const std::string& text) {
    // Seven digits at most keep std::stoul below from overflowing. "[[frames:12345678]]" therefore
    // does not match at all, and the request gets its ordinary answer. The pattern is static, so
    // it is compiled once.
    static const std::regex pattern(R"(\[\[frames:(\d{1,7})(?:,(\d{1,7}))?\]\])");
    std::smatch match;
    if (!std::regex_search(text, match, pattern)) return std::nullopt;
    FramesMarker marker;
    // "[[frames:9999999]]" matches and is cut to 5,000,000 here, which also bounds the text that
    // send_frames puts in the "done" turn.
    marker.count = std::min<std::size_t>(std::stoul(match[1].str()), 5'000'000);
    if (match[2].matched) marker.pace = std::chrono::microseconds(std::stoul(match[2].str()));
    return marker;
}

// The steady clock has an arbitrary starting point, so a value means something only when compared
// with another reading of the same clock. In return, changes to the system time do not disturb the
// measured differences.
std::int64_t steady_micros() {
    return std::chrono::duration_cast<std::chrono::microseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// Benchmark frames are stamped when written, so each is its own step.
void send_frames(httplib::Response& res, State& state, FramesMarker marker) {
    res.status = 200;
    res.set_header("Cache-Control", "no-cache");
    // Counts the frames written so far and carries the position from one provider call to the
    // next. It sits behind a shared pointer because the provider outlives this function and is
    // stored as a copyable function.
    auto sent = std::make_shared<std::size_t>(0);
    // Its content is one "x" per delta, so it equals the joined delta texts. It is built ahead of
    // the stream, so that making a long string does not delay the frames being timed.
    auto done_turn = frame("done", {{"turn", {{"cuid", state.new_id("turn")}, {"role", "assistant"},
                                              {"content", std::string(marker.count, 'x')}}}});
    res.set_chunked_content_provider(
        "text/event-stream", [marker, sent, done_turn](std::size_t, httplib::DataSink& sink) {
            if (*sent == 0) {
                std::string first = frame("retrieval", {{"passages", 0}, {"documents", Json::array()}});
                ++*sent;
                return sink.write(first.data(), first.size());
            }
            // With N = 2, the retrieval frame moves the counter to 1, the two deltas to 3 and
            // "done" to 4; 4 > 3 then ends the body. With N = 0, "done" follows the retrieval
            // frame directly.
            if (*sent > marker.count + 1) {
                sink.done();
                return true;
            }
            std::string batch;
            // Unpaced: fill a chunk; paced: one frame per chunk.
            do {
                // All deltas are out. In paced mode "done" gets a chunk of its own, while unpaced
                // it can share the chunk of the last deltas.
                if (*sent > marker.count) {
                    batch += done_turn;
                    ++*sent;
                    break;
                }
                // The pause comes before the frame is built. The other way round, "sentAt" would
                // include the pause and the client would measure it as latency.
                if (marker.pace.count() > 0) std::this_thread::sleep_for(marker.pace);
                batch += frame("delta", {{"text", "x"}, {"sentAt", steady_micros()}});
                ++*sent;
            } while (marker.pace.count() == 0 && batch.size() < 16384);
            // A failed write returns false, which stops the provider when the client has gone.
            return sink.write(batch.data(), batch.size());
        });
}

// Splits Markdown into the pieces a writer would produce: a word and its trailing space.
std::vector<std::string> pieces_of(const std::string& text) {
    // The separator stays with its word, so joining the pieces gives back the exact text: "a  b\n"
    // becomes "a ", " " and "b\n". Splitting at ASCII bytes alone also keeps UTF-8 characters
    // whole.
    std::vector<std::string> pieces;
    std::string current;
    for (char c : text) {
        current.push_back(c);
        if (c == ' ' || c == '\n') {
            pieces.push_back(std::move(current));
            // A moved-from string has an unspecified value, so it is cleared before the next piece
            // starts.
            current.clear();
        }
    }
    // Text that does not end in a space or line break leaves its last word here. Empty text gives
    // no pieces.
    if (!current.empty()) pieces.push_back(std::move(current));
    return pieces;
}

// Writes the plan's steps in order, then ends, cuts or stalls.
void send_plan(httplib::Response& res, Plan plan) {
    res.status = 200;
    res.set_header("Cache-Control", "no-cache");
    // The provider is called again and again after this function returns, so the plan and the
    // position in it live on the heap and are shared with it.
    auto shared = std::make_shared<Plan>(std::move(plan));
    auto next = std::make_shared<std::size_t>(0);
    res.set_chunked_content_provider("text/event-stream", [shared, next](std::size_t, httplib::DataSink& sink) {
        // Write every step that is due without a wait in one go.
        std::string batch;
        while (*next < shared->steps.size()) {
            const Step& step = shared->steps[*next];
            // Sends what is already collected before waiting; otherwise those bytes would be held
            // back for the length of the next delay. The waiting step is not consumed, so the next
            // call starts with it.
            if (step.delay.count() > 0 && !batch.empty()) break;
            if (step.delay.count() > 0) std::this_thread::sleep_for(step.delay);
            batch += step.bytes;
            // Runs before the batch is written, so a client that reads "section-done" and asks for
            // the document at once finds the section stored.
            if (step.stored) step.stored();
            ++*next;
            // Keeps a long run of undelayed steps from growing into one huge write.
            if (batch.size() >= 16384) break;
        }
        // The ending is reached on a later call, once no step is left to add to the batch, so the
        // last frames are written before the body ends or breaks off.
        if (!batch.empty()) return sink.write(batch.data(), batch.size());
        switch (shared->ending) {
            case Ending::end:
                // The exchange empties on_end before calling it, so it cannot run twice. It comes
                // before done() so that a client that has seen the end of the body finds the
                // records already updated.
                if (shared->on_end) std::exchange(shared->on_end, nullptr)();
                sink.done();
                return true;
            case Ending::cut:
                return false;  // closes the connection without the terminating chunk
            case Ending::stall: {
                // Sleeps in 50 ms slices rather than once, so a client that hangs up frees this
                // thread soon instead of holding it for the whole stall.
                auto until = std::chrono::steady_clock::now() + shared->stall;
                while (std::chrono::steady_clock::now() < until && sink.is_writable())
                    std::this_thread::sleep_for(milliseconds(50));
                return false;
            }
        }
        // Each Ending returns inside the switch; this line covers the path the compiler still sees
        // after it.
        return false;
    });
}

// The controls shared by the three streams. Returns true when the answer is
// already decided (a status error).
bool apply_status_controls(const std::string& text, bool plain_body, httplib::Response& res) {
    // With both status markers in the text, the HTML page wins. Either way the answer is complete
    // here and no stream is started.
    if (has_marker(text, "[[status-html]]")) {
        res.status = 500;
        res.set_content("<!DOCTYPE html><html><head><title>500</title></head><body><h1>Internal Server Error</h1>"
                        "</body></html>",
                        "text/html; charset=utf-8");
        return true;
    }
    if (has_marker(text, "[[status]]")) {
        res.status = 503;
        if (plain_body)
            res.set_content("upstream registry unavailable (stand-in)", "text/plain; charset=utf-8");
        else
            res.set_content(R"({"error":{"code":"busy","message":"The service is busy right now (stand-in)."}})",
                            "application/json");
        return true;
    }
    return false;
}

// Ends `plan` as the markers ask: the failing steps replace whatever would
// follow the first `at` steps.
void apply_stream_controls(const std::string& text, Plan& plan, std::size_t at, bool fast) {
    // Resizing beyond the current size would append empty steps, so the clamp makes the calls
    // below purely shorten the plan. Dropped steps lose their `stored` callbacks too.
    at = std::min(at, plan.steps.size());
    if (has_marker(text, "[[error]]")) {
        plan.steps.resize(at);
        // The ending stays Ending::end, so the body closes normally after the error frame and
        // on_end still runs if it is set. Callers that save results must therefore test for
        // "[[error]]" as well as for the ending.
        plan.steps.push_back({milliseconds(fast ? 1 : 30),
                              frame("error", {{"message", "The stand-in failed this answer on purpose."}})});
    } else if (has_marker(text, "[[cut]]")) {
        plan.steps.resize(at);
        plan.ending = Ending::cut;
    } else if (has_marker(text, "[[stall]]")) {
        plan.steps.resize(at);
        plan.ending = Ending::stall;
        plan.stall = milliseconds(fast ? 2'000 : 10'000);
    }
}

// A body's JSON object, or a 400 answer.
std::optional<Json> json_body(const httplib::Request& req, httplib::Response& res) {
    // Parsing without exceptions turns malformed text into a discarded value, which is not an
    // object and so gets the same 400 as a JSON array or a missing "stream".
    Json body = Json::parse(req.body, nullptr, false);
    if (body.is_object() && body.value("stream", false) == true) return body;
    send_json(res, 400, {{"error", {{"code", "bad_request"}, {"message", "expected a JSON object with \"stream\": true"}}}});
    return std::nullopt;
}

// A missing member and one of another type both come back as empty text, so the plans treat them
// alike.
std::string text_member(const Json& body, const char* key) {
    auto it = body.find(key);
    return it != body.end() && it->is_string() ? it->get<std::string>() : std::string();
}

std::string iso_now() {
    auto now = std::chrono::system_clock::now();
    std::time_t t = std::chrono::system_clock::to_time_t(now);
    // The format gives 20 characters plus the terminator, well within the buffer.
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", std::gmtime(&t));
    return text;
}

// ---- project chat ----

Plan chat_plan(State& state, const Json& body) {
    // The message is both the question quoted in the answer and the place where test markers are
    // looked for.
    const std::string message = text_member(body, "message");
    const std::string project = text_member(body, "projectUuid");
    const bool fast = state.fast;
    Plan plan;

    // The second source has no stored document: its "documentCuid" is null here, and its citation
    // below leaves the member out.
    Json documents = Json::array({
        {{"documentCuid", "doc_annual_report_2023"}, {"title", "Annual report 2023"}},
        {{"documentCuid", nullptr}, {"title", "Company registry extract"}},
    });
    Json citations = Json::array({
        {{"documentCuid", "doc_annual_report_2023"},
         {"title", "Annual report 2023"},
         {"citedText", "Revenue grew **12%** to EUR 1.4 billion, driven by the services segment."}},
        {{"title", "Company registry extract"},
         {"citedText", "Registered office: Rotterdam. Legal form: naamloze vennootschap."}},
    });
    const std::string answer =
        "Here is what the project's sources say about \"" + message + "\":\n\n"
        "- **Growth**: revenue rose by 12% last year, mostly from services [1 • Annual report 2023](" +
        service::page_url(state, "annual-report-2023") + ").\n"
        "- **Structure**: the company is a public limited company registered in Rotterdam "
        "[2 • Company registry extract](" + service::page_url(state, "registry-extract") + ").\n\n"
        "Ask a follow-up question, or start a deeper research run for a fuller picture.";

    milliseconds pace(fast ? 1 : 35);
    plan.steps.push_back({milliseconds(fast ? 1 : 250),
                          frame("retrieval", {{"passages", 3}, {"documents", documents}})});
    std::vector<std::string> pieces = pieces_of(answer);
    // Writing starts a moment after the passages are found, as the service's does.
    const milliseconds first_piece(fast ? 1 : 400);
    for (std::size_t i = 0; i < pieces.size(); ++i) {
        plan.steps.push_back({i == 0 ? first_piece : pace, frame("delta", {{"text", pieces[i]}})});
        // With 60 pieces the first citation follows the piece at index 20 and the second the one
        // at index 40. Having no delay, they leave in the same write as that piece.
        if (i == pieces.size() / 3) plan.steps.push_back({{}, frame("citation", {{"citation", citations[0]}})});
        if (i == 2 * pieces.size() / 3) plan.steps.push_back({{}, frame("citation", {{"citation", citations[1]}})});
    }
    // Built once, then sent in the "done" frame and stored by on_end, so the history shows the
    // same cuid and text as the stream did.
    Json turn = {
        {"cuid", state.new_id("turn")},
        {"role", "assistant"},
        {"content", answer},
        {"citations", citations},
        {"createdAt", iso_now()},
        {"errorMessage", nullptr},
        {"recommendedProducts",
         Json::array({{{"sku", "company-deep-dive"}, {"name", "Company deep dive"},
                       {"focus", "Segment revenue and margins over five years"}}})},
        {"suggestedDocument", nullptr},
        {"model", "standin-chat-1"},
        {"retrievedCount", 3},
    };
    plan.steps.push_back({pace, frame("done", {{"turn", turn}})});
    if (has_marker(message, "[[after-done]]"))
        plan.steps.push_back({{}, frame("delta", {{"text", " (after done)"}})});

    // The 1 keeps the retrieval frame. With 60 pieces the plan is cut to 31 steps: retrieval, 29
    // pieces and the first citation. A cut-down plan also loses "done" and the extra frame after
    // it.
    apply_stream_controls(message, plan, 1 + pieces.size() / 2, fast);
    // An "[[error]]" answer still has Ending::end, hence the separate test. Exchanges that fail,
    // are cut or stall leave the history as it was.
    if (!has_marker(message, "[[error]]") && plan.ending == Ending::end) {
        // The finished exchange joins the project's history once the answer has ended.
        Json question = {{"cuid", state.new_id("turn")}, {"role", "user"}, {"content", message},
                         {"citations", Json::array()}, {"createdAt", iso_now()},
                         {"recommendedProducts", Json::array()}, {"suggestedDocument", nullptr}};
        // The question is pushed before the answer under one lock, so the pair stays in order and
        // adjacent even when two chats of a project finish together.
        plan.on_end = [&state, project, question, turn] {
            std::lock_guard lock(state.mutex);
            Json& turns = service::list_of(state, "chatTurns", project);
            turns.push_back(question);
            turns.push_back(turn);
        };
    }
    return plan;
}

// ---- entity resolution ----

Json lookup_field(Json value, const char* source, Json note = nullptr, Json warn = nullptr) {
    // "note" and "warn" are present even when null, so a client reads the same four members for
    // any field.
    return {{"value", std::move(value)}, {"source", source}, {"note", std::move(note)}, {"warn", std::move(warn)}};
}

// The fully backed case, and the base that partly_unverified_record overwrites.
Json candidate_record(const std::string& name, const std::string& domain) {
    return {
        {"fields",
         {{"displayName", lookup_field(name, "registry")},
          {"legalEntityName", lookup_field(name + " N.V.", "registry", "As filed with the trade register")},
          {"domain", lookup_field(domain, "fetched")},
          {"listingStatus", lookup_field("public", "registry")},
          {"primaryTicker", lookup_field("ACME", "akta")},
          {"primaryExchangeMic", lookup_field("XAMS", "akta")},
          {"incorporationCountry", lookup_field("NL", "registry")},
          {"listingCountry", lookup_field("NL", "akta")}}},
        {"description", name + " makes industrial equipment and sells maintenance services."},
        {"unresolved", Json::array()},
        {"warnings", Json::array()},
        {"registryBacked", true},
        {"secondaryListings", Json::array()},
    };
}

// A company the registries could not fully pin down: a warning, an open point
// and a second listing.
Json partly_unverified_record(const std::string& name, const std::string& domain) {
    // Starts from the complete record, so a field added there appears here as well. Display name
    // and domain keep their values from it.
    Json record = candidate_record(name, domain);
    record["registryBacked"] = false;
    record["fields"]["legalEntityName"] = lookup_field(name + " ASA", "model", nullptr, "Two registered companies use this name");
    record["fields"]["listingStatus"] = lookup_field("public", "fetched", "From the investor pages of their site");
    record["fields"]["primaryTicker"] = lookup_field("NORD", "fetched");
    record["fields"]["primaryExchangeMic"] = lookup_field("XOSL", "fetched");
    record["fields"]["incorporationCountry"] = lookup_field("NO", "user");
    // A value that was not found is a null with the source "none", not a missing field.
    record["fields"]["listingCountry"] = lookup_field(nullptr, "none");
    record["warnings"] = Json::array({"The registry lists a second company with this name that was dissolved in 2019."});
    record["unresolved"] = Json::array({"Who ultimately owns the company"});
    record["secondaryListings"] = Json::array({{{"ticker", "NORD"}, {"mic", "XSTO"}, {"kind", "depositary receipt"}}});
    return record;
}

// Picks the outcome before anything is streamed, first match first: a selected uuid, the
// "[[unresolvable]]" marker, a name containing "acme", a name under four bytes, else resolved. A
// domain or an answer skips both follow-up questions: "abc" alone is asked about, "abc" with a
// domain is resolved. Nothing is remembered between requests, so a follow-up must send the input
// again.
Plan resolve_plan(State& state, const Json& body) {
    const std::string input = text_member(body, "input");
    std::string domain = text_member(body, "domain");
    const std::string answer = text_member(body, "answer");
    const std::string selected = text_member(body, "selectedUuid");
    const bool fast = state.fast;
    milliseconds pace(fast ? 1 : 400);

    Json trace = Json::array({
        {{"detail", "Searching company registries for \"" + input + "\""}, {"summary", "3 registries searched"}},
        {{"detail", "Checking web domains"}},
        {{"detail", "Matching stock-exchange listings"}, {"summary", "1 listing found"}},
    });
    // The uuids are fixed and the list is rebuilt per request, so a uuid picked from an earlier
    // "ambiguous" reply is found again, with names made from the input sent this time.
    Json candidates = Json::array({
        {{"uuid", "11111111-1111-4111-8111-111111111111"}, {"name", input + " Holdings"},
         {"website", "https://holdings.example"}, {"productCategory", "Industrial machinery"}},
        {{"uuid", "22222222-2222-4222-8222-222222222222"}, {"name", input + " Services"},
         {"website", "https://services.example"}, {"productCategory", "Maintenance services"}},
    });

    // Gives all members but "status" a null or empty default, and the branches fill in what
    // applies. A new branch has to set "status" itself.
    Json reply = {{"trace", trace}, {"state", vaxel::compact(Json{{"input", input}, {"step", 1}})},
                  {"question", nullptr}, {"candidates", Json::array()}, {"candidate", nullptr},
                  {"reason", nullptr}};
    std::string lower = input;
    // The unsigned char parameter matters: std::tolower is undefined for the negative values that
    // non-ASCII bytes can have as plain char.
    std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
    if (!selected.empty()) {
        auto match = std::find_if(candidates.begin(), candidates.end(),
                                  [&](const Json& c) { return c["uuid"] == selected; });
        reply["status"] = "resolved";
        // A uuid that is not in the list does not fail; it resolves to a record named after the
        // input.
        reply["candidate"] = match != candidates.end()
                                 ? candidate_record((*match)["name"], "holdings.example")
                                 : candidate_record(input, "example.com");
    } else if (has_marker(input, "[[unresolvable]]")) {
        // A failed lookup is still a normal stream with HTTP status 200; the result is told in the
        // "done" frame.
        reply["status"] = "not_found";
        reply["reason"] = "No registered company matches this name.";
    } else if (domain.empty() && answer.empty() && lower.find("acme") != std::string::npos) {
        reply["status"] = "ambiguous";
        reply["question"] = "Several companies match \"" + input + "\". Which one do you mean?";
        reply["candidates"] = candidates;
    } else if (domain.empty() && answer.empty() && input.size() < 4) {
        reply["status"] = "question";
        // Here "question" is an object, while the ambiguous reply has plain text, so a client must
        // look at "status" before reading it.
        reply["question"] = {{"found", "Several companies use the short name \"" + input + "\"."},
                             {"why", "A web domain or the country tells them apart."},
                             {"ask", "What is the company's website or home country?"},
                             {"shortcuts", Json::array({"It is listed in Amsterdam", "I don't know"})}};
    } else {
        if (domain.empty()) domain = "example.com";
        reply["status"] = "resolved";
        reply["candidate"] = lower.find("nordvik") != std::string::npos ? partly_unverified_record(input, domain)
                                                                         : candidate_record(input, domain);
    }

    Plan plan;
    // The steps are streamed one by one as activity and repeated together as "trace" in the final
    // reply.
    for (const auto& step : trace) plan.steps.push_back({pace, frame("activity", step)});
    plan.steps.push_back({pace, frame("done", reply)});
    // Failures come after the first activity frame: "[[error]]" gives one activity, then the
    // error.
    apply_stream_controls(input, plan, 1, fast);
    return plan;
}

// ---- document writing ----

struct SectionText {
    // What store_section matches on to find the section to save into.
    std::string key;
    std::string title;
    std::string markdown;
};

// The sections of the stored document when there is one, else a generic set.
std::vector<SectionText> sections_to_write(State& state, const std::string& project, const std::string& cuid) {
    std::vector<SectionText> out;
    {
        // The lock covers just the copying of titles and keys. The stream then works on these
        // copies for seconds, while other requests are free to change the records.
        std::lock_guard lock(state.mutex);
        if (Json* a = service::find_by(service::list_of(state, "artifacts", project), "cuid", cuid)) {
            // A document without sections adds nothing here and so gets the generic set below,
            // though its status still changes to "generating".
            for (const Json& s : (*a)["sections"]) {
                std::string title = s.value("title", std::string("Section"));
                out.push_back({s.value("key", std::string("section")), title,
                               "The evidence on " + title +
                                   " points the same way across the annual report and two broker notes: steady "
                                   "growth in service revenue and a stronger balance sheet.\n"});
            }
            (*a)["status"] = "generating";
        }
    }
    // These texts are streamed but not saved: either the document is unknown, or it has no section
    // that store_section could fill.
    if (out.empty()) {
        out = {
            {"summary", "Summary",
             "The company is a mid-sized industrial group with a growing services business and a sound balance "
             "sheet.\n"},
            {"business", "Business overview",
             "It sells machinery to manufacturers in Europe and maintains an installed base of some 40,000 "
             "machines; services now bring in a third of revenue.\n"},
            {"risks", "Key risks", "- Dependence on capital spending cycles\n- Currency exposure outside the euro area\n"},
        };
    }
    return out;
}

// Saves one written section into the document, as the service does when the section is done.
void store_section(State& state, const std::string& project, const std::string& cuid, const SectionText& written) {
    std::lock_guard lock(state.mutex);
    // Looked up anew for each section, because the document may have been removed since the stream
    // began; in that case the text is dropped quietly.
    Json* a = service::find_by(service::list_of(state, "artifacts", project), "cuid", cuid);
    if (a == nullptr) return;
    for (Json& s : (*a)["sections"]) {
        if (s.value("key", std::string()) != written.key) continue;
        s["status"] = "complete";
        s["markdown"] = written.markdown;
        // Clears what an earlier failed attempt may have left, so a complete section does not
        // still show an error. Erasing an absent key does nothing.
        s.erase("errorMessage");
        s.erase("gapNote");
    }
}

// Writes the document in three stages: sections_to_write marks it "generating", each
// "section-done" step stores its section, and on_end settles the final status. A stream that
// breaks off keeps the sections already done. The cuid doubles as the text searched for markers.
Plan artifact_plan(State& state, const Json& body) {
    const std::string cuid = text_member(body, "cuid");
    const std::string project = text_member(body, "projectUuid");
    const bool fast = state.fast;
    milliseconds pace(fast ? 1 : 30);
    std::vector<SectionText> sections = sections_to_write(state, project, cuid);

    Plan plan;
    for (const auto& s : sections) {
        plan.steps.push_back({pace, frame("section", {{"key", s.key}, {"title", s.title}})});
        for (const auto& piece : pieces_of(s.markdown))
            plan.steps.push_back({pace, frame("delta", {{"key", s.key}, {"markdown", piece}})});
        // The section is captured by value, since the vector is gone by the time the stream
        // reaches this step.
        plan.steps.push_back({pace, frame("section-done", {{"key", s.key}}),
                              [&state, project, cuid, s] { store_section(state, project, cuid, s); }});
    }
    plan.steps.push_back({pace, frame("done", {{"cuid", cuid}, {"status", "ready"}})});
    // Half of all steps lands inside a section. The generic set has 61 steps, so 30 remain: the 19
    // of "Summary", which is stored, then the heading frame and ten pieces of "Business overview",
    // which is not.
    const std::size_t at = plan.steps.size() / 2;
    apply_stream_controls(cuid, plan, at, fast);
    // Has to be tested before the ending: an error plan also ends normally and would otherwise
    // mark the document "ready". With "[[cut]]" or "[[stall]]" neither callback is set.
    if (has_marker(cuid, "[[error]]")) {
        plan.on_end = [&state, project, cuid] {
            std::lock_guard lock(state.mutex);
            if (Json* a = service::find_by(service::list_of(state, "artifacts", project), "cuid", cuid)) {
                (*a)["status"] = "failed";
                (*a)["failureReason"] = "The stand-in failed this answer on purpose.";
            }
        };
    } else if (plan.ending == Ending::end) {
        // Once the stream has ended the document is whole: every section stored, the Markdown joined.
        plan.on_end = [&state, project, cuid] {
            std::lock_guard lock(state.mutex);
            Json* a = service::find_by(service::list_of(state, "artifacts", project), "cuid", cuid);
            if (a == nullptr) return;
            std::string whole = "# " + a->value("title", std::string("Document")) + "\n\n";
            for (const Json& s : (*a)["sections"]) {
                // A section without text is left out together with its heading.
                if (!s.contains("markdown") || !s["markdown"].is_string()) continue;
                // Stored texts end in a line break, so the one added here leaves an empty line
                // before the next heading.
                whole += "## " + s.value("title", std::string()) + "\n\n" + s["markdown"].get<std::string>() + "\n";
            }
            (*a)["markdown"] = whole;
            (*a)["status"] = "ready";
            (*a)["generatedAt"] = service::iso_time(service::clock_now(state));
        };
    }
    return plan;
}

using PlanMaker = Plan (*)(State&, const Json&);

// Unlike post_route, this does not hold state.mutex around the handler, because a stream lasts for
// seconds and would block the other routes; the plans and their callbacks lock briefly themselves.
// control_key is kept as a bare pointer, so it must be a string literal or live as long as the
// routes.
void add_stream_route(Routes& routes, State& state, const std::string& path, const char* control_key,
                      bool plain_status_body, PlanMaker make) {
    routes.post(path, [&state, control_key, plain_status_body, make](const httplib::Request& req,
                                                                     httplib::Response& res, const Captures&) {
        if (!require_auth(state, req, res)) return;
        auto body = json_body(req, res);
        if (!body) return;
        const std::string control = text_member(*body, control_key);
        // Must come before any streaming, since the status line cannot change once the body has
        // started.
        if (apply_status_controls(control, plain_status_body, res)) return;
        // Checked before the plan is made, so a benchmark run changes no document and adds no chat
        // turns.
        if (auto frames = frames_marker(control)) {
            send_frames(res, state, *frames);
            return;
        }
        send_plan(res, make(state, *body));
    });
}

}  // namespace

// Ties each path to its plan and to the body member searched for markers. The flag set for the
// lookup selects the plain-text 503 body instead of the JSON one.
void add_stream_routes(Routes& routes, State& state) {
    add_stream_route(routes, state, "/v1/projects/chat", "message", false, chat_plan);
    add_stream_route(routes, state, "/v1/entities/resolve", "input", true, resolve_plan);
    add_stream_route(routes, state, "/v1/artifacts/generate", "cuid", false, artifact_plan);
}

}  // namespace standin
