/*
 * Holds a single table of sample calls paired with the request each must produce, reached through
 * one function that returns it by const reference. A test walks the rows, passes a row's command
 * and argument text through the dispatcher, and compares the request that comes out with the
 * remaining columns, one by one. No row depends on another, but rows for the same command stand
 * together, and a test that needs just one row per command takes the first. The expectations are
 * literal text and are not computed, so a change in how a command builds its request shows up as a
 * mismatch here.
 */
#pragma once
// What each plain service command sends for a given argument object: the
// method, the path, the query text, the body bytes and the time-out. Shared by
// the test that records requests in-process and the one that records them at
// the stand-in service.
#include <string_view>
#include <vector>

namespace vaxel::testing {

// The rows fill this aggregate by position, so the order of the fields is part of the table's
// format. Apart from the time-out every column is a string_view, so two swapped columns, such as
// path and query, still compile and fail only when the tests run. A new field should go at the end
// with a default value, or every row has to change. The views own nothing: they must point at text
// that lives as long as the program, which string literals do and a temporary std::string does
// not.
struct ServiceRequestCase {
    // Must match a registered command name exactly, because the dispatcher looks it up and an
    // unmatched name comes back as an error. Each command in the description table needs at least
    // one row, otherwise every_command_has_a_request_case fails; further rows for the same name
    // cover edge cases. Only calls that succeed belong here, since the in-process test expects an
    // ok answer and exactly one sent request per row. Arguments that must be refused are listed in
    // service_commands_test.cpp instead.
    std::string_view command;
    // Has to be valid JSON, but need not be an object: catalogue_list also takes a bare null. Some
    // rows carry keys on purpose that the command must not pass on. For example, catalogue_list is
    // given publicOnly true and limit 3 yet sends only publicOnly false, documents_list is given
    // limit 5 and sends 200, and project_products fills the body's uuid from projectUuid while the
    // argument that is itself called uuid is dropped.
    std::string_view args;    // the page's argument object, as JSON text
    // Compared as text in upper case. The in-process test turns the request's method into "GET"
    // or, for anything else, "POST", so another spelling can never match. The method also decides
    // how the body is checked: for a GET that test compares an empty string with the body column
    // and does not look at the recorded body.
    std::string_view method;  // "POST" or "GET"
    // Checked for exact equality, without host or query text, so even a trailing slash counts as a
    // difference. Identifiers travel in the body and not in the path, which is why the
    // projects_get row can use the id "p/1": its slash must arrive in the JSON unchanged and must
    // not add a path segment.
    std::string_view path;
    // The order of the pairs matters and follows the command, not the arguments. The
    // billing_ledger row that names cursor first still expects
    // "filter=purchases&limit=1000&cursor=c9", and a null cursor leaves no pair behind. The limit
    // rules differ between commands: briefs_list sends 50 when none is given and holds the value
    // within 1 to 50, so 0 becomes 1 and 51 becomes 50, while billing_ledger passes 0 and 1000
    // through as they are.
    std::string_view query;   // text after "?", "" for none
    // Written compactly with object keys sorted at every level, so an entity given as z then a is
    // expected as a then z; arrays keep their order, as "B","A" does. Whether an absent value is
    // sent as null or left out depends on the command and field: project_run sends "sku":null, but
    // a null cursor disappears, and so do the null planKey and quantity of billing_pay_saved_card.
    // An empty string is a value of its own, so an empty cursor is sent. For watchlist_add the
    // item itself is the whole body, even when it is null or an array.
    std::string_view body;    // exact bytes; "" for a GET
    // Compared with the count of the request's own time-out, so a row that leaves it out still
    // asserts 60. The longer values are part of the contract: 180 for project_interview and
    // watchlist_resolve, 300 for artifact_brief. GET rows keep the default, because the table test
    // holds every GET command to the standard time-out.
    int timeout_seconds = 60;
};

// Being inline, the function can be included by several test sources without duplicate
// definitions, and they all share the one table inside it. The reference is const, so one test
// cannot change what another one sees.
inline const std::vector<ServiceRequestCase>& service_request_cases() {
    static const std::vector<ServiceRequestCase> cases = {
        // ---- projects and catalogue ----
        {"projects_list", R"({})", "POST", "/v1/projects/list", "", R"({"limit":100})"},
        {"projects_list", R"({"limit":0})", "POST", "/v1/projects/list", "", R"({"limit":1})"},
        {"projects_list", R"({"limit":37})", "POST", "/v1/projects/list", "", R"({"limit":37})"},
        {"projects_list", R"({"limit":101})", "POST", "/v1/projects/list", "", R"({"limit":100})"},
        {"projects_list", R"({"limit":4294967295})", "POST", "/v1/projects/list", "", R"({"limit":100})"},
        {"projects_list", R"({"cursor":null,"limit":null})", "POST", "/v1/projects/list", "", R"({"limit":100})"},
        {"projects_list", R"({"cursor":""})", "POST", "/v1/projects/list", "", R"({"cursor":"","limit":100})"},
        {"projects_list", R"({"cursor":"c2","limit":5})", "POST", "/v1/projects/list", "", R"({"cursor":"c2","limit":5})"},
        {"projects_get", R"({"uuid":"p/1"})", "POST", "/v1/projects/get", "", R"({"uuid":"p/1"})"},
        {"projects_create", R"({"name":"Acme"})", "POST", "/v1/projects/create", "",
         R"({"entity":null,"kind":"company","name":"Acme","openingRecommendation":null,"products":null,"subjectKind":null})"},
        {"projects_create", R"({"kind":"","name":null,"entity":null})", "POST", "/v1/projects/create", "",
         R"({"entity":null,"kind":"","name":null,"openingRecommendation":null,"products":null,"subjectKind":null})"},
        {"projects_create",
         R"({"name":"Acme","kind":"person","subjectKind":"company","entity":{"z":1,"a":"x"},"products":["s1"],"openingRecommendation":0})",
         "POST", "/v1/projects/create", "",
         R"({"entity":{"a":"x","z":1},"kind":"person","name":"Acme","openingRecommendation":0,"products":["s1"],"subjectKind":"company"})"},
        {"projects_remove", R"({"uuid":"p1"})", "POST", "/v1/projects/remove", "", R"({"uuid":"p1"})"},
        {"project_interview", R"({"transcript":[],"message":"a bank"})", "POST", "/v1/projects/intake", "",
         R"({"message":"a bank","transcript":[]})", 180},
        {"project_interview", R"({"transcript":["b","a"],"message":""})", "POST", "/v1/projects/intake", "",
         R"({"message":"","transcript":["b","a"]})", 180},
        {"project_products", R"({"projectUuid":"p1","uuid":"ignored"})", "POST", "/v1/projects/products", "",
         R"({"uuid":"p1"})"},
        {"project_product_add", R"({"projectUuid":"p1","sku":"s1"})", "POST", "/v1/projects/products/add", "",
         R"({"prefill":null,"sku":"s1","uuid":"p1"})"},
        {"project_product_add", R"({"projectUuid":"p1","sku":"s1","prefill":null})", "POST",
         "/v1/projects/products/add", "", R"({"prefill":null,"sku":"s1","uuid":"p1"})"},
        {"project_product_add", R"({"projectUuid":"p1","sku":"s1","prefill":{"focus":" x "}})", "POST",
         "/v1/projects/products/add", "", R"({"prefill":{"focus":" x "},"sku":"s1","uuid":"p1"})"},
        {"project_product_remove", R"({"projectUuid":"p1","cuid":"c1"})", "POST", "/v1/projects/products/remove", "",
         R"({"cuid":"c1","uuid":"p1"})"},
        {"catalogue_list", R"({"publicOnly":true,"limit":3})", "POST", "/v1/catalogue/list", "",
         R"({"publicOnly":false})"},
        {"catalogue_list", R"(null)", "POST", "/v1/catalogue/list", "", R"({"publicOnly":false})"},

        // ---- research runs ----
        {"project_run_preflight", R"({"projectUuid":"p1","sku":"s1"})", "POST", "/v1/projects/run/preflight", "",
         R"({"sku":"s1","uuid":"p1"})"},
        {"project_run", R"({"projectUuid":"p1"})", "POST", "/v1/projects/run", "", R"({"sku":null,"uuid":"p1"})"},
        {"project_run", R"({"projectUuid":"p1","sku":null})", "POST", "/v1/projects/run", "",
         R"({"sku":null,"uuid":"p1"})"},
        {"project_run", R"({"projectUuid":"p1","sku":""})", "POST", "/v1/projects/run", "", R"({"sku":"","uuid":"p1"})"},
        {"project_reports", R"({"projectUuid":"p1"})", "POST", "/v1/projects/reports", "", R"({"uuid":"p1"})"},
        {"project_run_gate", R"({"projectUuid":"p1","reportUuid":"r1"})", "POST", "/v1/projects/run/gate", "",
         R"({"projectUuid":"p1","reportUuid":"r1"})"},
        {"validate_fan_out_candidate", R"({"projectUuid":"p1","reportUuid":"r1","name":" Acme ","url":" acme.com "})",
         "POST", "/v1/projects/run/gate/validate-candidate", "",
         R"({"name":" Acme ","projectUuid":"p1","reportUuid":"r1","url":" acme.com "})"},
        {"project_run_confirm", R"({"projectUuid":"p1","reportUuid":"r1","included":["B","A"]})", "POST",
         "/v1/projects/run/confirm", "", R"({"added":null,"included":["B","A"],"projectUuid":"p1","reportUuid":"r1"})"},
        {"project_run_confirm", R"({"projectUuid":"p1","reportUuid":"r1","included":[],"added":[]})", "POST",
         "/v1/projects/run/confirm", "", R"({"added":[],"included":[],"projectUuid":"p1","reportUuid":"r1"})"},
        {"project_run_confirm", R"({"projectUuid":"p1","reportUuid":"r1","included":["A"],"added":[{"ok":true,"domain":"b.com"}]})",
         "POST", "/v1/projects/run/confirm", "",
         R"({"added":[{"domain":"b.com","ok":true}],"included":["A"],"projectUuid":"p1","reportUuid":"r1"})"},
        {"project_run_confirm", R"({"projectUuid":"p1","reportUuid":"r1","included":["A"],"added":7})", "POST",
         "/v1/projects/run/confirm", "", R"({"added":7,"included":["A"],"projectUuid":"p1","reportUuid":"r1"})"},

        // ---- reports and monitors ----
        {"project_report", R"({"projectUuid":"p1","reportUuid":""})", "POST", "/v1/projects/report", "",
         R"({"projectUuid":"p1","reportUuid":""})"},
        {"project_report_summary_retry", R"({"projectUuid":"p1","reportUuid":"r1"})", "POST",
         "/v1/projects/report/summary", "", R"({"projectUuid":"p1","reportUuid":"r1"})"},
        {"project_report_index", R"({"projectUuid":"p1","reportUuid":"r1"})", "POST", "/v1/projects/report/index", "",
         R"({"projectUuid":"p1","reportUuid":"r1"})"},
        {"project_report_comparable_remove", R"({"projectUuid":"p1","reportUuid":"r1","itemIndex":0})", "POST",
         "/v1/projects/report/comparable/remove", "", R"({"itemIndex":0,"projectUuid":"p1","reportUuid":"r1"})"},
        {"project_report_comparable_remove", R"({"projectUuid":"p1","reportUuid":"r1","itemIndex":-1})", "POST",
         "/v1/projects/report/comparable/remove", "", R"({"itemIndex":-1,"projectUuid":"p1","reportUuid":"r1"})"},
        {"project_report_remove", R"({"projectUuid":"p1","reportUuid":"r1"})", "POST", "/v1/projects/report/remove",
         "", R"({"projectUuid":"p1","reportUuid":"r1"})"},
        {"reports_active", R"({"limit":5})", "GET", "/v1/projects/reports/active", "", ""},
        {"project_monitors", R"({"projectUuid":"p1"})", "POST", "/v1/projects/monitors/list", "", R"({"uuid":"p1"})"},

        // ---- project chat ----
        {"project_chat_history", R"({"projectUuid":"p1"})", "POST", "/v1/projects/chat/history", "",
         R"({"projectUuid":"p1"})"},

        // ---- notes ----
        {"notes_list", R"({})", "POST", "/v1/notes/list", "", R"({})"},
        {"note_create", R"({"projectUuid":"p1","body":"","source":"report","selectedText":null})", "POST",
         "/v1/notes/create", "",
         R"({"body":"","projectUuid":"p1","selectedText":null,"source":"report","sourceLabel":null})"},
        {"note_create",
         R"({"projectUuid":"p1","body":"b","source":"chat","sourceLabel":"Acme","selectedText":"\"q\" é"})", "POST",
         "/v1/notes/create", "",
         R"({"body":"b","projectUuid":"p1","selectedText":"\"q\" é","source":"chat","sourceLabel":"Acme"})"},
        {"note_update", R"({"cuid":"n1","body":"new"})", "POST", "/v1/notes/update", "", R"({"body":"new","cuid":"n1"})"},
        {"note_remove", R"({"cuid":"n1"})", "POST", "/v1/notes/remove", "", R"({"cuid":"n1"})"},

        // ---- generated documents ----
        {"artifact_templates", R"({})", "POST", "/v1/artifacts/templates", "", R"({})"},
        {"artifacts_list", R"({"projectUuid":"p1"})", "POST", "/v1/artifacts/list", "", R"({"projectUuid":"p1"})"},
        {"artifact_get", R"({"projectUuid":"p1","cuid":"a1"})", "POST", "/v1/artifacts/get", "",
         R"({"cuid":"a1","projectUuid":"p1"})"},
        {"artifact_create", R"({"projectUuid":"p1","templateCuid":"t1"})", "POST", "/v1/artifacts/create", "",
         R"({"projectUuid":"p1","templateCuid":"t1"})"},
        {"artifact_create", R"({"projectUuid":"p1","templateCuid":"t1","title":null})", "POST", "/v1/artifacts/create",
         "", R"({"projectUuid":"p1","templateCuid":"t1"})"},
        {"artifact_create", R"({"projectUuid":"p1","templateCuid":"t1","title":" \t\r\n "})", "POST",
         "/v1/artifacts/create", "", R"({"projectUuid":"p1","templateCuid":"t1"})"},
        {"artifact_create", R"({"projectUuid":"p1","templateCuid":"t1","title":"\u3000\u00a0\u2028"})", "POST",
         "/v1/artifacts/create", "", R"({"projectUuid":"p1","templateCuid":"t1"})"},
        {"artifact_create", R"({"projectUuid":"p1","templateCuid":"t1","title":""})", "POST", "/v1/artifacts/create",
         "", R"({"projectUuid":"p1","templateCuid":"t1"})"},
        {"artifact_create", R"({"projectUuid":"p1","templateCuid":"t1","title":"  Memo \n"})", "POST",
         "/v1/artifacts/create", "", R"({"projectUuid":"p1","templateCuid":"t1","title":"  Memo \n"})"},
        {"artifact_rename", R"({"projectUuid":"p1","cuid":"a1","title":""})", "POST", "/v1/artifacts/rename", "",
         R"({"cuid":"a1","projectUuid":"p1","title":""})"},
        {"artifact_remove", R"({"projectUuid":"p1","cuid":"a1"})", "POST", "/v1/artifacts/remove", "",
         R"({"cuid":"a1","projectUuid":"p1"})"},
        {"artifact_brief_history", R"({"projectUuid":"p1","cuid":"a1"})", "POST", "/v1/artifacts/brief/history", "",
         R"({"cuid":"a1","projectUuid":"p1"})"},
        {"artifact_brief", R"({"projectUuid":"p1","cuid":"a1","message":" go "})", "POST", "/v1/artifacts/brief", "",
         R"({"cuid":"a1","message":" go ","projectUuid":"p1"})", 300},

        // ---- uploaded documents ----
        {"documents_list", R"({"projectUuid":"p1","limit":5})", "POST", "/v1/documents/list", "",
         R"({"limit":200,"projectUuid":"p1"})"},
        {"documents_get", R"({"projectUuid":"p1","cuid":"d1"})", "POST", "/v1/documents/get", "",
         R"({"cuid":"d1","projectUuid":"p1"})"},
        {"documents_remove", R"({"projectUuid":"p1","cuid":"d1"})", "POST", "/v1/documents/remove", "",
         R"({"cuid":"d1","projectUuid":"p1"})"},

        // ---- briefs, watchlist, research items ----
        {"briefs_list", R"({})", "GET", "/v1/briefs", "limit=50", ""},
        {"briefs_list", R"({"limit":0})", "GET", "/v1/briefs", "limit=1", ""},
        {"briefs_list", R"({"limit":7})", "GET", "/v1/briefs", "limit=7", ""},
        {"briefs_list", R"({"limit":51})", "GET", "/v1/briefs", "limit=50", ""},
        {"briefs_list", R"({"limit":4294967295})", "GET", "/v1/briefs", "limit=50", ""},
        {"briefs_mark_read", R"({"title":"T"})", "POST", "/v1/briefs/read", "",
         R"({"category":null,"title":"T","url":null})"},
        {"briefs_mark_read", R"({"title":"","category":"","url":"https://example.com/a"})", "POST", "/v1/briefs/read",
         "", R"({"category":"","title":"","url":"https://example.com/a"})"},
        {"watchlist_list", R"({})", "POST", "/v1/watchlist/list", "", R"({"limit":100})"},
        {"watchlist_list", R"({"limit":0})", "POST", "/v1/watchlist/list", "", R"({"limit":1})"},
        {"watchlist_list", R"({"limit":250,"cursor":""})", "POST", "/v1/watchlist/list", "",
         R"({"cursor":"","limit":100})"},
        {"watchlist_get", R"({"uuid":"w1"})", "POST", "/v1/watchlist/get", "", R"({"uuid":"w1"})"},
        {"watchlist_add", R"({"item":{"name":"x"}})", "POST", "/v1/watchlist/add", "", R"({"name":"x"})"},
        {"watchlist_add", R"({"item":null})", "POST", "/v1/watchlist/add", "", R"(null)"},
        {"watchlist_add", R"({"item":[3,"a"]})", "POST", "/v1/watchlist/add", "", R"([3,"a"])"},
        {"watchlist_remove", R"({"uuid":"w1"})", "POST", "/v1/watchlist/remove", "", R"({"uuid":"w1"})"},
        {"watchlist_resolve", R"({"name":"Acme"})", "POST", "/v1/watchlist/resolve", "",
         R"({"location":null,"name":"Acme"})", 180},
        {"watchlist_resolve", R"({"name":"Acme","location":""})", "POST", "/v1/watchlist/resolve", "",
         R"({"location":"","name":"Acme"})", 180},
        {"research_get", R"({"reportUuid":"r1"})", "POST", "/v1/research/get", "", R"({"reportUuid":"r1"})"},
        {"research_list", R"({"entityType":"company"})", "POST", "/v1/research/list", "",
         R"({"entityType":"company","limit":100})"},
        {"research_list", R"({"cursor":null,"limit":0})", "POST", "/v1/research/list", "", R"({"limit":1})"},
        {"research_list", R"({"cursor":"","limit":250,"entityType":null})", "POST", "/v1/research/list", "",
         R"({"cursor":"","limit":100})"},

        // ---- billing ----
        {"billing_wallet", R"({})", "GET", "/v1/billing/wallet", "", ""},
        {"billing_plans", R"({})", "GET", "/v1/billing/plans", "", ""},
        {"billing_agents_quote", R"({"quantity":0})", "POST", "/v1/billing/agents/quote", "", R"({"quantity":0})"},
        {"billing_agents_quote", R"({"quantity":4294967295})", "POST", "/v1/billing/agents/quote", "",
         R"({"quantity":4294967295})"},
        {"billing_purchase_intent", R"({"planKey":"team"})", "POST", "/v1/billing/purchase/intent", "",
         R"({"planKey":"team"})"},
        {"billing_agents_purchase_intent", R"({"quantity":12})", "POST", "/v1/billing/agents/purchase-intent", "",
         R"({"quantity":12})"},
        {"billing_wallet_setup_intent", R"({})", "POST", "/v1/billing/wallet/setup-intent", "", R"({})"},
        {"billing_pay_saved_card", R"({"kind":"bundle","planKey":"team","quantity":null,"requestId":"q1"})", "POST",
         "/v1/billing/purchase/pay-saved-card", "", R"({"kind":"bundle","planKey":"team","requestId":"q1"})"},
        {"billing_pay_saved_card", R"({"kind":"agents","planKey":null,"quantity":5,"requestId":"q1"})", "POST",
         "/v1/billing/purchase/pay-saved-card", "", R"({"kind":"agents","quantity":5,"requestId":"q1"})"},
        {"billing_overage_preview", R"({"agentsNeeded":0})", "POST", "/v1/billing/overage/preview", "",
         R"({"agentsNeeded":0})"},
        {"billing_overage_confirm", R"({"previewId":"pv1"})", "POST", "/v1/billing/overage/confirm", "",
         R"({"previewId":"pv1"})"},
        {"billing_ledger", R"({"filter":"all","limit":25})", "GET", "/v1/billing/ledger", "filter=all&limit=25", ""},
        {"billing_ledger", R"({"filter":"usage","limit":0,"cursor":null})", "GET", "/v1/billing/ledger",
         "filter=usage&limit=0", ""},
        {"billing_ledger", R"({"cursor":"c9","filter":"purchases","limit":1000})", "GET", "/v1/billing/ledger",
         "filter=purchases&limit=1000&cursor=c9", ""},
        {"billing_receipt", R"({"entryId":"e1"})", "POST", "/v1/billing/receipt", "", R"({"entryId":"e1"})"},
        {"billing_card_remove", R"({})", "POST", "/v1/billing/wallet/card/remove", "", R"({})"},
    };
    // Callers may keep references to rows, or views of their text, beyond the loop that read them,
    // as the coverage test does with its set of command names. This holds because the vector is
    // static and is not changed after it is built.
    return cases;
}

}  // namespace vaxel::testing
