// The service's plain "/v1/" routes for projects, the catalogue, research runs,
// reports, monitors and the chat history. Reports move along by the clock:
// a run is queued, researched, finalized and complete within about a minute
// (a fiftieth of that in fast mode), and a comparison first builds its set of
// companies and waits at the selection gate.
//
// Test control:
//   POST /standin/clock/advance  {"seconds": N}  moves the stand-in's clock N
//        whole seconds (N > 0) ahead: research, monitors and token expiry
//        follow it. Answers {"now": the moved time}.
#include <algorithm>
#include <cctype>
#include <string>
#include <vector>

#include "standin/routes_service_support.hpp"

namespace standin {
namespace service {
namespace {

// ---- how long simulated research takes (seconds) ----
constexpr double kBuildSet = 12;
// These three follow one another from the moment research starts. At normal pace a report is
// queued until 5 seconds, researched until 45 and finalized until 55, when it is complete.
// report_state adds them up, so a change to one also moves the summary, index and audit times,
// which count from completion.
constexpr double kQueued = 5;
constexpr double kResearch = 40;
constexpr double kFinalize = 10;
// Summary times count from completion or from the latest request to write it again. A report
// complete at 55 seconds has a pending summary until 59, a running one until 67, and its final
// status after that.
constexpr double kSummaryPending = 4;
constexpr double kSummaryWriting = 8;
// Indexing runs beside the summary instead of after it: both start at completion, so the index
// settles at 65 seconds while the summary is still being written.
constexpr double kIndexing = 10;
// The audit also starts at completion: pending until 58 seconds, running until 68. It is therefore
// the last part of a normal run to settle, one second after the summary.
constexpr double kAuditPending = 3;
constexpr double kAuditRunning = 10;
// Counted from the creation of a project, not from any report.
constexpr double kVectorStoreSetUp = 6;
constexpr double kMonitorSetUp = 10;

// ---- the catalogue ----

Json entry_field(const char* name, bool required, const char* description) {
    // A braced list whose elements are all pairs starting with a string becomes a JSON object, so
    // this yields one object with three members and not an array of arrays.
    return {{"name", name}, {"required", required}, {"description", description}};
}

// Each record mixes what a client is shown with two members that steer the run routes: "_agents"
// is what a run takes from the wallet when it starts, and "_gate" says whether the run first stops
// for a choice of companies. The peer comparison has "_agents" 0 because its cost depends on how
// many companies are confirmed, and is taken then. A record that cannot be ordered needs a text in
// "blockedReason", since the run route reads it as a string.
Json catalogue_records() {
    // A stage is either a plain string or an object made here with a type of "human" or "gate", so
    // whoever reads "stages" has to accept both shapes in one array.
    auto stage = [](const char* name, const char* type) { return Json{{"name", name}, {"type", type}}; };
    return Json::array({
        {{"cuid", "prod_deepdive"}, {"sku", "company-deep-dive"}, {"name", "Company deep dive"},
         {"description", "A full research report on one company: business model, segments, financial health, "
                         "competitive position and risks, with every claim sourced."},
         {"type", "research"}, {"fromCents", 4900}, {"variablePrice", false}, {"orderable", true},
         {"blockedReason", nullptr}, {"isPublic", true}, {"isRegistryAnchored", true}, {"anchorKind", "company"},
         {"stages", Json::array({"Registry lookup", "Source gathering", stage("Analyst review", "human"), "Audit"})},
         {"entryFields", Json::array({entry_field("business", true, "The company to research"),
                                      entry_field("domain", true, "The company's web domain"),
                                      entry_field("focus", false, "Optional: what the report should establish")})},
         {"_agents", 1}, {"_gate", false}},
        {{"cuid", "prod_peers"}, {"sku", "peer-comparison"}, {"name", "Peer comparison"},
         {"description", "Builds a set of comparable companies, lets you review it, then researches each one "
                         "on the same questions so they can be compared side by side."},
         {"type", "research"}, {"fromCents", 2900}, {"variablePrice", true}, {"orderable", true},
         {"blockedReason", nullptr}, {"isPublic", true}, {"isRegistryAnchored", true}, {"anchorKind", "company"},
         {"stages", Json::array({"Candidate search", stage("Your review", "gate"), "Per-company research", "Audit"})},
         {"entryFields", Json::array({entry_field("business", true, "The company whose peers to find"),
                                      entry_field("domain", true, "The company's web domain"),
                                      entry_field("focus", false, "Optionally, the questions every peer is measured on")})},
         {"_agents", 0}, {"_gate", true}},
        {{"cuid", "prod_mgmt"}, {"sku", "management-background"}, {"name", "Management background"},
         {"description", "Careers, board seats, past ventures and public controversies of the executive team."},
         {"type", "research"}, {"fromCents", 3900}, {"variablePrice", false}, {"orderable", true},
         {"blockedReason", nullptr}, {"isPublic", true}, {"isRegistryAnchored", false}, {"anchorKind", "company"},
         {"stages", Json::array({"People search", "Source gathering", "Audit"})},
         {"entryFields", Json::array({entry_field("business", true, "The company"),
                                      entry_field("focus", false, "People or questions to concentrate on")})},
         {"_agents", 1}, {"_gate", false}},
        {{"cuid", "prod_market"}, {"sku", "market-map"}, {"name", "Market map"},
         {"description", "Sizes a market, names its segments and leading players, and sets out how it is "
                         "changing."},
         {"type", "analyst"}, {"fromCents", 9900}, {"variablePrice", false}, {"orderable", true},
         {"blockedReason", nullptr}, {"isPublic", true}, {"isRegistryAnchored", false}, {"anchorKind", "market"},
         {"stages", Json::array({"Scoping", "Source gathering", stage("Analyst synthesis", "human"), "Audit"})},
         {"entryFields", Json::array({entry_field("subject", true, "The market or sector"),
                                      entry_field("focus", false, "Regions, segments or questions to stress")})},
         {"_agents", 2}, {"_gate", false}},
        {{"cuid", "prod_holdings"}, {"sku", "holdings-review"}, {"name", "Holdings review"},
         {"description", "Reviews a list of holdings for concentration, overlap and news that moves them."},
         {"type", "analyst"}, {"fromCents", 5900}, {"variablePrice", true}, {"orderable", true},
         {"blockedReason", nullptr}, {"isPublic", false}, {"isRegistryAnchored", false}, {"anchorKind", nullptr},
         {"stages", Json::array({"Holdings intake", "News sweep", "Audit"})},
         {"entryFields", Json::array({entry_field("holdings", true, "Tickers or names, one per line"),
                                      entry_field("focus", false, "What to look out for")})},
         {"_agents", 1}, {"_gate", false}},
        {{"cuid", "prod_forensic"}, {"sku", "forensic-accounts"}, {"name", "Forensic accounts check"},
         {"description", "Reads five years of filed accounts for signs of aggressive accounting."},
         {"type", "research"}, {"fromCents", 14900}, {"variablePrice", false}, {"orderable", false},
         {"blockedReason", "Available only for companies that file public accounts."}, {"isPublic", true},
         {"isRegistryAnchored", true}, {"anchorKind", "company"},
         {"stages", Json::array({"Filing retrieval", "Ratio analysis", stage("Accountant review", "human")})},
         {"entryFields", Json::array({entry_field("business", true, "The company"),
                                      entry_field("focus", false, "Years or accounts to concentrate on")})},
         {"_agents", 3}, {"_gate", false}},
    });
}

// The pointer leads into the catalogue held in the state, so it stays good only while that array
// is unchanged. Callers that take the sku from a request test it for null; those that take it from
// a product already on a project rely on that sku having been copied from the catalogue.
Json* catalogue_product(State& state, const std::string& sku) { return find_by(list_of(state, "catalogue"), "sku", sku); }

// ---- projects ----

Json* find_project(State& state, const std::string& uuid) { return find_by(list_of(state, "projects"), "uuid", uuid); }

// Readiness is never stored: it is worked out from "_vectorReadyAt" at each read. Moving the clock
// forward is therefore enough to turn "creating" into "ready", with no timer or update step.
Json project_view(const State& state, const Json& project, double now) {
    // The status is overwritten on a copy, so viewing a project leaves the stored record as it
    // was.
    Json out = public_copy(project);
    if (project.contains("_vectorReadyAt"))
        out["vectorStore"]["status"] = now >= project["_vectorReadyAt"].get<double>() ? "ready" : "creating";
    (void)state;
    return out;
}

// Builds the record without adding it to the state; the caller appends it to the "projects" list.
// The stored "creating" status is only a starting value, which project_view replaces from
// "_vectorReadyAt".
Json make_project(State& state, double now, const std::string& uuid, const std::string& name,
                  const std::string& subject_kind, Json primary_entity, const std::string& scope, double created) {
    // A project created in the past has its set-up counted from that time. One seeded as 21 days
    // old was ready 6 seconds after its creation, so it shows "ready" at once, while one created
    // now shows "creating" for the next 6 seconds at normal pace.
    return {{"uuid", uuid},
            {"name", name},
            {"createdAt", iso_time(created)},
            {"scope", scope},
            {"subjectKind", subject_kind},
            {"primaryEntity", std::move(primary_entity)},
            {"vectorStore", {{"desiredState", "present"}, {"status", "creating"}}},
            {"_vectorReadyAt", created < now ? created + span(state, kVectorStoreSetUp) : now + span(state, kVectorStoreSetUp)}};
}

// The last two arguments are Json instead of plain types so that they can be null: the Copperline
// demo project passes null for the filer flag, which is distinct from a known false.
Json entity(const char* domain, const char* legal, const char* location, const char* description,
            const char* submitted, const char* source, const char* confidence, Json is_public_filer, Json listing) {
    return {{"domain", domain},           {"legalEntityName", legal},   {"location", location},
            {"description", description}, {"submittedName", submitted}, {"source", source},
            {"confidence", confidence},   {"interpretationNote", nullptr}, {"isPublicFiler", std::move(is_public_filer)},
            {"listing", std::move(listing)}};
}

// The entity a project was created with: a resolved lookup candidate (its
// fields each {"value": …}) or an entity record as the page already has it.
// The listing of a resolved candidate (its "fields" of {"value": ...} records).
Json listing_of_candidate(const Json& candidate) {
    // A candidate without "fields" is treated as one with no values, so the result still has all
    // its members: status "private", and null for the ticker, exchange and country.
    const Json& f = candidate.value("fields", Json::object());
    // Each field is a record that wraps its value. This gives the value, or null when the field is
    // absent, is not an object or has no "value", so the code below need not check the shape
    // again.
    auto value = [&](const char* key) -> Json {
        if (f.is_object() && f.contains(key) && f[key].is_object() && f[key].contains("value")) return f[key]["value"];
        return nullptr;
    };
    // Only text counts as a status. A missing, null or empty one becomes "private" below, which in
    // turn makes primary_entity_from set "isPublicFiler" to false.
    std::string status = value("listingStatus").is_string() ? value("listingStatus").get<std::string>() : "";
    // The country of listing wins and the country of incorporation stands in for it. An unlisted
    // company incorporated in "NO" with no listing country therefore gets "NO".
    return {{"status", status.empty() ? "private" : status},
            {"ticker", value("primaryTicker")},
            {"exchangeMic", value("primaryExchangeMic")},
            {"country", value("listingCountry").is_null() ? value("incorporationCountry") : value("listingCountry")},
            {"registryBacked", candidate.value("registryBacked", false)}};
}

// Accepts two shapes and tells them apart by "fields": a resolved candidate has it, a flat entity
// does not. Anything that is not an object gives null, which is also how a project about a market
// is stored, so readers of "primaryEntity" must be ready for null.
Json primary_entity_from(const Json& given, const std::string& fallback_name) {
    if (!given.is_object()) return nullptr;
    if (!given.contains("fields")) {
        // The intake's entity: flat, with the resolved candidate whole under "agentOutput".
        Json entity = given;
        // A listing already present in the flat entity is kept. It is derived from "agentOutput"
        // only when there is none, so values the caller sent are not overwritten.
        if (given.contains("agentOutput") && given["agentOutput"].is_object() && !given.contains("listing"))
            entity["listing"] = listing_of_candidate(given["agentOutput"]);
        return entity;
    }
    const Json& f = given["fields"];
    // The same unwrapping as in listing_of_candidate, applied here to the members that describe
    // the company itself.
    auto value = [&](const char* key) -> Json {
        if (f.contains(key) && f[key].is_object() && f[key].contains("value")) return f[key]["value"];
        return nullptr;
    };
    Json listing = listing_of_candidate(given);
    // The nested records are flattened into the members that the flat shape carries, so later code
    // such as subject_name can read either kind. The fallback name is used only when the candidate
    // has no display name, and the filer flag follows from the listing status just worked out.
    return {{"domain", value("domain")},
            {"legalEntityName", value("legalEntityName")},
            {"location", value("incorporationCountry")},
            {"description", given.value("description", "")},
            {"submittedName", value("displayName").is_null() ? Json(fallback_name) : value("displayName")},
            {"source", "registry"},
            {"confidence", "high"},
            {"interpretationNote", nullptr},
            {"isPublicFiler", listing["status"] == "public"},
            {"listing", listing}};
}

// Prefers the legal name, then the project's own name, then a fixed phrase. "Halvorsen Marine" is
// therefore written up as "Halvorsen Marine ASA", while the market project, whose entity is null,
// goes by its project name.
std::string subject_name(const Json& project) {
    const Json& e = project.value("primaryEntity", Json(nullptr));
    if (e.is_object() && e.contains("legalEntityName") && e["legalEntityName"].is_string())
        return e["legalEntityName"].get<std::string>();
    return project.value("name", "the subject");
}

// ---- reports ----

struct ReportState {
    // The defaults below describe a report that is not complete, so report_state sets the summary,
    // index and audit members only when it reaches a failed or complete stage. "status" is the
    // coarse state that the routes test, and "provider_status" names the finer step within it.
    std::string status;
    std::string provider_status;
    std::string summary_status = "pending";
    // Starts as "indexing" and not "pending": the index has no waiting step of its own, and this
    // value also stands while the research is still going on.
    std::string index_state = "indexing";
    Json index_error = nullptr;
    std::string audit_status = "pending";
    // Null unless the run failed, and passed on as it is in both the list and the detail answers.
    Json failure_reason = nullptr;
    // True only in the last stage. It is what opens the texts in report_detail and allows the
    // summary and index routes to start again.
    bool complete = false;
};

// Where a report stands now, worked out from when its stages began.
ReportState report_state(const State& state, const Json& report, double now) {
    // Nothing here changes the report: the stored start time and the clock settle everything, so
    // asking twice at the same moment gives the same answer. To move a report along, routes change
    // "_stage", "_stageFrom", "_summaryFrom" or "_indexFrom".
    ReportState s;
    const double from = report["_stageFrom"].get<double>();
    const double e = now - from;
    // A comparison spends 12 seconds building its set and then stays at the gate however long it
    // takes. Time alone never leads from here to research; the confirm route does that by changing
    // "_stage" and restarting "_stageFrom".
    if (report["_stage"] == "building") {
        if (e < span(state, kBuildSet)) {
            s.status = "running";
            s.provider_status = "building_set";
        } else {
            s.status = "awaiting_selection";
            s.provider_status = "awaiting_selection";
        }
        return s;
    }
    // Running totals instead of single lengths, so each test below needs only an upper bound. At
    // normal pace they are 5, 45 and 55 seconds, and a report 50 seconds old falls through the
    // first two tests and is "finalizing".
    const double queued = span(state, kQueued);
    const double researched = queued + span(state, kResearch);
    const double finalized = researched + span(state, kFinalize);
    if (e < queued) {
        s.status = "running";
        s.provider_status = "queued";
    } else if (e < researched) {
        s.status = "running";
        s.provider_status = "researching";
    } else if (report.value("_fails", false)) {
        // Tested after the queued and researching steps and before finalizing, so a run marked to
        // fail looks like any other for its first 45 seconds, then fails for good without reaching
        // completion.
        s.status = "failed";
        s.provider_status = "failed";
        // Nothing was written, so there is nothing to summarise or index.
        s.summary_status = "skipped";
        s.index_state = "skipped";
        s.failure_reason = report.value("_failureReason", "The research provider stopped responding.");
    } else if (e < finalized) {
        s.status = "finalizing";
        s.provider_status = "finalizing";
    } else {
        s.status = "complete";
        s.provider_status = "complete";
        s.complete = true;
        // The moment of completion, not the moment of asking. The three follow-up jobs count from
        // it, so they move on even if nobody looked at the report in between.
        const double done = from + finalized;
        // Without a repeat request "_summaryFrom" reads as 0 and the maximum is the completion
        // time. If a report started at 0 is asked to write its summary again at 100, the count
        // restarts there: pending until 104, running until 112, then complete.
        const double summary_from = std::max(done, report.value("_summaryFrom", 0.0));
        const double es = now - summary_from;
        s.summary_status = es < span(state, kSummaryPending)                                 ? "pending"
                           : es < span(state, kSummaryPending) + span(state, kSummaryWriting) ? "running"
                           : report.value("_summaryFails", false)                             ? "failed"
                                                                                              : "complete";
        // Works as for the summary, with its own start time, so indexing again does not disturb
        // the summary. Until the time is up the state keeps its default, "indexing", and a marked
        // failure shows only afterwards.
        const double index_from = std::max(done, report.value("_indexFrom", 0.0));
        if (now - index_from >= span(state, kIndexing)) {
            if (report.value("_indexFails", false)) {
                s.index_state = "failed";
                s.index_error = report.value("_indexError", "Indexing failed.");
            } else {
                s.index_state = "indexed";
            }
        }
        // Measured from completion alone, as no route here restarts the audit. Writing the summary
        // again therefore leaves a finished audit finished.
        const double ea = now - done;
        s.audit_status = ea < span(state, kAuditPending)                                ? "pending"
                         : ea < span(state, kAuditPending) + span(state, kAuditRunning) ? "running"
                                                                                        : "complete";
    }
    return s;
}

// The short form used in the list of a project's reports. "hasComparables" needs both a gated
// product and the "research" stage, so it is false while the set is being built or awaits a
// choice, and turns true on confirmation, before the comparisons themselves are finished.
Json report_list_item(const State& state, const Json& report, double now) {
    ReportState s = report_state(state, report, now);
    return {{"cuid", report["cuid"]},
            {"uuid", report["uuid"]},
            {"sku", report["sku"]},
            {"name", report["name"]},
            {"focus", report["focus"]},
            {"status", s.status},
            {"summaryStatus", s.summary_status},
            {"indexState", s.index_state},
            {"indexError", s.index_error},
            {"providerStatus", s.provider_status},
            {"hasComparables", report.value("_stage", "") == "research" && report.value("_gate", false)},
            {"failureReason", s.failure_reason},
            {"createdAt", report["createdAt"]}};
}

// The text is fixed except for the subject and the focus. A null or empty focus leaves out the
// whole focus paragraph, so no bare heading is printed.
std::string summary_markdown(const std::string& subject, const Json& focus) {
    std::string focus_line = focus.is_string() && !focus.get<std::string>().empty()
                                 ? "\n\n**Focus:** " + focus.get<std::string>()
                                 : std::string();
    return "## Summary\n\n" + subject +
           " is a well-established business with a clear position in its core market. Revenue grew in each of "
           "the last three years, margins held up through the cost inflation of 2022, and the balance sheet "
           "carries modest net debt." +
           focus_line +
           "\n\n### Key findings\n\n- **Growth:** services and aftermarket revenue now outpace new-equipment "
           "sales.\n- **Profitability:** operating margin of 11.8% in the latest year, up from 9.4%.\n- "
           "**Risks:** customer concentration in offshore energy and exposure to currency swings.\n";
}

// The citations follow one pattern, a number and title in brackets followed by the page's address
// in parentheses, and the numbers run from 1 to 7 in order of appearance. Numbers 4 to 6 lead to
// pages that the text itself describes as slow, taken down and without a summary, so that a reader
// of the notes meets those cases too.
std::string research_markdown(const State& state, const std::string& subject) {
    return "# Research notes: " + subject + "\n\n## Business model\n\n" + subject +
           " earns most of its revenue from long-term equipment contracts and a growing share from "
           "maintenance agreements, which renew at high rates [1 • Annual report 2023](" +
           page_url(state, "annual-report-2023") +
           ").\n\n## Financial health\n\nNet debt stood at 1.1 times operating profit at the last year end, well "
           "within its loan covenants [2 • Credit rating note](" +
           page_url(state, "credit-rating-note") +
           ").\n\n## Competitive position\n\nThe company ranks among the three largest suppliers in its niche; "
           "its main rivals compete on price rather than service coverage [3 • Industry survey](" +
           page_url(state, "industry-survey") +
           ").\n\n## Order book and registration\n\nThe order book filing loads slowly [4 • Order book filing](" +
           page_url(state, "slow") + "), a port notice has been taken down [5 • Port notice](" +
           page_url(state, "status/404") + ") and the trade directory publishes no summary [6 • Trade directory](" +
           page_url(state, "bare") + "). Registration details come from the company database [7 • National business "
           "register](" + page_url(state, "business-register") + ").\n";
}

// Only the legal name and the registered office depend on the project; the rest is the same for
// each one. A project with no entity gets "Not recorded" as its office. Values differ in type on
// purpose of display: text, a link, a boolean and an empty list stand side by side under "fields".
Json entity_facts(const Json& project) {
    const std::string name = subject_name(project);
    const Json& e = project.value("primaryEntity", Json(nullptr));
    const std::string location = e.is_object() ? e.value("location", "") : "";
    return {{"available", true},
            {"provider", "Company registry (stand-in)"},
            {"source", "National business register"},
            {"fields", {{"Legal name", name}, {"Registered office", location.empty() ? "Not recorded" : location},
                        {"Founded", "1968"}, {"Employees", "2,140"}, {"Fiscal year end", "31 December"},
                        {"ceo_name", "Ingrid Halvorsen"}, {"hq_url", "https://halvorsen-marine.example"},
                        {"is_public", true}, {"tags", Json::array()}}},
            {"sections",
             {{"Business model",
               {{"Revenue model", "Equipment sales with multi-year service agreements"},
                {"Customers", "Shipowners, offshore operators and shipyards"},
                {"Geography", "Europe 58%, Asia 27%, Americas 15%"}}},
              {"Financials",
               {{"Revenue", "NOK 8.4 bn"}, {"Operating margin", "11.8%"}, {"Net debt / EBITDA", "1.1x"}}}}}};
}

// Used both for the report as a whole and for each compared company, with only the name changing
// in the text.
Json audit_record(const std::string& subject) {
    return {{"model", "standin-audit-2"},
            {"document", "Checked " + subject +
                             "'s report against its research notes: every figure in the summary appears in the "
                             "research with a source. One claim on market share is rounded up."},
            {"research", "Checked the research against its cited sources: 11 of 12 citations support the claims "
                         "they are attached to; one survey figure could not be found in the cited page."}};
}

// Gives one record per confirmed company, or an empty array when the report has none, as with a
// single-company report or a comparison still at its gate. The companies have no clock of their
// own: they all follow the state of the report, so they finish or fail together.
Json comparable_records(const Json& report, const ReportState& s, const std::string& audit_status) {
    Json out = Json::array();
    if (!report.contains("_companies")) return out;
    for (const Json& company : report["_companies"]) {
        const std::string name = company["name"].get<std::string>();
        // The texts stay null until the report is complete, and the audit stays null until the
        // audit is complete as well. At normal pace a comparison 60 seconds into its research has
        // summaries and research but still a running audit.
        Json c = {{"itemIndex", company["itemIndex"]},
                  {"name", name},
                  {"status", s.complete ? "completed" : s.status == "failed" ? "failed" : "running"},
                  {"summary", s.complete ? Json(name + " competes in the same segments with a narrower service "
                                                       "network; growth and margins trail the subject slightly.")
                                         : Json(nullptr)},
                  {"research", s.complete ? Json("## " + name + "\n\nRevenue, margins and customer mix, taken from "
                                                                 "the latest filed accounts and investor material.\n")
                                          : Json(nullptr)},
                  {"audit", s.complete && audit_status == "complete" ? audit_record(name) : Json(nullptr)},
                  {"auditStatus", s.complete ? audit_status : "pending"}};
        out.push_back(std::move(c));
    }
    return out;
}

// The long form for one report. Its parts open one by one as time passes: the research text at
// completion, the summary when its own status is complete, the audit last. Until then "markdown"
// and "research" are present but null.
Json report_detail(const State& state, const Json& project, const Json& report, double now) {
    ReportState s = report_state(state, report, now);
    const std::string subject = subject_name(project);
    Json detail = {{"uuid", report["uuid"]},
                   {"name", report["name"]},
                   {"status", s.status},
                   {"focus", report["focus"]},
                   {"failureReason", s.failure_reason},
                   {"auditStatus", s.complete ? s.audit_status : "pending"},
                   {"summaryStatus", s.summary_status},
                   {"markdown", s.complete && s.summary_status == "complete" ? Json(summary_markdown(subject, report["focus"]))
                                                                            : Json(nullptr)},
                   {"research", s.complete ? Json(research_markdown(state, subject)) : Json(nullptr)},
                   {"entityFacts", entity_facts(project)},
                   {"comparables", comparable_records(report, s, s.audit_status)}};
    // Unlike the other texts, "audit" is left out altogether until it is finished, so a reader has
    // to test for the member and not only for null.
    if (s.complete && s.audit_status == "complete") detail["audit"] = audit_record(subject);
    return detail;
}

// Makes the record without storing it or charging for it; the caller links it to a product, pays
// if need be and appends it. The underscore members are what report_state works from. "gated"
// picks the first stage, so passing false for a comparison skips the set-building and the gate. An
// empty focus is stored as null, which gives focus a single form for "none".
Json make_report(State& state, const Json& product, const Json& focus, double started, bool gated) {
    return {{"cuid", state.new_id("rep")},
            {"uuid", state.new_uuid()},
            {"sku", product["sku"]},
            {"name", product["name"]},
            {"focus", focus.is_string() && !focus.get<std::string>().empty() ? focus : Json(nullptr)},
            {"createdAt", iso_time(started)},
            {"_stage", gated ? "building" : "research"},
            {"_stageFrom", started},
            {"_gate", gated}};
}

Json& reports_of(State& state, const std::string& project_uuid) { return list_of(state, "reports", project_uuid); }

// Looks only among the reports of the given project, so a report asked for under another project's
// uuid is not found.
Json* find_report(State& state, const std::string& project_uuid, const std::string& report_uuid) {
    return find_by(reports_of(state, project_uuid), "uuid", report_uuid);
}

// The comparable set a gated run proposes.
Json gate_candidates() {
    // The same proposal for each comparison, whatever the subject. Null "directness" and null
    // "basisForInclusion" each occur once, so clients have to cope with a candidate that lacks
    // either.
    return Json::array({
        {{"name", "Nordvik Offshore Systems"}, {"directness", "direct"},
         {"basisForInclusion", "Same product lines (deck machinery, propulsion) sold to the same shipowners."}},
        {{"name", "Brannfjell Marine"}, {"directness", "direct"},
         {"basisForInclusion", "Competes for the same service contracts in the North Sea."}},
        {{"name", "Kestrel Shipyard Equipment"}, {"directness", "adjacent"},
         {"basisForInclusion", "Overlaps in cranes and winches; larger shipyard business."}},
        {{"name", "Tideway Propulsion"}, {"directness", "adjacent"}, {"basisForInclusion", nullptr}},
        {{"name", "Oresund Marine Electric"}, {"directness", nullptr},
         {"basisForInclusion", "Electrification systems that replace part of the subject's offer."}},
    });
}

Json gate_exclusions() {
    return Json::array({
        {{"name", "Arkwright Industrial Holdings"}, {"reason", "A conglomerate; marine equipment is under 5% of revenue."}},
        {{"name", "Pelagic Data"}, {"reason", nullptr}},
    });
}

// "https://www.Acme.example/about" -> "acme.example"; empty when it cannot be a web domain.
std::string domain_of(std::string url) {
    std::transform(url.begin(), url.end(), url.begin(), [](unsigned char c) { return std::tolower(c); });
    auto trim = [](std::string& s) {
        s.erase(0, s.find_first_not_of(" \t\r\n"));
        s.erase(s.find_last_not_of(" \t\r\n") + 1);
    };
    trim(url);
    if (auto scheme = url.find("://"); scheme != std::string::npos) url = url.substr(scheme + 3);
    // Drops the path, query, fragment and port together, so "acme.example:8080/about" becomes
    // "acme.example".
    url = url.substr(0, url.find_first_of("/?#:"));
    if (url.starts_with("www.")) url = url.substr(4);
    if (url.find('.') == std::string::npos || url.front() == '.' || url.back() == '.') return {};
    for (char c : url)
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '-' && c != '.') return {};
    return url;
}

// Makes the link between a project and a catalogue product, with its own cuid. The stored status
// is "intended" and stays so; products_view shows another one once "_reportUuid" is set. A prefill
// that is not an object becomes an empty one, so later reads of "focus" have an object to look in.
Json product_on_project(State& state, const Json& product, const Json& prefill, const char* why) {
    return {{"cuid", state.new_id("pp")},
            {"sku", product["sku"]},
            {"name", product["name"]},
            {"why", why},
            {"status", "intended"},
            {"prefill", prefill.is_object() ? prefill : Json::object()}};
}

// A project product's status follows its latest report.
Json products_view(State& state, const std::string& project_uuid, double now) {
    Json out = Json::array();
    for (const Json& product : list_of(state, "projectProducts", project_uuid)) {
        // The derived status goes into a copy, so the stored "intended" survives and comes back
        // when the report is removed.
        Json view = public_copy(product);
        if (product.contains("_reportUuid")) {
            if (Json* report = find_report(state, project_uuid, product["_reportUuid"].get<std::string>())) {
                const std::string status = report_state(state, *report, now).status;
                // Four report states fold into "running": building or researching, finalizing and
                // also waiting at the gate. A comparison that needs the user's choice therefore
                // looks the same here as one being researched.
                view["status"] = status == "complete" ? "completed" : status == "failed" ? "failed" : "running";
            }
        }
        out.push_back(std::move(view));
    }
    return out;
}

// ---- the new-project interview ----

Json interview_turn(State& state, const Json& body) {
    // The service keeps no record of the interview. The client sends the whole transcript each
    // time and gets it back with two lines added, the user's message and the reply, so it must
    // return it unchanged for the next turn to work.
    Json transcript = body.value("transcript", Json::array());
    const std::string message = text_of(body, "message");
    // Counted before the new message is added, so this is the number of earlier answers: 0 on the
    // first turn, which leads to a question, and 1 or more afterwards, which leads to
    // recommendations.
    std::size_t answers = 0;
    for (const Json& line : transcript)
        if (line.is_string() && line.get<std::string>().starts_with("user: ")) ++answers;
    transcript.push_back("user: " + message);

    // The first answer named the subject; later ones say what to find out.
    std::string subject;
    for (const Json& line : transcript) {
        if (line.is_string() && line.get<std::string>().starts_with("user: ")) {
            // Six is the length of the "user: " prefix just tested for. As the new message is
            // already in the transcript, a first turn finds its own message here, and later turns
            // still find the first one.
            subject = line.get<std::string>().substr(6);
            break;
        }
    }
    std::string lower = subject;
    std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
    // Decided from the first answer alone, so later replies cannot change the kind of subject.
    // "European cold-chain market" counts as a market; a company whose name contains one of these
    // words would too.
    const bool market = lower.find("market") != std::string::npos || lower.find("sector") != std::string::npos ||
                        lower.find("industry") != std::string::npos;

    if (answers == 0) {
        std::string text = "Thanks. What do you most want to learn — its competitive position, its financial "
                           "health, its management, or something else?";
        transcript.push_back("assistant: " + text);
        return {{"kind", "question"},          {"transcript", transcript},
                {"text", text},                {"subjectKind", market ? "market" : "company"},
                {"subjectName", subject},      {"recommendations", Json::array()}};
    }
    Json recommendations = Json::array();
    // Skips a sku that the catalogue lacks instead of failing. The latest message becomes the
    // prefilled focus, so what the user said they want to learn travels on to the run when the
    // product is added with this prefill.
    auto recommend = [&](const char* sku, const char* why) {
        if (const Json* p = catalogue_product(state, sku)) {
            recommendations.push_back({{"sku", (*p)["sku"]},
                                       {"name", (*p)["name"]},
                                       {"why", why},
                                       {"prefill", {{"focus", message}}},
                                       {"fromCents", (*p)["fromCents"]},
                                       {"orderable", (*p)["orderable"]},
                                       {"blockedReason", (*p)["blockedReason"]}});
        }
    };
    if (market) {
        // A market gets one recommendation and a company three, in a fixed order. What the user
        // asked about affects the prefill and the rationale but not the choice of products.
        recommend("market-map", "Sizes the market and names who leads it.");
    } else {
        recommend("company-deep-dive", "Covers the business, its finances and its risks in one sourced report.");
        recommend("peer-comparison", "Puts the company next to the rivals you would compare it with.");
        recommend("management-background", "You asked about the people running it.");
    }
    std::string text = market ? "I would start with a market map." : "Here is what I would run first.";
    transcript.push_back("assistant: " + text);
    return {{"kind", "recommendation"},
            {"transcript", transcript},
            {"text", text},
            {"subjectKind", market ? "market" : "company"},
            {"subjectName", subject},
            {"subjectDomain", nullptr},
            {"projectTitle", subject},
            {"rationale", "Based on what you told me: " + message},
            {"recommendations", recommendations}};
}

// ---- demo records ----

// The seeded news: one event with three sources (one untitled), one without
// any source, one without confidence or reasoning.
Json monitor_events(const State& state, const std::string& subject, double now) {
    // Event dates are counted back from the given time, so the news looks recent whenever the
    // state is seeded. The uuids are fixed, which means they are the same in every seeded state.
    return Json::array({
        {{"uuid", "7c1e0a52-0001-4b6e-9d7a-5a1f00000001"}, {"eventDate", iso_date(now - 1 * kDay)},
         {"content", subject + " won a five-year service contract for a fleet of 14 supply vessels."},
         {"confidence", "high"}, {"reasoning", "Announced by the company and confirmed by the customer."},
         {"citations", Json::array({{{"url", page_url(state, "contract-award")}, {"title", "Contract award notice"}},
                                    {{"url", page_url(state, "customer-statement")}, {"title", "Customer statement"}},
                                    {{"url", "https://shipping-wire.example/halvorsen-fleet-deal"}}})}},
        {{"uuid", "7c1e0a52-0002-4b6e-9d7a-5a1f00000002"}, {"eventDate", iso_date(now - 4 * kDay)},
         {"content", "The chief financial officer will step down at the end of the quarter."},
         {"confidence", "medium"}, {"reasoning", "Reported by one trade publication; no company statement yet."},
         {"citations", Json::array()}},
        {{"uuid", "7c1e0a52-0003-4b6e-9d7a-5a1f00000003"}, {"eventDate", iso_date(now - 9 * kDay)},
         {"content", "First-quarter orders rose 18% on the year."},
         {"citations", Json::array({{{"url", page_url(state, "q1-report")}, {"title", "Q1 interim report"}}})}},
    });
}

// Builds a turn without storing it. The role is wrapped in a std::string because comparing two
// char pointers would compare addresses and not text. Only an assistant turn names a model; a
// suggested document starts as null and is filled in by the caller.
Json chat_turn(State& state, const char* role, const std::string& content, double at, Json citations = Json::array()) {
    return {{"cuid", state.new_id("turn")},  {"role", role},
            {"content", content},            {"citations", std::move(citations)},
            {"createdAt", iso_time(at)},     {"recommendedProducts", Json::array()},
            {"suggestedDocument", nullptr},  {"model", std::string(role) == "assistant" ? Json("standin-chat-1") : Json(nullptr)},
            {"retrievedCount", 2}};
}

void seed_report(State& state, const std::string& project_uuid, const char* sku, Json focus, double started,
                 std::function<void(Json&)> adjust = nullptr) {
    // Used without a null check, so the sku has to be in the catalogue. ensure_seeded fills the
    // catalogue before it seeds projects for this reason.
    const Json* product = catalogue_product(state, sku);
    // Always ungated, so the report goes straight to the research stage. This path also neither
    // tests "orderable" nor charges the wallet, which is how the demo data can hold a run of the
    // forensic product that the run route would refuse.
    Json report = make_report(state, *product, focus, started, false);
    // Runs before the report is stored, so the callback can add the failure marks or companies
    // that report_state and comparable_records look for.
    if (adjust) adjust(report);
    Json& products = list_of(state, "projectProducts", project_uuid);
    Json* on_project = find_by(products, "sku", sku);
    if (on_project == nullptr) {
        Json prefill = focus.is_string() ? Json{{"focus", focus}} : Json::object();
        products.push_back(product_on_project(state, *product, prefill, "Recommended at intake"));
        // Taken after the append, because appending may move the array's elements and leave an
        // older pointer dangling.
        on_project = &products.back();
    }
    (*on_project)["_reportUuid"] = report["uuid"];
    reports_of(state, project_uuid).push_back(std::move(report));
}

}  // namespace

// ---- shared with the billing routes ----

void seed_projects(State& state, double now) {
    // Fills four projects that between them show the main situations: finished work with failures,
    // work in progress, nothing run yet, and finished work with no chat. Start times are offsets
    // from the given time, and report_state turns them into stages; no status of a report is
    // stored.
    Json& projects = list_of(state, "projects");
    const std::string halvorsen = "5d0c9a52-7f0e-4c1e-9a4e-1f7b2c3d4e01";
    const std::string copperline = "5d0c9a52-7f0e-4c1e-9a4e-1f7b2c3d4e02";
    const std::string coldchain = "5d0c9a52-7f0e-4c1e-9a4e-1f7b2c3d4e03";
    const std::string nordvik = "5d0c9a52-7f0e-4c1e-9a4e-1f7b2c3d4e04";

    projects.push_back(make_project(
        state, now, halvorsen, "Halvorsen Marine", "company",
        entity("halvorsen-marine.example", "Halvorsen Marine ASA", "Bergen, Norway",
               "Deck machinery, propulsion and lifetime service for offshore and merchant fleets.", "Halvorsen",
               "registry", "high", true,
               {{"status", "public"}, {"ticker", "HALV"}, {"exchangeMic", "XOSL"}, {"country", "NO"},
                {"registryBacked", true}}),
        "personal", now - 21 * kDay));
    // This company was entered by hand and not matched to a registry, so its filer flag is null
    // and its listing has no ticker or exchange. It covers the case in which these facts are not
    // known.
    projects.push_back(make_project(
        state, now, copperline, "Copperline Logistics", "company",
        entity("copperline.example", "Copperline Logistics Ltd", "Manchester, United Kingdom",
               "Contract logistics and temperature-controlled warehousing.", "copperline logistics", "manual",
               "medium", nullptr,
               {{"status", "private"}, {"ticker", nullptr}, {"exchangeMic", nullptr}, {"country", "GB"},
                {"registryBacked", false}}),
        "organization", now - 6 * kDay));
    projects.push_back(make_project(state, now, coldchain, "European cold-chain market", "market", nullptr,
                                    "organization", now - 2 * kDay));
    projects.back()["primaryEntity"] = nullptr;
    projects.push_back(make_project(
        state, now, nordvik, "Nordvik Offshore Systems", "company",
        entity("nordvik-offshore.example", "Nordvik Offshore Systems AS", "Stavanger, Norway",
               "Subsea control systems and their servicing for offshore operators.", "Nordvik Offshore", "registry",
               "high", false,
               {{"status", "private"}, {"ticker", nullptr}, {"exchangeMic", nullptr}, {"country", "NO"},
                {"registryBacked", true}}),
        "personal", now - 30 * kDay));

    // Halvorsen: finished work, one with a failed summary, one failed run, one comparison.
    seed_report(state, halvorsen, "company-deep-dive", "Service revenue quality and contract renewals",
                now - 20 * kDay);
    // The research itself succeeds here. Only the summary ends as "failed", which the summary
    // route clears when it is asked to write it again.
    seed_report(state, halvorsen, "management-background", nullptr, now - 12 * kDay,
                [](Json& r) { r["_summaryFails"] = true; });
    // A failed run, with its own reason in place of the default one. Having started 9 days ago it
    // is long past the 45 seconds at which a marked run fails.
    seed_report(state, halvorsen, "forensic-accounts", nullptr, now - 9 * kDay, [](Json& r) {
        r["_fails"] = true;
        r["_failureReason"] = "The registry returned no filed accounts for 2019 and 2020.";
    });
    // Because seed_report starts it ungated, this comparison needs "_gate" and "_companies" set by
    // hand to look like one whose set was confirmed. The research finished long ago, yet the index
    // shows as failed with the given message until it is run again.
    seed_report(state, halvorsen, "peer-comparison", "Margins and service coverage", now - 7 * kDay, [](Json& r) {
        r["_gate"] = true;
        r["_companies"] = Json::array({{{"itemIndex", 0}, {"name", "Nordvik Offshore Systems"}},
                                       {{"itemIndex", 1}, {"name", "Brannfjell Marine"}},
                                       {{"itemIndex", 2}, {"name", "Tideway Propulsion"}}});
        r["_indexFails"] = true;
        r["_indexError"] = "The search index rejected two oversized passages.";
    });

    // Copperline: one run going now, one comparison building its set.
    seed_report(state, copperline, "company-deep-dive", "Customer concentration", now);
    {
        // Written out instead of using seed_report, which cannot make a gated report. It is passed
        // as gated here, so the run builds its set for 12 seconds and then waits at the gate.
        Json report = make_report(state, *catalogue_product(state, "peer-comparison"), nullptr, now, true);
        Json& products = list_of(state, "projectProducts", copperline);
        Json added = product_on_project(state, *catalogue_product(state, "peer-comparison"), Json::object(),
                                        "Added by you");
        // Has to come before the report is moved into its list below, since its uuid is read here.
        added["_reportUuid"] = report["uuid"];
        products.push_back(added);
        reports_of(state, copperline).push_back(std::move(report));
    }
    // On the project but without "_reportUuid", so it shows as "intended". It is the one
    // Copperline product that a run request without a sku would start.
    list_of(state, "projectProducts", copperline)
        .push_back(product_on_project(state, *catalogue_product(state, "management-background"), Json::object(),
                                      "Recommended at intake"));

    // The market project: nothing run yet.
    list_of(state, "projectProducts", coldchain)
        .push_back(product_on_project(state, *catalogue_product(state, "market-map"),
                                      {{"focus", "Pharmaceutical cold chain in Germany and Poland"}},
                                      "Recommended at intake"));

    // Nordvik: its research finished weeks ago and nobody has asked anything yet.
    seed_report(state, nordvik, "company-deep-dive", "Order backlog and service margins", now - 28 * kDay);

    // Monitors and chat history.
    list_of(state, "monitors", halvorsen)
        .push_back({{"uuid", state.new_uuid()}, {"status", "active"}, {"name", "Halvorsen Marine news"},
                    {"recentEvents", monitor_events(state, "Halvorsen Marine", now)}});
    // Has no events and no "_activeAt", so the stored "active" status is shown as it stands.
    list_of(state, "monitors", copperline)
        .push_back({{"uuid", state.new_uuid()}, {"status", "active"}, {"name", "Copperline news"},
                    {"recentEvents", Json::array()}});
    Json& chat = list_of(state, "chatTurns", halvorsen);
    // The turns are appended oldest first, and the history route returns them in stored order
    // without sorting. The four turns are 0, 20, 60 and 80 seconds after the same starting time.
    chat.push_back(chat_turn(state, "user", "How dependent is Halvorsen on offshore energy customers?", now - 5 * kDay));
    chat.push_back(chat_turn(
        state, "assistant",
        "About **41%** of last year's revenue came from offshore energy customers, down from 48% three years "
        "earlier as merchant-fleet service contracts grew [1 • Annual report 2023](" +
            page_url(state, "annual-report-2023") + ").",
        now - 5 * kDay + 20,
        Json::array({{{"documentCuid", "doc_halv_ar2023"}, {"title", "Halvorsen annual report 2023.pdf"},
                      {"citedText", "Offshore energy accounted for 41% of group revenue (2020: 48%)."}}})));
    chat.push_back(chat_turn(state, "user", "Could this become a brief for the lenders?", now - 5 * kDay + 60));
    Json proposal = chat_turn(state, "assistant",
                              "Yes. A credit brief would set out cash flow, leverage and covenants, and a downside "
                              "case with offshore demand falling further.",
                              now - 5 * kDay + 80);
    // Filled in after the turn is made, as chat_turn sets it to null for every turn.
    proposal["suggestedDocument"] = {{"templateSku", "credit-brief"},
                                     {"templateName", "Credit brief"},
                                     {"context", "A credit brief for Halvorsen Marine's lenders: ability to pay, with "
                                                 "a downside case in which offshore energy revenue keeps falling."}};
    chat.push_back(proposal);
}

// Needs "wallet" to be an object already, since value() throws on anything else; a wallet without
// a balance counts as 0. The zero is typed as 64-bit so that the result is read as that type and
// not as an int.
std::int64_t wallet_balance(State& state) { return state.data["wallet"].value("balance", std::int64_t{0}); }

void ensure_seeded(State& state) {
    // Held through the whole seeding, so two first callers cannot both find the flag unset and
    // fill the state twice. Later calls return at the flag, which makes it cheap to call this
    // again.
    std::lock_guard lock(state.mutex);
    if (state.data.contains("_serviceSeeded")) return;
    state.data["_serviceSeeded"] = true;
    const double now = clock_now(state);
    // What the service offers is there even without demo records.
    state.data["catalogue"] = catalogue_records();
    seed_billing(state, now);
    seed_files(state, now);
    seed_feeds(state, now);
    // Comes after the catalogue has been set, because seeding the projects looks up products there
    // and uses the result without a check.
    if (state.seed_demo_data) seed_projects(state, now);
}

void add_project_routes(Routes& routes, State& state) {
    // ---- projects ----
    post_route(routes, state, "/v1/projects/list", [](State& s, const Json& body, httplib::Response& res) {
        const double now = clock_now(s);
        Json items = Json::array();
        for (const Json& p : list_of(s, "projects")) items.push_back(project_view(s, p, now));
        // Newest first. The times are compared as text, so this relies on iso_time writing them in
        // a form that sorts by date.
        std::sort(items.begin(), items.end(), [](const Json& a, const Json& b) { return a["createdAt"] > b["createdAt"]; });
        // Kept between 1 and 100 whatever is asked for: 0 becomes 1 and 500 becomes 100. A
        // negative number turns into a very large unsigned one and so also ends as 100.
        std::size_t limit = body.value("limit", 100);
        send_json(res, 200, page_of(items, text_of(body, "cursor"), std::clamp<std::size_t>(limit, 1, 100)));
    });
    post_route(routes, state, "/v1/projects/get", [](State& s, const Json& body, httplib::Response& res) {
        if (!require_texts(body, {"uuid"}, res)) return;
        Json* p = find_project(s, text_of(body, "uuid"));
        if (!p) return not_found(res, "project");
        send_json(res, 200, {{"project", project_view(s, *p, clock_now(s))}});
    });
    post_route(routes, state, "/v1/projects/create", [](State& s, const Json& body, httplib::Response& res) {
        const double now = clock_now(s);
        Json entity_given = body.value("entity", Json(nullptr));
        std::string name = text_of(body, "name");
        // The name is taken from the request first, then from the display name of a resolved
        // candidate, and last from a fixed text. This is settled before the entity is built,
        // because primary_entity_from uses the name as its own fallback.
        if (name.empty() && entity_given.is_object() && entity_given.contains("fields"))
            name = entity_given["fields"].value("displayName", Json::object()).value("value", "");
        if (name.empty()) name = "Untitled project";
        std::string subject_kind = has_text(body, "subjectKind") ? text_of(body, "subjectKind") : text_of(body, "kind");
        if (subject_kind.empty()) subject_kind = "company";
        Json project = make_project(s, now, s.new_uuid(), name, subject_kind, primary_entity_from(entity_given, name),
                                    "personal", now);
        // Copied out early, as the lists for products, chat and monitors below are all keyed by
        // it.
        const std::string uuid = project["uuid"].get<std::string>();
        if (const Json& products = body.value("products", Json(nullptr)); products.is_array()) {
            for (const Json& rec : products) {
                // A product may be given as a bare sku or as an object with a sku, prefill and
                // reason, the form the interview recommends. A sku that is not in the catalogue is
                // passed over without an error, so the project can end up with fewer products than
                // were sent.
                const std::string sku = rec.is_string() ? rec.get<std::string>() : text_of(rec, "sku");
                if (const Json* p = catalogue_product(s, sku)) {
                    list_of(s, "projectProducts", uuid)
                        .push_back(product_on_project(s, *p, rec.is_object() ? rec.value("prefill", Json::object())
                                                                             : Json::object(),
                                                      rec.is_object() && has_text(rec, "why")
                                                          ? rec["why"].get<std::string>().c_str()
                                                          : "Recommended at intake"));
                }
            }
        }
        if (const Json& opening = body.value("openingRecommendation", Json(nullptr)); !opening.is_null()) {
            // Either plain text or an object with a "rationale". It becomes the assistant's first
            // chat turn; when the text is empty no turn is added and the history starts empty.
            std::string text = opening.is_string() ? opening.get<std::string>() : text_of(opening, "rationale");
            if (!text.empty()) list_of(s, "chatTurns", uuid).push_back(chat_turn(s, "assistant", text, now));
        }
        // Each new project gets one monitor. Its stored status stays "creating"; the monitor list
        // compares "_activeAt" with the clock and shows "active" after 10 seconds at normal pace.
        list_of(s, "monitors", uuid)
            .push_back({{"uuid", s.new_uuid()}, {"status", "creating"}, {"name", name + " news"},
                        {"recentEvents", Json::array()}, {"_activeAt", now + span(s, kMonitorSetUp)}});
        list_of(s, "projects").push_back(project);
        send_json(res, 200, {{"project", project_view(s, project, now)}});
    });
    post_route(routes, state, "/v1/projects/remove", [](State& s, const Json& body, httplib::Response& res) {
        if (!require_texts(body, {"uuid"}, res)) return;
        const std::string uuid = text_of(body, "uuid");
        if (!erase_by(list_of(s, "projects"), "uuid", uuid)) return not_found(res, "project");
        // These members keep their lists by project uuid, so removing the project means erasing
        // its key from each. The object test is needed because indexing with a name that is not
        // there yet creates a null, and erasing a key from null throws. A new per-project list has
        // to be added here too, or it outlives its project.
        for (const char* member : {"reports", "projectProducts", "monitors", "documents", "artifacts", "chatTurns"})
            if (s.data[member].is_object()) s.data[member].erase(uuid);
        send_json(res, 200, {{"ok", true}});
    });
    post_route(
        routes, state, "/v1/projects/intake",
        [](State& s, const Json& body, httplib::Response& res) {
            // The message must hold text, because interview_turn would otherwise treat an empty
            // line as an answer and count it on the next turn.
            if (!body.contains("transcript") || !body["transcript"].is_array() || !has_text(body, "message"))
                return invalid(res, "transcript and message are required");
            send_json(res, 200, interview_turn(s, body));
        },
        1.5);
    post_route(routes, state, "/v1/catalogue/list", [](State& s, const Json& body, httplib::Response& res) {
        // With this set, records marked as not public are left out, which in the present catalogue
        // means the holdings review alone. The forensic check stays in: it cannot be ordered, but
        // it is public.
        const bool public_only = body.value("publicOnly", false);
        Json products = Json::array();
        for (const Json& p : list_of(s, "catalogue"))
            if (!public_only || p.value("isPublic", false)) products.push_back(public_copy(p));
        send_json(res, 200, {{"products", products}});
    });

    // ---- products on a project ----
    post_route(routes, state, "/v1/projects/products", [](State& s, const Json& body, httplib::Response& res) {
        if (!require_texts(body, {"uuid"}, res)) return;
        const std::string uuid = text_of(body, "uuid");
        if (!find_project(s, uuid)) return not_found(res, "project");
        send_json(res, 200, {{"products", products_view(s, uuid, clock_now(s))}});
    });
    post_route(routes, state, "/v1/projects/products/add", [](State& s, const Json& body, httplib::Response& res) {
        if (!require_texts(body, {"uuid", "sku"}, res)) return;
        const std::string uuid = text_of(body, "uuid");
        if (!find_project(s, uuid)) return not_found(res, "project");
        const Json* product = catalogue_product(s, text_of(body, "sku"));
        if (!product) return not_found(res, "product");
        Json& products = list_of(s, "projectProducts", uuid);
        Json prefill = body.value("prefill", Json(nullptr));
        Json* existing = find_by(products, "sku", text_of(body, "sku"));
        // A product appears at most once per project through this route. Adding it again replaces
        // only the prefill and keeps its cuid, reason and link to a report, and a request without
        // a prefill clears the old one.
        if (existing) {
            (*existing)["prefill"] = prefill.is_object() ? prefill : Json::object();
        } else {
            products.push_back(product_on_project(s, *product, prefill, "Added by you"));
            existing = &products.back();
        }
        send_json(res, 200, {{"product", public_copy(*existing)}});
    });
    post_route(routes, state, "/v1/projects/products/remove", [](State& s, const Json& body, httplib::Response& res) {
        if (!require_texts(body, {"uuid", "cuid"}, res)) return;
        // Takes away only the product entry. Reports already made from it stay in the project's
        // report list.
        if (!erase_by(list_of(s, "projectProducts", text_of(body, "uuid")), "cuid", text_of(body, "cuid")))
            return not_found(res, "product");
        send_json(res, 200, {{"ok", true}});
    });

    // ---- research runs ----
    post_route(routes, state, "/v1/projects/run/preflight", [](State& s, const Json& body, httplib::Response& res) {
        if (!require_texts(body, {"uuid", "sku"}, res)) return;
        Json* project = find_project(s, text_of(body, "uuid"));
        if (!project) return not_found(res, "project");
        const Json* product = catalogue_product(s, text_of(body, "sku"));
        if (!product) return not_found(res, "product");
        const Json* on_project = find_by(list_of(s, "projectProducts", text_of(body, "uuid")), "sku", text_of(body, "sku"));
        // A product need not be on the project to be checked: without an entry there is simply
        // nothing prefilled.
        const Json prefill = on_project ? on_project->value("prefill", Json::object()) : Json::object();
        const Json& e = (*project)["primaryEntity"];
        Json fields = Json::array();
        // Works out what a run would know already, field by field. Names not handled here, such as
        // "holdings", stay null and come back as not resolved, so the client can tell which
        // required fields it still has to ask for. Nothing is stored.
        for (const Json& f : (*product)["entryFields"]) {
            const std::string name = f["name"].get<std::string>();
            Json value = nullptr;
            if (name == "business" || name == "subject") value = (*project)["name"];
            if (name == "domain" && e.is_object() && e.contains("domain") && e["domain"].is_string()) value = e["domain"];
            if (name == "focus" && prefill.contains("focus") && prefill["focus"].is_string()) value = prefill["focus"];
            fields.push_back({{"name", name},
                              {"resolved", !value.is_null()},
                              {"value", value},
                              {"required", f["required"]},
                              {"description", f["description"]}});
        }
        Json blocked = (*product)["blockedReason"];
        bool orderable = (*product)["orderable"].get<bool>();
        // A second ground for refusal besides the catalogue's own. The company deep dive is
        // orderable in general, but on a project of kind "market" it is reported as blocked with
        // this reason, replacing whatever reason the catalogue gave.
        if ((*product)["anchorKind"] == "company" && (*project)["subjectKind"] != "company") {
            orderable = false;
            blocked = "This product researches a company; this project is about a " +
                      (*project)["subjectKind"].get<std::string>() + ".";
        }
        send_json(res, 200, {{"fields", fields}, {"orderable", orderable}, {"blockedReason", orderable ? Json(nullptr) : blocked},
                             {"hasSelectionGate", (*product)["_gate"]}});
    });
    post_route(routes, state, "/v1/projects/run", [](State& s, const Json& body, httplib::Response& res) {
        if (!require_texts(body, {"uuid"}, res)) return;
        const std::string uuid = text_of(body, "uuid");
        Json* project = find_project(s, uuid);
        if (!project) return not_found(res, "project");
        const double now = clock_now(s);
        Json& products = list_of(s, "projectProducts", uuid);
        // Pointers into the products array. They stay good because the only append, for a sku not
        // yet on the project, happens before its pointer is taken, and nothing is added to that
        // array afterwards.
        std::vector<Json*> to_run;
        // With a sku the product is run even if it already has a report: the new one is added and
        // becomes the one its status follows. Without a sku, only orderable products that have no
        // report yet are run, so repeating such a request does not start them twice.
        if (has_text(body, "sku")) {
            const Json* product = catalogue_product(s, text_of(body, "sku"));
            if (!product) return not_found(res, "product");
            if (!(*product)["orderable"].get<bool>()) return conflict(res, (*product)["blockedReason"].get<std::string>());
            Json* on_project = find_by(products, "sku", text_of(body, "sku"));
            if (!on_project) {
                products.push_back(product_on_project(s, *product, Json::object(), "Added by you"));
                on_project = &products.back();
            }
            to_run.push_back(on_project);
        } else {
            for (Json& p : products)
                if (!p.contains("_reportUuid") && catalogue_product(s, p["sku"].get<std::string>())->value("orderable", false))
                    to_run.push_back(&p);
        }
        // The whole batch is priced before anything starts, so either all of it runs or none does.
        // A deep dive (1) and a market map (2) cost 3; with a balance of 2 the answer is ok false
        // and 1 agent short. A comparison adds 0 at this point.
        std::int64_t cost = 0;
        for (Json* p : to_run) cost += (*catalogue_product(s, (*p)["sku"].get<std::string>()))["_agents"].get<std::int64_t>();
        const std::int64_t balance = wallet_balance(s);
        if (cost > balance) {
            send_json(res, 200, {{"ok", false}, {"agentsShort", cost - balance}, {"products", Json::array()}});
            return;
        }
        Json started = Json::array();
        for (Json* p : to_run) {
            const Json& product = *catalogue_product(s, (*p)["sku"].get<std::string>());
            const bool gated = product["_gate"].get<bool>();
            // The focus comes from the product's prefill and not from the request, so it has to be
            // set by adding the product first. The report starts at the same "now" for the whole
            // batch.
            Json report = make_report(s, product, (*p).value("prefill", Json::object()).value("focus", Json(nullptr)), now, gated);
            (*p)["_reportUuid"] = report["uuid"];
            // A gated run is not charged here, as its price is one agent per company and the set
            // is not known until the confirm route.
            if (!gated)
                spend_agents(s, now, product["_agents"].get<std::int64_t>(), *project, product["name"].get<std::string>(), {});
            started.push_back({{"sku", product["sku"]}, {"status", "running"}, {"reportUuid", report["uuid"]}});
            // Moved last, since the lines above still read the uuid from the report.
            reports_of(s, uuid).push_back(std::move(report));
        }
        send_json(res, 200, {{"ok", true}, {"agentsShort", 0}, {"products", started}});
    });
    post_route(routes, state, "/v1/projects/reports", [](State& s, const Json& body, httplib::Response& res) {
        if (!require_texts(body, {"uuid"}, res)) return;
        const std::string uuid = text_of(body, "uuid");
        if (!find_project(s, uuid)) return not_found(res, "project");
        const double now = clock_now(s);
        Json items = Json::array();
        const Json& reports = reports_of(s, uuid);
        // Reports are appended as they start, so walking backwards gives the newest first without
        // sorting. Anything that inserts reports has to keep that order, as the seeding does by
        // starting with the oldest.
        for (auto it = reports.rbegin(); it != reports.rend(); ++it) items.push_back(report_list_item(s, *it, now));
        send_json(res, 200, {{"items", items}});
    });
    post_route(routes, state, "/v1/projects/run/gate", [](State& s, const Json& body, httplib::Response& res) {
        if (!require_texts(body, {"projectUuid", "reportUuid"}, res)) return;
        Json* report = find_report(s, text_of(body, "projectUuid"), text_of(body, "reportUuid"));
        if (!report) return not_found(res, "report");
        // Refused both before and after the gate: during the first 12 seconds the set is still
        // being built, and after confirmation the report is in its research stage.
        if (report_state(s, *report, clock_now(s)).status != "awaiting_selection")
            return conflict(res, "the report is not waiting at its selection gate");
        send_json(res, 200, {{"candidates", gate_candidates()}, {"exclusions", gate_exclusions()},
                             {"coverageNote", "Listed and large private companies in Europe; small private firms "
                                              "may be missing."},
                             {"listIsPartial", false}});
    });
    post_route(routes, state, "/v1/projects/run/gate/validate-candidate",
               [](State& s, const Json& body, httplib::Response& res) {
                   // Only judges a company the user wants to add and changes nothing; the name
                   // joins the set when the client sends it to the confirm route. A company that
                   // does not qualify is still answered with 200, with ok false and a reason to
                   // show, while error statuses are kept for bad requests and unknown reports.
                   if (!require_texts(body, {"projectUuid", "reportUuid", "name", "url"}, res)) return;
                   Json* project = find_project(s, text_of(body, "projectUuid"));
                   Json* report = project ? find_report(s, text_of(body, "projectUuid"), text_of(body, "reportUuid")) : nullptr;
                   if (!report) return not_found(res, "report");
                   const std::string name = text_of(body, "name");
                   const std::string domain = domain_of(text_of(body, "url"));
                   const Json& e = (*project)["primaryEntity"];
                   if (name.empty()) return send_json(res, 200, {{"ok", false}, {"reason", "Give the company's name."}});
                   if (domain.empty())
                       return send_json(res, 200, {{"ok", false},
                                                   {"reason", "That address doesn't look like a company website."}});
                   if (e.is_object() && e.value("domain", Json(nullptr)) == domain)
                       return send_json(res, 200, {{"ok", false}, {"reason", "That is the company being compared."}});
                   send_json(res, 200, {{"ok", true}, {"name", name}, {"domain", domain},
                                        {"whatTheyDo", name + " supplies equipment and services in the same market."}});
               });
    post_route(routes, state, "/v1/projects/run/confirm", [](State& s, const Json& body, httplib::Response& res) {
        if (!require_texts(body, {"projectUuid", "reportUuid"}, res)) return;
        if (!body.contains("included") || !body["included"].is_array()) return invalid(res, "included is required");
        Json* project = find_project(s, text_of(body, "projectUuid"));
        Json* report = project ? find_report(s, text_of(body, "projectUuid"), text_of(body, "reportUuid")) : nullptr;
        if (!report) return not_found(res, "report");
        const double now = clock_now(s);
        // Also guards against paying twice: the first confirmation moves the report to "research",
        // so a repeated one is refused here before the wallet is touched.
        if (report_state(s, *report, now).status != "awaiting_selection")
            return conflict(res, "the report is not waiting at its selection gate");
        // Chosen proposals and the user's own additions end in one list, proposals first. Entries
        // of the wrong type are skipped, and the emptiness test comes after both so that a set
        // made only of additions is accepted.
        std::vector<std::string> names;
        for (const Json& n : body["included"])
            if (n.is_string()) names.push_back(n.get<std::string>());
        if (const Json& added = body.value("added", Json(nullptr)); added.is_array())
            for (const Json& a : added)
                if (has_text(a, "name")) names.push_back(a["name"].get<std::string>());
        if (names.empty()) return invalid(res, "the comparable set is empty");
        // One agent per company, so five names cost 5. With a balance of 3 the answer is 2 short
        // and the report stays at its gate, free to be confirmed again with fewer names.
        const auto cost = static_cast<std::int64_t>(names.size());
        const std::int64_t balance = wallet_balance(s);
        if (cost > balance) return send_json(res, 200, {{"ok", false}, {"agentsShort", cost - balance}});
        spend_agents(s, now, cost, *project, (*report)["name"].get<std::string>(), names);
        // Indexes count from 0 in the order of the names and identify a company from then on.
        // Restarting "_stageFrom" matters as much as changing the stage: the time spent building
        // and waiting would otherwise count as research, and a report left at its gate for a
        // minute would be complete at once.
        Json companies = Json::array();
        for (std::size_t i = 0; i < names.size(); ++i) companies.push_back({{"itemIndex", i}, {"name", names[i]}});
        (*report)["_companies"] = companies;
        (*report)["_stage"] = "research";
        (*report)["_stageFrom"] = now;
        send_json(res, 200, {{"ok", true}, {"agentsShort", 0}});
    });

    // ---- reports ----
    post_route(routes, state, "/v1/projects/report", [](State& s, const Json& body, httplib::Response& res) {
        if (!require_texts(body, {"projectUuid", "reportUuid"}, res)) return;
        Json* project = find_project(s, text_of(body, "projectUuid"));
        Json* report = project ? find_report(s, text_of(body, "projectUuid"), text_of(body, "reportUuid")) : nullptr;
        if (!report) return not_found(res, "report");
        send_json(res, 200, report_detail(s, *project, *report, clock_now(s)));
    });
    post_route(routes, state, "/v1/projects/report/summary", [](State& s, const Json& body, httplib::Response& res) {
        if (!require_texts(body, {"projectUuid", "reportUuid"}, res)) return;
        Json* report = find_report(s, text_of(body, "projectUuid"), text_of(body, "reportUuid"));
        if (!report) return not_found(res, "report");
        // Setting "_summaryFrom" to this moment makes report_state count the 4 and 8 seconds
        // afresh, and clearing the failure mark lets the new attempt succeed. A summary that was
        // already complete goes back to pending too, and its text is withheld until it is done.
        const double now = clock_now(s);
        if (!report_state(s, *report, now).complete) return conflict(res, "the report is not complete yet");
        (*report)["_summaryFrom"] = now;
        (*report)["_summaryFails"] = false;
        send_json(res, 200, {{"ok", true}, {"summaryStatus", "pending"}});
    });
    post_route(routes, state, "/v1/projects/report/index", [](State& s, const Json& body, httplib::Response& res) {
        if (!require_texts(body, {"projectUuid", "reportUuid"}, res)) return;
        Json* report = find_report(s, text_of(body, "projectUuid"), text_of(body, "reportUuid"));
        if (!report) return not_found(res, "report");
        const double now = clock_now(s);
        // Needed because the index starts at completion: before that there is nothing to restart.
        // An old error text may stay in the record, as it is read only while "_indexFails" is set.
        if (!report_state(s, *report, now).complete) return conflict(res, "the report is not complete yet");
        (*report)["_indexFrom"] = now;
        (*report)["_indexFails"] = false;
        send_json(res, 200, {{"ok", true}, {"indexState", "indexing"}});
    });
    post_route(routes, state, "/v1/projects/report/comparable/remove",
               [](State& s, const Json& body, httplib::Response& res) {
                   if (!require_texts(body, {"projectUuid", "reportUuid"}, res)) return;
                   if (!body.contains("itemIndex") || !body["itemIndex"].is_number_integer())
                       return invalid(res, "itemIndex is required");
                   Json* report = find_report(s, text_of(body, "projectUuid"), text_of(body, "reportUuid"));
                   if (!report) return not_found(res, "report");
                   // Indexing creates a null member when the report has no companies, which is why
                   // the loop tests for an array. A null here is harmless to comparable_records,
                   // as looping over null yields nothing.
                   Json& companies = (*report)["_companies"];
                   const auto index = body["itemIndex"].get<std::int64_t>();
                   for (auto it = companies.begin(); companies.is_array() && it != companies.end(); ++it) {
                       // Matched by the stored "itemIndex" and not by position, and the others are
                       // not renumbered. Removing 1 from 0, 1, 2 leaves 0 and 2, so indexes a
                       // client already holds still point to the same companies.
                       if ((*it)["itemIndex"].get<std::int64_t>() == index) {
                           companies.erase(it);
                           return send_json(res, 200, {{"ok", true}});
                       }
                   }
                   not_found(res, "comparable");
               });
    post_route(routes, state, "/v1/projects/report/remove", [](State& s, const Json& body, httplib::Response& res) {
        if (!require_texts(body, {"projectUuid", "reportUuid"}, res)) return;
        const std::string project = text_of(body, "projectUuid");
        const std::string report = text_of(body, "reportUuid");
        if (!erase_by(reports_of(s, project), "uuid", report)) return not_found(res, "report");
        // Drops the link from the product that followed this report, so that it shows as
        // "intended" again and is picked up by a run without a sku. Products linked to another
        // report are left alone.
        for (Json& p : list_of(s, "projectProducts", project))
            if (p.value("_reportUuid", "") == report) p.erase("_reportUuid");
        send_json(res, 200, {{"ok", true}});
    });
    get_route(routes, state, "/v1/projects/reports/active", [](State& s, const httplib::Request&, httplib::Response& res) {
        const double now = clock_now(s);
        Json items = Json::array();
        for (const Json& project : list_of(s, "projects")) {
            const std::string uuid = project["uuid"].get<std::string>();
            for (const Json& report : reports_of(s, uuid)) {
                const std::string status = report_state(s, report, now).status;
                // Building the set counts as active, since its status is "running" too. A
                // comparison waiting at the gate does not: nothing moves there until the user
                // acts.
                if (status == "running" || status == "finalizing")
                    items.push_back({{"reportUuid", report["uuid"]}, {"projectUuid", uuid}, {"name", report["name"]},
                                     {"projectName", project["name"]}});
            }
        }
        send_json(res, 200, {{"items", items}});
    });
    post_route(routes, state, "/v1/projects/monitors/list", [](State& s, const Json& body, httplib::Response& res) {
        if (!require_texts(body, {"uuid"}, res)) return;
        const std::string uuid = text_of(body, "uuid");
        if (!find_project(s, uuid)) return not_found(res, "project");
        const double now = clock_now(s);
        Json items = Json::array();
        for (const Json& m : list_of(s, "monitors", uuid)) {
            Json view = public_copy(m);
            // Only monitors made by the create route carry "_activeAt"; seeded ones keep their
            // stored status. The change is made on the copy, so the clock decides anew at each
            // request.
            if (m.contains("_activeAt")) view["status"] = now >= m["_activeAt"].get<double>() ? "active" : "creating";
            items.push_back(std::move(view));
        }
        send_json(res, 200, {{"items", items}});
    });
    // Registered directly on the routes instead of through post_route, so it reads and checks the
    // body itself. It holds the state by reference, so the state has to live as long as the
    // routes.
    routes.post("/standin/clock/advance", [&state](const httplib::Request& req, httplib::Response& res, const Captures&) {
        // With exceptions turned off, text that is not JSON gives a discarded value, which is not
        // an object and so fails the first test below.
        const Json body = Json::parse(req.body, nullptr, false);
        // The order matters, as each test relies on the one before it. A number written with a
        // fraction, such as 1.5, is not an integer and is refused, and so are zero and negative
        // values, which means the clock cannot be turned back here.
        if (!body.is_object() || !body.contains("seconds") || !body["seconds"].is_number_integer() ||
            body["seconds"].get<std::int64_t>() <= 0)
            return send_error(res, 400, "bad_request", "expected {\"seconds\": a whole number > 0}");
        state.advance_clock(body["seconds"].get<std::int64_t>());
        // Read after the move, so the caller learns the new time. Nothing else has to be updated:
        // reports, projects and monitors compare their stored times with the clock the next time
        // they are read.
        send_json(res, 200, {{"now", iso_time(clock_now(state))}});
    });
    post_route(routes, state, "/v1/projects/chat/history", [](State& s, const Json& body, httplib::Response& res) {
        if (!require_texts(body, {"projectUuid"}, res)) return;
        const std::string uuid = text_of(body, "projectUuid");
        if (!find_project(s, uuid)) return not_found(res, "project");
        send_json(res, 200, {{"turns", list_of(s, "chatTurns", uuid)}});
    });
}

}  // namespace service

// The single entry point for the service's routes. It only registers handlers and does not seed
// the state; that is the task of ensure_seeded.
void add_service_routes(Routes& routes, State& state) {
    service::add_project_routes(routes, state);
    service::add_files_routes(routes, state);
    service::add_feed_routes(routes, state);
    service::add_billing_routes(routes, state);
}

}  // namespace standin
