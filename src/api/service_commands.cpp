// The plain service commands, one description each. Bodies are JSON objects
// whose keys the writer sorts; the rows only say where each value comes from.
#include <chrono>

#include "api/commands.hpp"
#include "api/service_command.hpp"

namespace vaxel {
namespace {

using enum ArgKind;
using std::chrono::seconds;
// Rows name a method only when it is GET; a row without `.method` falls back to the `Post` default
// in ServiceCommand. The choice also decides where the fields go: reports_active, with Get and no
// fields, asks for its bare path without a "?", while notes_list, also without fields, posts the
// body {}.
constexpr auto Get = ServiceMethod::Get;
// Only the exception needs a short name here, since `reply` defaults to Kept. Dropping is chosen
// row by row and does not follow from a command being a removal: note_remove answers null on
// success, while artifact_remove and billing_card_remove pass the service's JSON on. Adding or
// taking away `Dropped` therefore changes what the page receives.
constexpr auto Dropped = ServiceReply::Dropped;

// Waits for long work on the service.
constexpr seconds kInterviewTimeout{180};
// Used by watchlist_resolve alone. It equals the interview's limit today, but as a separate
// constant it can change without touching project_interview. Rows that set no `.timeout` keep
// kServiceTimeout, which is 60 seconds, so this one waits three times as long.
constexpr seconds kResolveTimeout{180};
// Applies to artifact_brief, the row that sends a message, and gives it five minutes. Its
// neighbour artifact_brief_history sets no time-out and so stays at the default 60 seconds.
constexpr seconds kBriefTimeout{300};

// Hands out the one shared table by const reference, so callers read the same rows and cannot
// alter them. In a row, the designated initializers must follow the member order of ServiceCommand
// (name, args, method, path, fields, reply, timeout, whole_body); a row may skip members, which
// then take their defaults, but writing `.path` before `.method` does not compile.
const std::vector<ServiceCommand>& descriptions() {
    // Built on the first call and kept until the program ends; C++ makes that first initialization
    // happen once even when threads race to it. The rows hold string views, which stay valid
    // because they point at string literals; a name or path assembled at run time would need
    // storage that lives as long as the table. Fields find their arguments by text, so a key
    // misspelt in `fields` still compiles. `put` goes with the required kinds such as Text or U32,
    // and the Opt kinds go with the builders that have a rule for an absent value.
    static const std::vector<ServiceCommand> table = {
        // ---- projects and catalogue ----
        {.name = "projects_list", .args = {{"cursor", OptText}, {"limit", OptU32}},
         .path = "/v1/projects/list", .fields = {page_limit("limit", 100, 100), if_given("cursor")}},
        {.name = "projects_get", .args = {{"uuid", Text}}, .path = "/v1/projects/get", .fields = {put("uuid")}},
        {.name = "projects_create",
         .args = {{"name", OptText}, {"kind", OptText}, {"subjectKind", OptText}, {"entity", OptJson},
                  {"products", OptJson}, {"openingRecommendation", OptJson}},
         .path = "/v1/projects/create",
         .fields = {or_null("name"), or_value("kind", "company"), or_null("subjectKind"), or_null("entity"),
                    or_null("products"), or_null("openingRecommendation")}},
        {.name = "projects_remove", .args = {{"uuid", Text}}, .path = "/v1/projects/remove", .fields = {put("uuid")},
         .reply = Dropped},
        {.name = "project_interview", .args = {{"transcript", TextList}, {"message", Text}},
         .path = "/v1/projects/intake", .fields = {put("transcript"), put("message")},
         .timeout = kInterviewTimeout},
        {.name = "project_products", .args = {{"projectUuid", Text}}, .path = "/v1/projects/products",
         .fields = {put("uuid", "projectUuid")}},
        {.name = "project_product_add", .args = {{"projectUuid", Text}, {"sku", Text}, {"prefill", OptJson}},
         .path = "/v1/projects/products/add", .fields = {put("uuid", "projectUuid"), put("sku"), or_null("prefill")}},
        {.name = "project_product_remove", .args = {{"projectUuid", Text}, {"cuid", Text}},
         .path = "/v1/projects/products/remove", .fields = {put("uuid", "projectUuid"), put("cuid")},
         .reply = Dropped},
        {.name = "catalogue_list", .path = "/v1/catalogue/list", .fields = {constant("publicOnly", false)}},

        // ---- research runs ----
        {.name = "project_run_preflight", .args = {{"projectUuid", Text}, {"sku", Text}},
         .path = "/v1/projects/run/preflight", .fields = {put("uuid", "projectUuid"), put("sku")}},
        {.name = "project_run", .args = {{"projectUuid", Text}, {"sku", OptText}}, .path = "/v1/projects/run",
         .fields = {put("uuid", "projectUuid"), or_null("sku")}},
        {.name = "project_reports", .args = {{"projectUuid", Text}}, .path = "/v1/projects/reports",
         .fields = {put("uuid", "projectUuid")}},
        {.name = "project_run_gate", .args = {{"projectUuid", Text}, {"reportUuid", Text}},
         .path = "/v1/projects/run/gate", .fields = {put("projectUuid"), put("reportUuid")}},
        {.name = "validate_fan_out_candidate",
         .args = {{"projectUuid", Text}, {"reportUuid", Text}, {"name", Text}, {"url", Text}},
         .path = "/v1/projects/run/gate/validate-candidate",
         .fields = {put("projectUuid"), put("reportUuid"), put("name"), put("url")}},
        {.name = "project_run_confirm",
         .args = {{"projectUuid", Text}, {"reportUuid", Text}, {"included", TextList}, {"added", OptJson}},
         .path = "/v1/projects/run/confirm",
         .fields = {put("projectUuid"), put("reportUuid"), put("included"), or_null("added")}},

        // ---- reports and monitors ----
        {.name = "project_report", .args = {{"projectUuid", Text}, {"reportUuid", Text}},
         .path = "/v1/projects/report", .fields = {put("projectUuid"), put("reportUuid")}},
        {.name = "project_report_summary_retry", .args = {{"projectUuid", Text}, {"reportUuid", Text}},
         .path = "/v1/projects/report/summary", .fields = {put("projectUuid"), put("reportUuid")}, .reply = Dropped},
        {.name = "project_report_index", .args = {{"projectUuid", Text}, {"reportUuid", Text}},
         .path = "/v1/projects/report/index", .fields = {put("projectUuid"), put("reportUuid")}, .reply = Dropped},
        {.name = "project_report_comparable_remove",
         .args = {{"projectUuid", Text}, {"reportUuid", Text}, {"itemIndex", I64}},
         .path = "/v1/projects/report/comparable/remove",
         .fields = {put("projectUuid"), put("reportUuid"), put("itemIndex")}, .reply = Dropped},
        {.name = "project_report_remove", .args = {{"projectUuid", Text}, {"reportUuid", Text}},
         .path = "/v1/projects/report/remove", .fields = {put("projectUuid"), put("reportUuid")}, .reply = Dropped},
        {.name = "reports_active", .method = Get, .path = "/v1/projects/reports/active"},
        {.name = "project_monitors", .args = {{"projectUuid", Text}}, .path = "/v1/projects/monitors/list",
         .fields = {put("uuid", "projectUuid")}},

        // ---- project chat ----
        {.name = "project_chat_history", .args = {{"projectUuid", Text}}, .path = "/v1/projects/chat/history",
         .fields = {put("projectUuid")}},

        // ---- notes ----
        {.name = "notes_list", .path = "/v1/notes/list"},
        {.name = "note_create",
         .args = {{"projectUuid", Text}, {"body", Text}, {"source", Text}, {"sourceLabel", OptText},
                  {"selectedText", OptText}},
         .path = "/v1/notes/create",
         .fields = {put("projectUuid"), put("body"), put("source"), or_null("sourceLabel"), or_null("selectedText")}},
        {.name = "note_update", .args = {{"cuid", Text}, {"body", Text}}, .path = "/v1/notes/update",
         .fields = {put("cuid"), put("body")}},
        {.name = "note_remove", .args = {{"cuid", Text}}, .path = "/v1/notes/remove", .fields = {put("cuid")},
         .reply = Dropped},

        // ---- generated documents ----
        {.name = "artifact_templates", .path = "/v1/artifacts/templates"},
        {.name = "artifacts_list", .args = {{"projectUuid", Text}}, .path = "/v1/artifacts/list",
         .fields = {put("projectUuid")}},
        {.name = "artifact_get", .args = {{"projectUuid", Text}, {"cuid", Text}}, .path = "/v1/artifacts/get",
         .fields = {put("projectUuid"), put("cuid")}},
        {.name = "artifact_create", .args = {{"projectUuid", Text}, {"templateCuid", Text}, {"title", OptText}},
         .path = "/v1/artifacts/create", .fields = {put("projectUuid"), put("templateCuid"), non_blank("title")}},
        {.name = "artifact_rename", .args = {{"projectUuid", Text}, {"cuid", Text}, {"title", Text}},
         .path = "/v1/artifacts/rename", .fields = {put("projectUuid"), put("cuid"), put("title")}},
        {.name = "artifact_remove", .args = {{"projectUuid", Text}, {"cuid", Text}}, .path = "/v1/artifacts/remove",
         .fields = {put("projectUuid"), put("cuid")}},
        {.name = "artifact_brief_history", .args = {{"projectUuid", Text}, {"cuid", Text}},
         .path = "/v1/artifacts/brief/history", .fields = {put("projectUuid"), put("cuid")}},
        {.name = "artifact_brief", .args = {{"projectUuid", Text}, {"cuid", Text}, {"message", Text}},
         .path = "/v1/artifacts/brief", .fields = {put("projectUuid"), put("cuid"), put("message")},
         .timeout = kBriefTimeout},

        // ---- uploaded documents ----
        {.name = "documents_list", .args = {{"projectUuid", Text}}, .path = "/v1/documents/list",
         .fields = {put("projectUuid"), constant("limit", 200)}},
        {.name = "documents_get", .args = {{"projectUuid", Text}, {"cuid", Text}}, .path = "/v1/documents/get",
         .fields = {put("projectUuid"), put("cuid")}},
        {.name = "documents_remove", .args = {{"projectUuid", Text}, {"cuid", Text}}, .path = "/v1/documents/remove",
         .fields = {put("projectUuid"), put("cuid")}, .reply = Dropped},

        // ---- briefs, watchlist, research items ----
        {.name = "briefs_list", .args = {{"limit", OptU32}}, .method = Get, .path = "/v1/briefs",
         .fields = {page_limit("limit", 50, 50)}},
        {.name = "briefs_mark_read", .args = {{"title", Text}, {"category", OptText}, {"url", OptText}},
         .path = "/v1/briefs/read", .fields = {put("title"), or_null("category"), or_null("url")}, .reply = Dropped},
        {.name = "watchlist_list", .args = {{"cursor", OptText}, {"limit", OptU32}}, .path = "/v1/watchlist/list",
         .fields = {page_limit("limit", 100, 100), if_given("cursor")}},
        {.name = "watchlist_get", .args = {{"uuid", Text}}, .path = "/v1/watchlist/get", .fields = {put("uuid")}},
        {.name = "watchlist_add", .args = {{"item", ArgKind::Json}}, .path = "/v1/watchlist/add",
         .whole_body = "item"},
        {.name = "watchlist_remove", .args = {{"uuid", Text}}, .path = "/v1/watchlist/remove", .fields = {put("uuid")},
         .reply = Dropped},
        {.name = "watchlist_resolve", .args = {{"name", Text}, {"location", OptText}}, .path = "/v1/watchlist/resolve",
         .fields = {put("name"), or_null("location")}, .timeout = kResolveTimeout},
        {.name = "research_get", .args = {{"reportUuid", Text}}, .path = "/v1/research/get",
         .fields = {put("reportUuid")}},
        {.name = "research_list", .args = {{"cursor", OptText}, {"limit", OptU32}, {"entityType", OptText}},
         .path = "/v1/research/list",
         .fields = {page_limit("limit", 100, 100), if_given("cursor"), if_given("entityType")}},

        // ---- billing ----
        {.name = "billing_wallet", .method = Get, .path = "/v1/billing/wallet"},
        {.name = "billing_plans", .method = Get, .path = "/v1/billing/plans"},
        {.name = "billing_agents_quote", .args = {{"quantity", U32}}, .path = "/v1/billing/agents/quote",
         .fields = {put("quantity")}},
        {.name = "billing_purchase_intent", .args = {{"planKey", Text}}, .path = "/v1/billing/purchase/intent",
         .fields = {put("planKey")}},
        {.name = "billing_agents_purchase_intent", .args = {{"quantity", U32}},
         .path = "/v1/billing/agents/purchase-intent", .fields = {put("quantity")}},
        {.name = "billing_wallet_setup_intent", .path = "/v1/billing/wallet/setup-intent"},
        {.name = "billing_pay_saved_card",
         .args = {{"kind", Text}, {"planKey", OptText}, {"quantity", OptU32}, {"requestId", Text}},
         .path = "/v1/billing/purchase/pay-saved-card",
         .fields = {put("kind"), if_given("planKey"), if_given("quantity"), put("requestId")}},
        {.name = "billing_overage_preview", .args = {{"agentsNeeded", U32}}, .path = "/v1/billing/overage/preview",
         .fields = {put("agentsNeeded")}},
        {.name = "billing_overage_confirm", .args = {{"previewId", Text}}, .path = "/v1/billing/overage/confirm",
         .fields = {put("previewId")}},
        // The ledger's limit is passed as given: no default and no clamp.
        {.name = "billing_ledger", .args = {{"filter", Text}, {"limit", U32}, {"cursor", OptText}}, .method = Get,
         .path = "/v1/billing/ledger", .fields = {put("filter"), put("limit"), if_given("cursor")}},
        {.name = "billing_receipt", .args = {{"entryId", Text}}, .path = "/v1/billing/receipt",
         .fields = {put("entryId")}},
        {.name = "billing_card_remove", .path = "/v1/billing/wallet/card/remove"},
    };
    // Some rules worked through: in projects_list an absent limit is sent as 100, 0 as 1 and 250
    // as 100; with no cursor the body is just {"limit":100}. In project_run the argument
    // `projectUuid` is written under the key `uuid`, and a missing `sku` still appears, as null.
    // In artifact_create a title of three spaces is left out, whereas artifact_rename sends it as
    // it is. For GET rows the order of `fields` is the order of the query: billing_ledger gives
    // filter, limit, then cursor if there is one. In watchlist_add the `item` argument itself is
    // the body, not a member of it.
    return table;
}

}  // namespace

// The span is a view of the static vector and copies nothing. It stays valid after this call only
// because descriptions() returns a reference to an object with static lifetime; if that function
// returned the vector by value, the span would point into a destroyed temporary. For the same
// reason the table must not grow or be rebuilt once a span has been handed out.
std::span<const ServiceCommand> service_command_descriptions() { return descriptions(); }

// Joins the descriptions to the real sender, which picks the POST or GET helper from each
// request's method. The sender is a parameter of service_command_rows, so the same rows can be run
// through a different one, for example one that records requests instead of sending them, without
// editing the table. The result is a vector owned by the caller, unlike the shared view returned
// above. A command added to the table needs no change here.
std::vector<CommandSpec> service_commands() { return service_command_rows(send_service_request); }

}  // namespace vaxel
