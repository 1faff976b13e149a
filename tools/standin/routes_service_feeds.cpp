// The service's routes for what is not tied to a project: the daily brief
// (stories filed under desks), the user's watchlist and research items.
#include <algorithm>
#include <cctype>
#include <string>
#include <string_view>

#include "standin/routes_service_support.hpp"

namespace standin::service {
namespace {

// How a story's date is written: a calendar day, a date-time with an offset, or none.
enum class Dated { Day, WithOffset, No };

// One row of the demo brief. Null members are left out of the item that is sent, so the table can
// hold incomplete stories as well as full ones.
struct Story {
    const char* title;  // null: a story without a title
    const char* category;
    const char* label;
    int days_ago;
    const char* excerpt;
    const char* body;  // null: no body; "{base}" stands for the stand-in's own address
    // The last part of the story's address, under /pages/.
    const char* slug;
    // The default lets most rows end at the slug; a row names this when its date is written
    // another way or is missing.
    Dated dated = Dated::Day;
};

// The order here is the order in which the stories are sent, and a smaller limit cuts from the
// end. It is not sorted by age: a story from 2 days ago follows one from 3. The rows also cover
// the odd cases: no title, an empty body, no body, no date, a date with an offset, and a link
// relative to the site.
constexpr Story kStories[] = {
    {"Shipbuilders' order books reach a ten-year high", "industrials", "Industrials", 0,
     "New orders for offshore support vessels doubled in the first half.",
     "## What happened\n\nOrders for offshore support vessels **doubled** in the first half of the year, lifting "
     "order books at European yards to their highest level in a decade.\n\n## Why it matters\n\n- Suppliers of "
     "deck machinery and propulsion see orders 12–18 months ahead of deliveries.\n- Yard capacity, not demand, now "
     "limits growth.\n",
     "brief-order-books"},
    {"Central bank holds rates, signals two cuts", "markets", "Markets", 0,
     "Policy rate unchanged at 4.25%; guidance points to easing later in the year.",
     "The bank kept its policy rate at 4.25% and its projections now include **two cuts** before year end.\n\n"
     "> Inflation is moving back towards target faster than we expected.\n",
     "brief-rates", Dated::WithOffset},
    {"Cold-storage operators raise prices for a third year", "logistics", "Logistics", 1,
     "Energy costs and tight capacity keep warehouse rents climbing.",
     "Rents for temperature-controlled space rose 7% on the year. Occupancy stays above 95% in the main hubs.\n",
     "brief-cold-storage"},
    {"Chipmakers warn of slower recovery in industrial demand", "technology", "Technology", 1,
     "Inventory at distributors still above normal levels.",
     "Three large suppliers cut their outlook for industrial customers, citing stock still held by distributors.\n",
     "brief-chips"},
    {nullptr, "markets", "Markets", 1, "Bond yields fell across the curve after weak retail sales figures.", "",
     "brief-yields"},
    {"Grid operators approve new offshore wind connections", "energy", "Energy & Climate", 2,
     "Four projects totalling 3.2 GW win connection dates before 2030.",
     "Four offshore wind projects received grid connection dates, ending a two-year queue.\n\n| Project | Capacity |\n"
     "|---|---|\n| North Bank | 1.1 GW |\n| Skerry East | 0.9 GW |\n| Gannet | 0.7 GW |\n| Fjordline | 0.5 GW |\n",
     "brief-wind"},
    {"Regulator opens review of warehouse automation safety", "policy", "Policy & Regulation", 2,
     "Consultation runs for twelve weeks.", nullptr, "brief-automation", Dated::No},
    {"Port congestion eases as container volumes normalise", "logistics", "Logistics", 3,
     "Average waiting time at the five largest ports fell to under a day.",
     "Waiting times at the largest northern European ports fell below one day for the first time since 2020. "
     "See [the port authority's figures]({base}/pages/brief-ports) and [our earlier note](/briefs/ports).\n",
     "brief-ports"},
    {"Insurers lift war-risk premiums for North Sea routes", "logistics", "Logistics", 2,
     "Premiums rose by a quarter for vessels calling at three terminals.",
     "Underwriters raised additional premiums after two incidents near offshore terminals.\n", "brief-war-risk"},
    {"Carbon price climbs on tighter allowance supply", "energy", "Energy & Climate", 3,
     "Allowances traded above 90 per tonne.",
     "The carbon price rose for a fifth week as the auction calendar tightened supply.\n", "brief-carbon"},
    {"Mid-cap industrials trade at a discount to ten-year average", "markets", "Markets", 4,
     "Valuations reflect concern about the capital-spending cycle.",
     "Mid-cap industrial companies trade at 13 times expected earnings, against a ten-year average of 16.\n",
     "brief-valuations"},
};

std::string with_base(std::string text, const std::string& base) {
    static constexpr std::string_view kBase = "{base}";
    // The search goes on behind the text just put in. With a base of 21 characters placed at
    // position 10 it resumes at 31, so the inserted text is not scanned and the loop ends even if
    // the base held the marker itself.
    for (auto at = text.find(kBase); at != std::string::npos; at = text.find(kBase, at + base.size()))
        text.replace(at, kBase.size(), base);
    return text;
}

// Turns the table into the items the brief route sends. A missing title, body or date is an absent
// key and not a null, so a reader has to test whether the key is there.
Json brief_items(const State& state, double now) {
    Json items = Json::array();
    for (const Story& s : kStories) {
        Json item = {{"category", s.category},
                     {"categoryLabel", s.label},
                     {"excerpt", s.excerpt},
                     {"url", state.base_url + "/pages/" + s.slug}};
        const std::string day = iso_date(now - s.days_ago * kDay);
        // Dated::No matches neither this test nor the next, which leaves the item without a date.
        if (s.dated == Dated::Day) item["date"] = day;
        // The offset form puts a fixed time of day and +01:00 behind the same calendar day.
        if (s.dated == Dated::WithOffset) item["date"] = day + "T09:30:00+01:00";
        if (s.title) item["title"] = s.title;
        // The test is for a null pointer, so an empty body is still sent as an empty text. It also
        // has to come before with_base, because a std::string cannot be made from null.
        if (s.body) item["body"] = with_base(s.body, state.base_url);
        items.push_back(std::move(item));
    }
    return items;
}

Json research_items(double now) {
    // Builds one full record. The summary is used twice, as its own field and as the text under
    // the heading in the markdown, so the two cannot drift apart.
    auto item = [&](const char* uuid, const char* title, const char* type, const char* entity, int days,
                    const char* summary) {
        return Json{{"uuid", uuid},
                    {"title", title},
                    {"entityType", type},
                    {"entityName", entity},
                    {"publishedAt", iso_time(now - days * kDay)},
                    {"summary", summary},
                    {"markdown", std::string("# ") + title + "\n\n" + summary + "\n"}};
    };
    // Listed from 3 to 20 days old. The list route keeps this order, so a new item belongs where
    // its age puts it.
    return Json::array({
        item("9e4f1c20-0001-4d2a-8f00-00000000a001", "Halvorsen Marine: services carry the margin", "company",
             "Halvorsen Marine ASA", 3, "Service contracts now earn more than half of operating profit."),
        item("9e4f1c20-0002-4d2a-8f00-00000000a002", "European cold chain: capacity stays tight", "market",
             "European cold-chain logistics", 6, "Occupancy above 95% keeps rents rising into next year."),
        item("9e4f1c20-0003-4d2a-8f00-00000000a003", "Nordvik Offshore Systems: order intake recovers", "company",
             "Nordvik Offshore Systems", 9, "Orders rose 22% as offshore vessel demand returned."),
        item("9e4f1c20-0004-4d2a-8f00-00000000a004", "Offshore wind supply chain", "sector", "Offshore wind", 14,
             "Cable and vessel capacity are the limits on build-out, not turbines."),
        item("9e4f1c20-0005-4d2a-8f00-00000000a005", "Copperline Logistics: customer concentration", "company",
             "Copperline Logistics Ltd", 20, "The largest customer is over a fifth of revenue."),
    });
}

std::string lower(std::string text) {
    // The lambda takes an unsigned char because tolower is undefined for negative values, which
    // the bytes of non-ASCII letters can be where char is signed.
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
    return text;
}

}  // namespace

void seed_feeds(State& state, double now) {
    state.data["briefReads"] = Json::array();
    // A reference into the state, so the push_back calls below change the stored list without an
    // assignment back.
    Json& watchlist = list_of(state, "watchlist");
    list_of(state, "briefs");
    list_of(state, "research");
    // Without demo data the function stops here and adds no stories, research or watched
    // companies.
    if (!state.seed_demo_data) return;
    state.data["briefs"] = brief_items(state, now);
    state.data["research"] = research_items(now);
    // The older of the two comes first, 10 days against 4, which agrees with the add route: it
    // appends, so the list runs in the order of adding.
    watchlist.push_back({{"uuid", "b7d2e6a4-0001-4c3b-9a11-00000000f001"}, {"name", "Halvorsen Marine ASA"},
                         {"kind", "company"}, {"domain", "halvorsen-marine.example"}, {"location", "Norway"},
                         {"createdAt", iso_time(now - 10 * kDay)}});
    watchlist.push_back({{"uuid", "b7d2e6a4-0002-4c3b-9a11-00000000f002"}, {"name", "Nordvik Offshore Systems"},
                         {"kind", "company"}, {"domain", "nordvik-offshore.example"}, {"location", "Norway"},
                         {"createdAt", iso_time(now - 4 * kDay)}});
}

void add_feed_routes(Routes& routes, State& state) {
    // ---- daily brief ----
    get_route(routes, state, "/v1/briefs", [](State& s, const httplib::Request& req, httplib::Response& res) {
        // The default equals the upper bound, so a request without a limit gets all 11 demo
        // stories.
        std::size_t limit = 50;
        if (req.has_param("limit")) {
            // stoul throws on text that is not a number and on one out of range; both are answered
            // as invalid input.
            try {
                limit = std::stoul(req.get_param_value("limit"));
            } catch (...) {
                return invalid(res, "limit must be a whole number");
            }
        }
        Json items = Json::array();
        for (const Json& item : list_of(s, "briefs")) {
            // The size is tested before an item is added, so a limit of 3 gives exactly three. The
            // clamp raises 0 to 1 and lowers anything above 50.
            if (items.size() >= std::clamp<std::size_t>(limit, 1, 50)) break;
            items.push_back(item);
        }
        send_json(res, 200, {{"items", items}});
    });
    post_route(routes, state, "/v1/briefs/read", [](State& s, const Json& body, httplib::Response& res) {
        if (!require_texts(body, {"title"}, res)) return;
        // Stories carry no id, so a reading is noted by title, with the category and url as sent
        // or null if absent. The title is not looked up among the stories, and reading the same
        // one twice adds two records.
        list_of(s, "briefReads")
            .push_back({{"title", body["title"]}, {"category", body.value("category", Json(nullptr))},
                        {"url", body.value("url", Json(nullptr))}, {"readAt", iso_time(clock_now(s))}});
        send_json(res, 200, {{"ok", true}});
    });

    // ---- watchlist ----
    post_route(routes, state, "/v1/watchlist/list", [](State& s, const Json& body, httplib::Response& res) {
        // A missing limit counts as 100, and one out of range is pulled in: 0 gives 1 and 500
        // gives 100.
        const std::size_t limit = std::clamp<std::size_t>(body.value("limit", 100), 1, 100);
        send_json(res, 200, page_of(list_of(s, "watchlist"), text_of(body, "cursor"), limit));
    });
    post_route(routes, state, "/v1/watchlist/get", [](State& s, const Json& body, httplib::Response& res) {
        if (!require_texts(body, {"uuid"}, res)) return;
        Json* item = find_by(list_of(s, "watchlist"), "uuid", text_of(body, "uuid"));
        if (!item) return not_found(res, "watchlist item");
        send_json(res, 200, {{"item", *item}});
    });
    post_route(routes, state, "/v1/watchlist/add", [](State& s, const Json& body, httplib::Response& res) {
        // An empty name is refused as well as a missing one or one that is not text.
        if (!has_text(body, "name") || text_of(body, "name").empty())
            return invalid(res, "the item must be an object with a name");
        // The uuid and the creation time are made here and not taken from the body. A kind that is
        // missing or not text becomes "company", while domain and location are kept as sent or set
        // to null. There is no test for duplicates: adding one name twice gives two items with
        // different uuids.
        Json item = {{"uuid", s.new_uuid()},
                     {"name", body["name"]},
                     {"kind", has_text(body, "kind") ? body["kind"] : Json("company")},
                     {"domain", body.value("domain", Json(nullptr))},
                     {"location", body.value("location", Json(nullptr))},
                     {"createdAt", iso_time(clock_now(s))}};
        // The item is copied into the list and not moved, because the answer below still needs it.
        list_of(s, "watchlist").push_back(item);
        send_json(res, 200, {{"item", item}});
    });
    post_route(routes, state, "/v1/watchlist/remove", [](State& s, const Json& body, httplib::Response& res) {
        if (!require_texts(body, {"uuid"}, res)) return;
        // Removing the same uuid a second time finds nothing and answers 404.
        if (!erase_by(list_of(s, "watchlist"), "uuid", text_of(body, "uuid"))) return not_found(res, "watchlist item");
        send_json(res, 200, {{"ok", true}});
    });
    post_route(
        routes, state, "/v1/watchlist/resolve",
        [](State&, const Json& body, httplib::Response& res) {
            if (!require_texts(body, {"name"}, res)) return;
            const std::string name = text_of(body, "name");
            const Json location = body.value("location", Json(nullptr));
            std::string slug;
            // Keeps letters and digits and drops spaces and punctuation, so "Halvorsen Marine ASA"
            // becomes "halvorsenmarineasa". The cast is needed because isalnum, too, is undefined
            // for negative values.
            for (char c : lower(name))
                if (std::isalnum(static_cast<unsigned char>(c))) slug += c;
            // A name without a letter or digit, such as "!!!", leaves no slug to build a domain
            // from. It is reported as a status in a 200 answer with an empty list, not as an
            // error.
            if (slug.empty()) return send_json(res, 200, {{"status", "not_found"}, {"matches", Json::array()}});
            // Nothing is looked up: both matches are made from the name. For the example above the
            // domains are "halvorsenmarineasa.example" and "halvorsenmarineasa-group.example", the
            // first with high confidence and the second with low. The location is passed back as
            // it came, or as null.
            send_json(res, 200,
                      {{"status", "resolved"},
                       {"matches", Json::array({{{"name", name}, {"kind", "company"}, {"domain", slug + ".example"},
                                                 {"location", location}, {"confidence", "high"}},
                                                {{"name", name + " Group"}, {"kind", "company"},
                                                 {"domain", slug + "-group.example"}, {"location", location},
                                                 {"confidence", "low"}}})}});
        },
        2.0);

    // ---- research items ----
    post_route(routes, state, "/v1/research/get", [](State& s, const Json& body, httplib::Response& res) {
        if (!require_texts(body, {"reportUuid"}, res)) return;
        Json* item = find_by(list_of(s, "research"), "uuid", text_of(body, "reportUuid"));
        if (!item) return not_found(res, "research item");
        // Sends the whole record, markdown included, which the list route leaves out.
        send_json(res, 200, {{"report", *item}});
    });
    post_route(routes, state, "/v1/research/list", [](State& s, const Json& body, httplib::Response& res) {
        const std::string type = text_of(body, "entityType");
        Json items = Json::array();
        for (const Json& item : list_of(s, "research")) {
            // An empty type means no filter. Otherwise the match is exact, so "company" keeps
            // three of the five demo items.
            if (!type.empty() && item["entityType"] != type) continue;
            // This is a copy, so erasing the markdown leaves the stored record whole for the get
            // route.
            Json listed = item;
            listed.erase("markdown");
            items.push_back(std::move(listed));
        }
        const std::size_t limit = std::clamp<std::size_t>(body.value("limit", 100), 1, 100);
        // Paging runs over the filtered list, so a cursor has to be used again with the same
        // entity type to continue where the last page ended.
        send_json(res, 200, page_of(items, text_of(body, "cursor"), limit));
    });
}

}  // namespace standin::service
