// The service's routes for a project's files: the user's notes, generated
// documents with their briefing conversation, and uploaded documents, which
// are summarised and indexed over a short while after they arrive.
#include <algorithm>
#include <string>

#include "standin/routes_service_support.hpp"

namespace standin::service {
namespace {

// Answers requests about a project's notes, generated artifacts and uploaded documents from JSON
// lists held in the shared State. seed_files stores the templates and, when demo data is wanted,
// sample records; the handlers registered by add_files_routes then find records by cuid, change
// them in place and reply with JSON built from them. Artifacts and documents are filed under a
// project's uuid, notes share one list, and briefing turns are filed under their artifact's cuid.
// A document's processing moves on when a list or get request reads it, by comparing times stored
// in the record with the clock. Templates have to be seeded before an artifact can be created.
const char* const kHalvorsen = "5d0c9a52-7f0e-4c1e-9a4e-1f7b2c3d4e01";
const char* const kCopperline = "5d0c9a52-7f0e-4c1e-9a4e-1f7b2c3d4e02";

// The key identifies a section and the title is what readers see; both are copied into each
// artifact made from the template.
Json section(const char* key, const char* title) { return {{"key", key}, {"title", title}}; }

// Builds a fresh array on each call. The order matters, because seed_files picks its samples by
// index: 0 is the memo, 1 the credit brief and 2 the board briefing. The description may be null,
// as it is for the board briefing, so readers of a template have to allow for that.
Json template_records() {
    return Json::array({
        {{"cuid", "tpl_memo"}, {"sku", "investment-memo"}, {"name", "Investment memo"},
         {"description", "A decision memo for an investment committee: thesis, evidence, valuation and risks."},
         {"sections", Json::array({section("thesis", "Investment thesis"), section("business", "Business overview"),
                                   section("financials", "Financial performance"), section("valuation", "Valuation"),
                                   section("risks", "Key risks")})}},
        {{"cuid", "tpl_credit"}, {"sku", "credit-brief"}, {"name", "Credit brief"},
         {"description", "Ability to pay: cash flows, leverage, covenants and downside cases."},
         {"sections", Json::array({section("summary", "Summary"), section("cashflow", "Cash flow"),
                                   section("leverage", "Leverage and covenants"), section("downside", "Downside case")})}},
        {{"cuid", "tpl_board"}, {"sku", "board-briefing"}, {"name", "Board briefing"},
         {"description", nullptr},
         {"sections", Json::array({section("summary", "Summary"), section("developments", "Recent developments"),
                                   section("questions", "Questions for management")})}},
    });
}

Json* find_template(State& state, const std::string& cuid) { return find_by(list_of(state, "templates"), "cuid", cuid); }

// The short form used by the list and rename replies, without sections or markdown. A new draft
// has neither generatedAt nor failureReason, so these are read with a null default. The cuid,
// title and status are read directly and must be present in the record.
Json artifact_summary(const Json& a) {
    return {{"cuid", a["cuid"]},
            {"title", a["title"]},
            {"status", a["status"]},
            {"generatedAt", a.value("generatedAt", Json(nullptr))},
            {"failureReason", a.value("failureReason", Json(nullptr))}};
}

// Makes the record but does not store it; the caller adds it to a project's list. Sections are
// copied from the template with status "pending" and null markdown, so the artifact keeps its own
// section states and does not look back at the template. No generatedAt is set here:
// write_artifact adds it once there is text.
Json make_artifact(State& state, const Json& tmpl, const std::string& title, const char* status, double now) {
    Json sections = Json::array();
    for (const Json& s : tmpl["sections"])
        sections.push_back({{"key", s["key"]}, {"title", s["title"]}, {"status", "pending"}, {"markdown", nullptr},
                            {"citations", Json::array()}});
    return {{"cuid", state.new_id("art")},
            {"title", title},
            {"status", status},
            {"templateCuid", tmpl["cuid"]},
            {"templateName", tmpl["name"]},
            {"markdown", nullptr},
            {"showCitations", true},
            {"sections", sections},
            {"createdAt", iso_time(now)}};
}

// A written document: every section has text, one is thin.
void write_artifact(Json& a, double at) {
    // The full text is assembled alongside the sections, as a "# " heading for the title and then
    // a "## " heading and body for each section in template order. It is a second copy of the
    // section text, so changing a section later means rebuilding it, as mark_partial does.
    std::string whole = "# " + a["title"].get<std::string>() + "\n\n";
    for (Json& s : a["sections"]) {
        const std::string title = s["title"].get<std::string>();
        s["status"] = "complete";
        s["markdown"] = "The evidence on " + title +
                        " points the same way across the annual report and two broker notes: steady growth in "
                        "service revenue and a stronger balance sheet.\n";
        s["citations"] = Json::array({{{"title", "Annual report 2023"}}, {{"title", "Broker note, March"}}});
        whole += "## " + title + "\n\n" + s["markdown"].get<std::string>() + "\n";
    }
    // Calling back() on an empty array is undefined, hence the check. The last section keeps its
    // text and citations and only its status changes; for the investment memo that is "Key risks",
    // while the other four stay "complete". The artifact as a whole still becomes "ready".
    if (!a["sections"].empty()) {
        Json& last = a["sections"].back();
        last["status"] = "thin";
        last["gapNote"] = "coverage_none";
    }
    a["markdown"] = whole;
    a["status"] = "ready";
    a["generatedAt"] = iso_time(at);
}

// A document written with gaps: its second section failed, its last one is thin
// because little material was found (not because none was about it).
void mark_partial(Json& a) {
    Json& sections = a["sections"];
    // The failed section and the thin one have to be different. With two sections, index 1 would
    // also be the last, and the thin status would overwrite the failed one. Shorter artifacts are
    // therefore left exactly as they were.
    if (sections.size() < 3) return;
    sections[1]["status"] = "failed";
    // Null markdown is what keeps the failed section out of the text rebuilt below, and its
    // citations go with it, since there is no text left for them to support.
    sections[1]["markdown"] = nullptr;
    sections[1]["citations"] = Json::array();
    sections[1]["errorMessage"] = "The writer stopped before this section was finished.";
    sections.back()["status"] = "thin";
    sections.back()["gapNote"] = "coverage_low";
    // Replaces the text write_artifact made, which still contains the second section. Only
    // sections whose markdown is a string are included, so a three-section board briefing ends up
    // with "Summary" and "Questions for management". This relies on write_artifact having run
    // first: on a fresh draft every section is null and only the title would remain.
    std::string whole = "# " + a["title"].get<std::string>() + "\n\n";
    for (const Json& s : sections)
        if (s["markdown"].is_string())
            whole += "## " + s["title"].get<std::string>() + "\n\n" + s["markdown"].get<std::string>() + "\n";
    a["markdown"] = whole;
    a["status"] = "partial";
}

// The role is "user" or "assistant". The brief route counts the "user" turns to decide when the
// briefing is complete, so that spelling must stay the same in both places.
Json brief_turn(State& state, const char* role, const std::string& content) {
    return {{"cuid", state.new_id("bt")}, {"role", role}, {"content", content}};
}

// Worked out from the template name whenever the history is requested and not stored as a turn, so
// it never counts towards the briefing. An investment memo gives "What should this Investment memo
// concentrate on, and who will read it?".
std::string opener_for(const Json& a) {
    return "What should this " + a.value("templateName", std::string("document")) +
           " concentrate on, and who will read it?";
}

// Searches one project only, so a cuid that belongs to another project is not found. The result
// points into the stored list: writes through it change the artifact itself, and it should not be
// kept across a call that adds to or removes from that list. Callers check for null before using
// it.
Json* find_artifact(State& state, const std::string& project, const std::string& cuid) {
    return find_by(list_of(state, "artifacts", project), "cuid", cuid);
}

// Derives two fields from the processing stage. A "failed" document gets status "error" and any
// other "uploaded"; a "completed" one counts as indexed 60 seconds after it was created, and the
// rest have a null indexedAt. The display name, summary and error may be null pointers and become
// JSON nulls, but processing must not be, as it is turned into a std::string. The summary is kept
// under "_summary", and the get route returns it as "summary".
Json document_record(const char* cuid, const char* name, const char* display, const char* mime,
                     std::int64_t size, double created, const char* processing, const char* summary,
                     const char* error = nullptr) {
    Json d = {{"cuid", cuid},
              {"name", name},
              {"displayName", display ? Json(display) : Json(nullptr)},
              {"status", std::string(processing) == "failed" ? "error" : "uploaded"},
              {"processingStatus", processing},
              {"indexedAt", std::string(processing) == "completed" ? Json(iso_time(created + 60)) : Json(nullptr)},
              {"processingError", error ? Json(error) : Json(nullptr)},
              {"fileSize", size},
              {"mimeType", mime},
              {"createdAt", iso_time(created)},
              {"uploadedBy", "Ada Lindqvist"},
              {"_summary", summary ? Json(summary) : Json(nullptr)}};
    return d;
}

// Documents that are still being processed move along by the clock: queued,
// summarizing, summarized but not yet indexed, then indexed.
void advance_document(Json& d, double now) {
    // The contains test has to come first, because indexing a non-const JSON object with a missing
    // key would insert a null entry. A document without a scheduled time for a stage simply does
    // not reach it.
    const auto reached = [&](const char* key) { return d.contains(key) && now >= d[key].get<double>(); };
    // The three checks are separate ifs in stage order, not alternatives, so a document that
    // nobody read for a long time passes through every stage due in a single call and ends in the
    // latest one. Erasing each key makes its stage apply once.
    if (reached("_summarizingAt")) {
        d["processingStatus"] = "in_progress";
        d.erase("_summarizingAt");
    }
    // Summarizing is finished at this point but indexing is not: the status is already "completed"
    // while indexedAt stays null until "_readyAt" passes. Both fields are needed to tell the two
    // states apart.
    if (reached("_indexingAt")) {
        d["processingStatus"] = "completed";
        d.erase("_indexingAt");
    }
    if (reached("_readyAt")) {
        d["processingStatus"] = "completed";
        // Records the time the document was due to be ready, not the time of this request, so the
        // value does not depend on when somebody first looked. It must be read before the key is
        // erased on the next line.
        d["indexedAt"] = iso_time(d["_readyAt"].get<double>());
        d.erase("_readyAt");
    }
}

}  // namespace

// Templates are stored even when demo data is off, because artifacts/create looks them up in the
// state. Everything after the early return is sample data, dated backwards from now so that it
// looks recent whenever the service starts.
void seed_files(State& state, double now) {
    state.data["templates"] = template_records();
    if (!state.seed_demo_data) return;

    // Notes.
    Json& notes = list_of(state, "notes");
    notes.push_back({{"cuid", "note_01"}, {"body", "Check whether the service margin includes spare parts."},
                     {"source", "report"}, {"sourceLabel", "Company deep dive"}, {"projectName", "Halvorsen Marine"},
                     {"projectUuid", kHalvorsen},
                     {"selectedText", "operating margin of 11.8% in the latest year, up from 9.4%"},
                     {"createdAt", iso_time(now - 3 * kDay)}});
    notes.push_back({{"cuid", "note_02"}, {"body", "Ask management about the offshore share falling further."},
                     {"source", "chat"}, {"sourceLabel", "Halvorsen Marine"}, {"projectName", "Halvorsen Marine"},
                     {"projectUuid", kHalvorsen}, {"selectedText", nullptr}, {"createdAt", iso_time(now - 2 * kDay)}});
    notes.push_back({{"cuid", "note_03"}, {"body", "Largest customer is 22% of revenue — confirm in the accounts."},
                     {"source", "document"}, {"sourceLabel", "Copperline customer list.xlsx"},
                     {"projectName", "Copperline Logistics"}, {"projectUuid", kCopperline},
                     {"selectedText", "Customer A 22.4%"}, {"createdAt", iso_time(now - 1 * kDay)}});

    // Generated documents.
    Json memo = make_artifact(state, template_records()[0], "Halvorsen Marine — investment memo", "draft", now - 4 * kDay);
    write_artifact(memo, now - 4 * kDay + 600);
    // Turns are filed under the artifact's cuid, not the project's uuid, so the id make_artifact
    // has just assigned is needed here. With two "user" turns already present, the next message to
    // this memo makes three and is answered as a complete briefing.
    list_of(state, "briefTurns", memo["cuid"].get<std::string>()) = Json::array(
        {brief_turn(state, "user", "For our investment committee; focus on the services business."),
         brief_turn(state, "assistant", "Understood. Should the valuation compare it with listed peers?"),
         brief_turn(state, "user", "Yes, against the three closest peers.")});
    // push_back stores a copy, so the memo has to be fully written before this line; later changes
    // to the local variable would not reach the list.
    list_of(state, "artifacts", kHalvorsen).push_back(memo);
    Json board = make_artifact(state, template_records()[2], "Board briefing — Q2", "draft", now - 1 * kDay);
    list_of(state, "artifacts", kHalvorsen).push_back(board);
    Json board_march = make_artifact(state, template_records()[2], "Halvorsen Marine — board briefing, March", "draft",
                                     now - 3 * kDay);
    write_artifact(board_march, now - 3 * kDay + 900);
    // Has to follow write_artifact, whose section texts it reuses. The second section, "Recent
    // developments", becomes the failed one, and generatedAt keeps the time set by write_artifact.
    mark_partial(board_march);
    list_of(state, "artifacts", kHalvorsen).push_back(board_march);
    // A failed artifact never went through write_artifact: its sections stay pending, it has no
    // generatedAt, and the reason is added by hand below.
    Json credit = make_artifact(state, template_records()[1], "Copperline credit brief", "failed", now - 2 * kDay);
    credit["failureReason"] = "No finished research or uploaded accounts to write from.";
    list_of(state, "artifacts", kCopperline).push_back(credit);

    // Uploaded documents.
    Json& halvorsen_docs = list_of(state, "documents", kHalvorsen);
    halvorsen_docs.push_back(document_record(
        "doc_halv_ar2023", "halvorsen_ar_2023_final.pdf", "Halvorsen annual report 2023.pdf",
        "application/pdf", 4'812'344, now - 15 * kDay, "completed",
        "## Summary\n\nThe 2023 annual report shows revenue of NOK 8.4 bn (+9%), an operating margin of 11.8% "
        "and a services share of 36%. Offshore energy customers fell to 41% of revenue.\n"));
    halvorsen_docs.push_back(document_record("doc_halv_fleet", "fleet-list-2024.xlsx", nullptr,
                                             "application/vnd.openxmlformats-officedocument.spreadsheetml.sheet",
                                             182'220, now - 1 * kDay, "in_progress", nullptr));
    // Seeded part-way through: it reads as "in_progress" until this time passes, then the next
    // list or get turns it to "completed" and fills indexedAt. It has no summary of its own, so
    // the get route then supplies its general text.
    halvorsen_docs.back()["_readyAt"] = now + span(state, 30);
    halvorsen_docs.push_back(document_record("doc_halv_cmd", "capital-markets-day-2024.pdf",
                                             "Capital markets day 2024.pdf", "application/pdf", 2'204'118,
                                             now - 2 * 3600, "completed",
                                             "## Summary\n\nManagement targets a services share of 45% by 2027 "
                                             "and a 13% operating margin.\n\nNo new debt is planned.\n"));
    // document_record sets indexedAt for every "completed" document, so it is cleared again here.
    // Together with the "_readyAt" below, this gives a document that is summarized at once but
    // indexed only later.
    halvorsen_docs.back()["indexedAt"] = nullptr;
    halvorsen_docs.back()["_readyAt"] = now + span(state, 90);
    halvorsen_docs.push_back(document_record("doc_halv_broker", "broker-note-march.docx", "Broker note (March)",
                                             "application/vnd.openxmlformats-officedocument.wordprocessingml.document",
                                             96'512, now - 3 * kDay, "failed", nullptr,
                                             "The file is password-protected."));
    list_of(state, "documents", kCopperline)
        .push_back(document_record("doc_copper_customers", "customers.csv", "Copperline customer list.csv",
                                   "text/csv", 12'400, now - 5 * kDay, "completed",
                                   "A list of 118 customers with their share of revenue; the largest is 22.4%.\n"));
}

// The handlers capture nothing and reach all data through the State they are passed. Each one that
// needs input follows the same order: check the required texts, look up the records, then change
// and reply. require_texts is given the response, so on false the handler just returns. Because
// checks come before changes, a refused request leaves the stored records as they were.
void add_files_routes(Routes& routes, State& state) {
    // ---- notes ----
    post_route(routes, state, "/v1/notes/list", [](State& s, const Json&, httplib::Response& res) {
        Json notes = Json::array();
        for (const Json& n : list_of(s, "notes")) notes.push_back(public_copy(n));
        // Sorts the copies, so the stored list keeps its order. The dates are compared as text,
        // which puts the newest first as long as iso_time writes every time in the same
        // fixed-width form. The seeded notes come back as note_03, note_02, note_01.
        std::sort(notes.begin(), notes.end(), [](const Json& a, const Json& b) { return a["createdAt"] > b["createdAt"]; });
        send_json(res, 200, {{"notes", notes}});
    });
    post_route(routes, state, "/v1/notes/create", [](State& s, const Json& body, httplib::Response& res) {
        if (!require_texts(body, {"projectUuid", "body", "source"}, res)) return;
        if (text_of(body, "body").empty()) return invalid(res, "body must not be empty");
        const std::string project_uuid = text_of(body, "projectUuid");
        // The project must exist because its name is copied into the note below; notes can then be
        // listed across projects without looking each project up again.
        const Json* project = find_by(list_of(s, "projects"), "uuid", project_uuid);
        if (!project) return not_found(res, "project");
        Json note = {{"cuid", s.new_id("note")},
                     {"body", body["body"]},
                     {"source", body["source"]},
                     {"sourceLabel", body.value("sourceLabel", Json(nullptr))},
                     {"projectName", (*project)["name"]},
                     {"projectUuid", project_uuid},
                     {"selectedText", body.value("selectedText", Json(nullptr))},
                     {"createdAt", iso_time(clock_now(s))}};
        list_of(s, "notes").push_back(note);
        send_json(res, 200, {{"note", note}});
    });
    post_route(routes, state, "/v1/notes/update", [](State& s, const Json& body, httplib::Response& res) {
        if (!require_texts(body, {"cuid", "body"}, res)) return;
        Json* note = find_by(list_of(s, "notes"), "cuid", text_of(body, "cuid"));
        if (!note) return not_found(res, "note");
        (*note)["body"] = body["body"];
        send_json(res, 200, {{"note", public_copy(*note)}});
    });
    post_route(routes, state, "/v1/notes/remove", [](State& s, const Json& body, httplib::Response& res) {
        if (!require_texts(body, {"cuid"}, res)) return;
        if (!erase_by(list_of(s, "notes"), "cuid", text_of(body, "cuid"))) return not_found(res, "note");
        send_json(res, 200, {{"ok", true}});
    });

    // ---- generated documents ----
    post_route(routes, state, "/v1/artifacts/templates", [](State& s, const Json&, httplib::Response& res) {
        send_json(res, 200, {{"templates", list_of(s, "templates")}});
    });
    post_route(routes, state, "/v1/artifacts/list", [](State& s, const Json& body, httplib::Response& res) {
        if (!require_texts(body, {"projectUuid"}, res)) return;
        Json out = Json::array();
        const Json& artifacts = list_of(s, "artifacts", text_of(body, "projectUuid"));
        // Walks the list backwards, so the artifact added last comes first, whatever its
        // createdAt. The seeded Halvorsen list gives the March briefing, then the Q2 briefing,
        // then the memo, although the Q2 briefing has the latest date.
        for (auto it = artifacts.rbegin(); it != artifacts.rend(); ++it) out.push_back(artifact_summary(*it));
        send_json(res, 200, {{"artifacts", out}});
    });
    post_route(routes, state, "/v1/artifacts/get", [](State& s, const Json& body, httplib::Response& res) {
        if (!require_texts(body, {"projectUuid", "cuid"}, res)) return;
        Json* a = find_artifact(s, text_of(body, "projectUuid"), text_of(body, "cuid"));
        if (!a) return not_found(res, "artifact");
        send_json(res, 200, {{"artifact", public_copy(*a)}});
    });
    post_route(routes, state, "/v1/artifacts/create", [](State& s, const Json& body, httplib::Response& res) {
        if (!require_texts(body, {"projectUuid", "templateCuid"}, res)) return;
        const std::string project = text_of(body, "projectUuid");
        if (!find_by(list_of(s, "projects"), "uuid", project)) return not_found(res, "project");
        Json* tmpl = find_template(s, text_of(body, "templateCuid"));
        if (!tmpl) return not_found(res, "template");
        // The title is optional; without one, the artifact takes its template's name, such as
        // "Credit brief".
        const std::string title = has_text(body, "title") ? text_of(body, "title") : (*tmpl)["name"].get<std::string>();
        Json a = make_artifact(s, *tmpl, title, "draft", clock_now(s));
        // The list receives a copy, and the reply is built from the local one, which is identical
        // at this point.
        list_of(s, "artifacts", project).push_back(a);
        send_json(res, 200, {{"artifact", public_copy(a)}});
    });
    post_route(routes, state, "/v1/artifacts/rename", [](State& s, const Json& body, httplib::Response& res) {
        if (!require_texts(body, {"projectUuid", "cuid", "title"}, res)) return;
        if (text_of(body, "title").empty()) return invalid(res, "title must not be empty");
        Json* a = find_artifact(s, text_of(body, "projectUuid"), text_of(body, "cuid"));
        if (!a) return not_found(res, "artifact");
        (*a)["title"] = body["title"];
        send_json(res, 200, {{"artifact", artifact_summary(*a)}});
    });
    post_route(routes, state, "/v1/artifacts/remove", [](State& s, const Json& body, httplib::Response& res) {
        if (!require_texts(body, {"projectUuid", "cuid"}, res)) return;
        if (!erase_by(list_of(s, "artifacts", text_of(body, "projectUuid")), "cuid", text_of(body, "cuid")))
            return not_found(res, "artifact");
        // The conversation is stored apart from the artifact, so it has to be removed separately.
        // This happens only after the artifact was found and erased; a request with the wrong
        // project leaves the turns alone.
        s.data["briefTurns"].erase(text_of(body, "cuid"));
        send_json(res, 200, {{"ok", true}});
    });
    post_route(routes, state, "/v1/artifacts/brief/history", [](State& s, const Json& body, httplib::Response& res) {
        if (!require_texts(body, {"projectUuid", "cuid"}, res)) return;
        Json* a = find_artifact(s, text_of(body, "projectUuid"), text_of(body, "cuid"));
        if (!a) return not_found(res, "artifact");
        send_json(res, 200, {{"turns", list_of(s, "briefTurns", text_of(body, "cuid"))}, {"opener", opener_for(*a)}});
    });
    post_route(
        routes, state, "/v1/artifacts/brief",
        [](State& s, const Json& body, httplib::Response& res) {
            if (!require_texts(body, {"projectUuid", "cuid", "message"}, res)) return;
            Json* a = find_artifact(s, text_of(body, "projectUuid"), text_of(body, "cuid"));
            if (!a) return not_found(res, "artifact");
            Json& turns = list_of(s, "briefTurns", text_of(body, "cuid"));
            // Added before counting, so the message being answered is included.
            turns.push_back(brief_turn(s, "user", text_of(body, "message")));
            std::size_t answers = std::count_if(turns.begin(), turns.end(), [](const Json& t) { return t["role"] == "user"; });
            // The second user message completes the briefing. With one, the reply asks about the
            // period and peers; with two or more, it says the document can be written. The count
            // covers the whole stored conversation, so every later message gets the complete reply
            // as well.
            const bool complete = answers >= 2;
            std::string reply = complete ? "That gives me what I need. The document can be written now."
                                         : "Noted. Which period should the figures cover, and should peers be included?";
            turns.push_back(brief_turn(s, "assistant", reply));
            // Only a draft moves to "briefing". An artifact that is already "ready", "partial" or
            // "failed" keeps its status when someone goes on with its conversation.
            if (complete && (*a)["status"] == "draft") (*a)["status"] = "briefing";
            // Sends the outline only, as keys and titles, without section status or text.
            Json sections = Json::array();
            for (const Json& sec : (*a)["sections"]) sections.push_back({{"key", sec["key"]}, {"title", sec["title"]}});
            send_json(res, 200,
                      {{"complete", complete},
                       {"message", reply},
                       {"sections", sections},
                       {"suggestions",
                        Json::array({{{"sku", "peer-comparison"}, {"name", "Peer comparison"},
                                      {"why", "The valuation section needs peers researched on the same questions."},
                                      {"orderable", true}, {"blockedReason", nullptr}},
                                     {{"sku", "forensic-accounts"}, {"name", "Forensic accounts check"},
                                      {"why", "Would test the quality of reported earnings."}, {"orderable", false},
                                      {"blockedReason", "Available only for companies that file public accounts."}}})}});
        },
        1.5);

    // ---- uploaded documents ----
    post_route(routes, state, "/v1/documents/list", [](State& s, const Json& body, httplib::Response& res) {
        if (!require_texts(body, {"projectUuid"}, res)) return;
        // Read once, so that all documents in the reply are judged against the same moment.
        const double now = clock_now(s);
        Json out = Json::array();
        Json& docs = list_of(s, "documents", text_of(body, "projectUuid"));
        // Defaults to 50 and is held between 1 and 200, so 0 gives 1 and 500 gives 200. A negative
        // number turns into a very large one when converted to the unsigned type and so gives 200
        // as well.
        const std::size_t limit = std::clamp<std::size_t>(body.value("limit", 50), 1, 200);
        for (auto it = docs.rbegin(); it != docs.rend() && out.size() < limit; ++it) {
            // Advances the stored record before copying it, so the reply and the state agree.
            // Since the walk starts at the document added last and stops at the limit, older
            // documents beyond it are not advanced until something else reads them.
            advance_document(*it, now);
            out.push_back(public_copy(*it));
        }
        send_json(res, 200, {{"documents", out}});
    });
    post_route(routes, state, "/v1/documents/get", [](State& s, const Json& body, httplib::Response& res) {
        if (!require_texts(body, {"projectUuid", "cuid"}, res)) return;
        Json* d = find_by(list_of(s, "documents", text_of(body, "projectUuid")), "cuid", text_of(body, "cuid"));
        if (!d) return not_found(res, "document");
        advance_document(*d, clock_now(s));
        Json out = public_copy(*d);
        // The summary is added only to this reply, not to the list, where it would make every
        // entry long. It is read after advance_document, so it goes with the current processing
        // status.
        out["summary"] = d->value("_summary", Json(nullptr));
        // The general text stands in only for completed documents without a summary of their own.
        // One that is queued, in progress or failed keeps a null summary, so the caller can see
        // that there is none yet.
        if (out["summary"].is_null() && out["processingStatus"] == "completed")
            out["summary"] = "## Summary\n\nThe document has been read and indexed for the project's chat.\n";
        send_json(res, 200, {{"document", out}});
    });
    post_route(routes, state, "/v1/documents/remove", [](State& s, const Json& body, httplib::Response& res) {
        if (!require_texts(body, {"projectUuid", "cuid"}, res)) return;
        // The scheduled times live inside the record, so erasing it also ends its processing and
        // nothing else has to be cancelled.
        if (!erase_by(list_of(s, "documents", text_of(body, "projectUuid")), "cuid", text_of(body, "cuid")))
            return not_found(res, "document");
        send_json(res, 200, {{"ok", true}});
    });
}

}  // namespace standin::service
