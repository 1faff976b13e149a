// The service's billing routes: the agent wallet, bundle plans, prices, the
// payment starts that the payment provider confirms, saved-card payments,
// overage purchases, the activity ledger and its receipts.
//
// No payment provider is reached. A payment or card setup that the page
// starts is booked only when the provider's notice of its success arrives,
// as the real service learns of it; until then, however long, nothing is
// bought. A saved-card charge that the stand-in makes itself succeeds at once.
//
// The provider's notices (loopback only, like the whole stand-in; the
// whole-program tests' fake provider sends them when the page confirms):
//   POST /webhooks/payments  an event {"type": T, "data": {"object": {"id": I}}}:
//        T "payment_intent.succeeded" books the payment I, T
//        "setup_intent.succeeded" puts the card of the setup I on file. Each is
//        booked once, however often it is sent; other types are acknowledged
//        and ignored. Answers 200 {"received": true}; 404 for an unknown I, 400
//        for a body of another shape.
//
// Test control:
//   POST /standin/wallet/balance  {"balance": N}  sets the wallet's agent
//        balance to the whole number N >= 0 (no ledger entry); answers the wallet.
#include <string>

#include "standin/routes_service_support.hpp"

namespace standin::service {
namespace {

// Prices are whole cents, so 19900 is $199.00. The purchase routes sell a plan by its key only if
// its kind is "bundle", so "payg" is listed but answers 404 there. The "founding" row also drives
// a branch of the saved-card route: its 500 agents are what makes that payment ask for
// confirmation.
Json plan_records() {
    return Json::array({
        {{"key", "payg"}, {"kind", "payg"}, {"name", "Pay as you go"}, {"priceCents", 900}, {"includedAgents", 1}},
        {{"key", "research"}, {"kind", "bundle"}, {"name", "Researcher"}, {"priceCents", 19900}, {"includedAgents", 25}},
        {{"key", "analyst"}, {"kind", "bundle"}, {"name", "Analyst"}, {"priceCents", 69900}, {"includedAgents", 100}},
        {{"key", "professional"}, {"kind", "bundle"}, {"name", "Pro"}, {"priceCents", 159900}, {"includedAgents", 250}},
        {{"key", "founding"}, {"kind", "bundle"}, {"name", "Founder"}, {"priceCents", 299900}, {"includedAgents", 500}},
    });
}

// The result points into the stored plan list, and the callers test it for null before use, since
// the key comes straight from a request body.
const Json* find_plan(State& state, const std::string& key) { return find_by(list_of(state, "plans"), "key", key); }

// The tier reached sets the price of the whole order, not just of the agents above the step. So 24
// agents cost 24 * 900 = 21600 cents, 25 cost 25 * 800 = 20000 and 100 cost 100 * 700 = 70000. The
// quote, the purchase intent and the saved-card payment share this function, which keeps the
// quoted and the charged price equal.
std::int64_t unit_price(std::int64_t quantity) { return quantity >= 100 ? 700 : quantity >= 25 ? 800 : 900; }

Json card(const char* brand, const char* last4, int month, int year) {
    return {{"brand", brand}, {"last4", last4}, {"expMonth", month}, {"expYear", year}};
}

// Appends a ledger entry and moves the wallet's balance with it.
void add_entry(State& state, double at, const char* type, std::int64_t delta, Json amount_cents,
               const std::string& description, Json item = nullptr, Json report = nullptr, Json project = nullptr,
               bool receipt = false) {
    // This is a reference, so the assignment below changes the stored wallet and not a copy.
    Json& wallet = state.data["wallet"];
    // The delta is signed: purchases, grants and refunds add, usage subtracts, and a failed charge
    // passes 0 and leaves the balance as it was. No floor is applied here, so -1 on a balance of 0
    // is recorded as -1.
    const std::int64_t balance = wallet.value("balance", std::int64_t{0}) + delta;
    wallet["balance"] = balance;
    // Entries are appended and not sorted later, and the ledger route reads the list backwards to
    // show the newest first, so callers must add entries in order of time. balanceAfter is a
    // snapshot: the test control that sets the balance writes no entry, so the next snapshot can
    // differ from the previous one by more than its own delta. The amount is null where no money
    // is involved.
    list_of(state, "ledger").push_back({{"id", state.new_id("led")},
                                        {"type", type},
                                        {"createdAt", iso_time(at)},
                                        {"deltaAgents", delta},
                                        {"amountCents", std::move(amount_cents)},
                                        {"balanceAfter", balance},
                                        {"description", description},
                                        {"item", std::move(item)},
                                        {"report", std::move(report)},
                                        {"project", std::move(project)},
                                        {"hasReceipt", receipt}});
}

// A card different from the one on file.
Json next_card(const Json& current) {
    // The choice depends on the last four digits alone, so repeated setups alternate: 4242 gives
    // 0005, then 1881, then 0005 again. An empty wallet gets 0005 too. The is_object test comes
    // first because value() throws on a null card.
    if (current.is_object() && current.value("last4", "") == "0005") return card("visa", "1881", 11, 2030);
    return card("amex", "0005", 3, 2031);
}

// A payment or card setup that waits for the provider: the record keeps the
// provider's id of it (the client secret's part before "_secret_").
std::string start_intent(State& state, const char* prefix, Json record) {
    // The id is both the key of the record and the start of the secret. The page gets the whole
    // secret, while the provider's notice names just the id, which take_provider_event looks up.
    const std::string id = state.new_id(prefix);
    const std::string secret = id + "_secret_" + State::random_token(12);
    record["id"] = id;
    record["clientSecret"] = secret;
    // The flag turns true when the success notice is booked, and a repeated notice is recognised
    // by it.
    record["booked"] = false;
    // The record is moved away here, so the secret is returned from its own variable and not read
    // back from the record.
    list_of(state, "intents").push_back(std::move(record));
    return secret;
}

// The agents, the amount and the description are fixed when the payment starts. Booking reads them
// from this record and does not look at the plan or the unit price again, so it grants what the
// payer was shown.
std::string payment_intent(State& state, std::int64_t agents, std::int64_t amount, const std::string& description) {
    return start_intent(state, "pi",
                        {{"kind", "payment"}, {"agents", agents}, {"amountCents", amount}, {"description", description}});
}

// What the provider's success means for each kind of intent.
void book_payment(State& state, const Json& intent) {
    // The entry is marked as having a receipt, which is what lets the receipt routes find it. The
    // intent lives in another list than the ledger, so appending the entry does not disturb the
    // reference.
    add_entry(state, clock_now(state), "purchase", intent["agents"].get<std::int64_t>(), intent["amountCents"],
              intent["description"].get<std::string>(), nullptr, nullptr, nullptr, true);
    Json& wallet = state.data["wallet"];
    // A payment leaves its card behind only when none is on file, and a card saved earlier stays.
    // After a first payment the saved-card route therefore has a card to charge.
    if (wallet["card"].is_null()) wallet["card"] = card("mastercard", "5454", 9, 2029);
}

// The intent parameter has no name because a setup carries no amounts: the new card follows from
// the current one. No ledger entry is written and the balance stays. The signature has to match
// book_payment so that both fit the event table.
void book_setup(State& state, const Json&) {
    Json& wallet = state.data["wallet"];
    wallet["card"] = next_card(wallet["card"]);
    wallet["status"] = "active";
}

// One row ties an event type to the kind of intent it may book and to the function that books it.
struct ProviderEvent {
    const char* type;
    const char* intent_kind;
    void (*book)(State&, const Json&);
};
// The kinds must match the "kind" texts stored by payment_intent and by the setup-intent route,
// otherwise a genuine notice is answered with 404. Another event type needs a row here and a
// booking function, with no change to take_provider_event.
constexpr ProviderEvent kBookedEvents[] = {
    {"payment_intent.succeeded", "payment", book_payment},
    {"setup_intent.succeeded", "setup", book_setup},
};

// The member `key` of an object; null for anything else.
Json member(const Json& record, const char* key) {
    // Returning null instead of failing lets lookups be chained through an event of unknown shape:
    // if "data" is missing, the lookup of "object" inside it is null as well. The contains test
    // must come first, because reading a missing key of a const object is not allowed by the
    // library.
    return record.is_object() && record.contains(key) ? record[key] : Json();
}

// The provider's notice: books the intent it names, once.
void take_provider_event(State& state, const Json& event, httplib::Response& res) {
    // A body that was not valid JSON arrives here as a discarded value, which is not an object, so
    // both lookups give null and the shape check below answers 400.
    const Json object = member(member(event, "data"), "object");
    if (!has_text(event, "type") || !has_text(object, "id"))
        return send_error(res, 400, "bad_request", "expected an event {\"type\", \"data\": {\"object\": {\"id\"}}}");
    const std::string type = text_of(event, "type");
    // This stays null for a type outside the table. Such an event skips the booking and gets the
    // plain acknowledgement, but it must still have passed the shape check, id included.
    const ProviderEvent* handled = nullptr;
    for (const ProviderEvent& e : kBookedEvents)
        if (type == e.type) handled = &e;
    if (handled) {
        Json* intent = find_by(list_of(state, "intents"), "id", text_of(object, "id"));
        // The kind is compared as well as the id, so a "setup_intent.succeeded" that names a
        // payment gets 404. Without this, book_payment could be handed a setup record, which has
        // no agents or amount to read.
        if (!intent || (*intent)["kind"] != handled->intent_kind) return not_found(res, "intent");
        // A second notice for the same intent finds the flag set, skips the booking and still gets
        // the 200 below. The caller holds the state's mutex over both the test and the change, so
        // two notices at the same moment cannot both book.
        if (!(*intent)["booked"].get<bool>()) {
            (*intent)["booked"] = true;
            handled->book(state, *intent);
        }
    }
    send_json(res, 200, {{"received", true}});
}

bool parse_count(const Json& body, const char* key, std::int64_t& out, httplib::Response& res) {
    // The type is tested before the value is read, because get throws on a value that is not a
    // number. 0, -1, 2.5 and the text "3" are all turned down.
    if (!body.contains(key) || !body[key].is_number_integer() || body[key].get<std::int64_t>() < 1) {
        invalid(res, std::string(key) + " must be at least 1");
        // The error answer has already been written, so a caller just returns when it gets false.
        return false;
    }
    // The out parameter is written only on success; after a failure it keeps the value the caller
    // gave it.
    out = body[key].get<std::int64_t>();
    return true;
}

bool in_filter(const std::string& filter, const Json& entry) {
    const std::string type = entry["type"].get<std::string>();
    // A refund is shown with usage because it gives back agents that a usage entry took, and a
    // failed charge is shown with the purchases it tried to make.
    if (filter == "usage") return type == "usage" || type == "refund";
    if (filter == "purchases") return type == "purchase" || type == "failed_charge";
    // The ledger route has checked the filter, so what is left is "all". Grants and adjustments
    // appear in this view alone.
    return true;
}

// Each input character is looked at once, so the ampersand of an escape just added is not escaped
// again: "A&B <x>" becomes "A&amp;B &lt;x&gt;". The bytes of characters outside ASCII, such as the
// long dash in some descriptions, go through the default case unchanged.
std::string html_escape(const std::string& text) {
    std::string out;
    for (char c : text) {
        switch (c) {
            case '<': out += "&lt;"; break;
            case '>': out += "&gt;"; break;
            case '&': out += "&amp;"; break;
            case '"': out += "&quot;"; break;
            default: out += c;
        }
    }
    return out;
}

}  // namespace


// Books the agents of one run either as a single entry or as one entry for each item. With items,
// every entry takes 1 from the balance while agentsRun still grows by the given number, so a
// caller must pass as many agents as items to keep the two in step: three items go with agents =
// 3. Nothing here checks that.
void spend_agents(State& state, double now, std::int64_t agents, const Json& project, const std::string& report_name,
                  const std::vector<std::string>& items) {
    // The uuid and the name are copied into each entry, so the ledger still shows the project as
    // it was then if the project is renamed or removed.
    Json project_ref = {{"uuid", project["uuid"]}, {"name", project["name"]}};
    Json report_ref = {{"name", report_name}};
    if (items.empty()) {
        // A run of 0 agents leaves no entry. The amount is null because the agents were paid for
        // when they were bought.
        if (agents > 0) add_entry(state, now, "usage", -agents, nullptr, report_name, nullptr, report_ref, project_ref);
    } else {
        for (const std::string& item : items)
            add_entry(state, now, "usage", -1, nullptr, report_name + ": " + item, item, report_ref, project_ref);
    }
    Json& wallet = state.data["wallet"];
    // This counter is kept apart from the ledger and grows with use; refunds and purchases do not
    // touch it.
    wallet["agentsRun"] = wallet.value("agentsRun", std::int64_t{0}) + agents;
}

// The wallet and the empty ledger have to be in place before the demo entries, because add_entry
// changes both. The wallet starts at 0 and the entries build up its balance, so each balanceAfter
// agrees with the history before it.
void seed_billing(State& state, double now) {
    state.data["plans"] = plan_records();
    state.data["wallet"] = {{"balance", 0}, {"status", "active"}, {"card", nullptr},
                            {"publishableKey", "pk_test_standin_5f3c9d2a"}, {"agentsRun", 0}};
    state.data["intents"] = Json::array();
    // Previews and saved-card requests are objects keyed by id, since they are looked up by exact
    // key, while the intents are a list searched by id.
    state.data["previews"] = Json::object();
    state.data["payRequests"] = Json::object();
    state.data["ledger"] = Json::array();
    // Without demo data the wallet has no card and no agents, so a saved-card payment answers
    // "no_card" until a payment or a setup has been booked.
    if (!state.seed_demo_data) return;

    state.data["wallet"]["card"] = card("visa", "4242", 12, 2028);
    const Json halvorsen = {{"uuid", "5d0c9a52-7f0e-4c1e-9a4e-1f7b2c3d4e01"}, {"name", "Halvorsen Marine"}};
    const Json copperline = {{"uuid", "5d0c9a52-7f0e-4c1e-9a4e-1f7b2c3d4e02"}, {"name", "Copperline Logistics"}};
    // The ages in days fall from here on, which gives the time order that the ledger route relies
    // on. A new demo entry belongs at the place its date calls for.
    add_entry(state, now - 60 * kDay, "grant", 10, nullptr, "Welcome agents");
    add_entry(state, now - 58 * kDay, "purchase", 100, 69900, "Analyst bundle", nullptr, nullptr, nullptr, true);
    // The refused amount is kept for display, with a delta of 0, so the balance stays at 110.
    add_entry(state, now - 50 * kDay, "failed_charge", 0, 19900, "Researcher bundle — the card was declined");
    // Research on projects that have since been removed.
    const char* old_reports[] = {"Company deep dive", "Management background", "Market map"};
    // These run from 48 days ago for i = 0 to 29 days ago for i = 19, which fits between the
    // failed charge and the adjustment. i % 3 cycles through the three names. Together they bring
    // the balance from 110 to 90.
    for (int i = 0; i < 20; ++i)
        add_entry(state, now - (48 - i) * kDay, "usage", -1, nullptr, old_reports[i % 3], nullptr,
                  {{"name", old_reports[i % 3]}}, nullptr);
    add_entry(state, now - 27 * kDay, "adjustment", 2, nullptr, "Goodwill credit for a delayed report");
    add_entry(state, now - 20 * kDay, "usage", -1, nullptr, "Company deep dive", nullptr, {{"name", "Company deep dive"}},
              halvorsen);
    // The amount follows the tier price: 25 * 800 = 20000.
    add_entry(state, now - 15 * kDay, "purchase", 25, 20000, "25 agents", nullptr, nullptr, nullptr, true);
    add_entry(state, now - 12 * kDay, "usage", -1, nullptr, "Management background", nullptr,
              {{"name", "Management background"}}, halvorsen);
    add_entry(state, now - 9 * kDay, "usage", -3, nullptr, "Forensic accounts check", nullptr,
              {{"name", "Forensic accounts check"}}, halvorsen);
    // The refund is dated one hour after the usage it reverses and names the same report and
    // project. The two deltas, -3 and 3, cancel out.
    add_entry(state, now - 9 * kDay + 3600, "refund", 3, nullptr, "Refund: the research could not be completed",
              nullptr, {{"name", "Forensic accounts check"}}, halvorsen);
    // These have the form that spend_agents writes for a run with items: one entry for each
    // company, the report's name before the colon and the company as the item.
    for (const char* company : {"Nordvik Offshore Systems", "Brannfjell Marine", "Tideway Propulsion"})
        add_entry(state, now - 7 * kDay, "usage", -1, nullptr, std::string("Peer comparison: ") + company, company,
                  {{"name", "Peer comparison"}}, halvorsen);
    add_entry(state, now, "usage", -1, nullptr, "Company deep dive", nullptr, {{"name", "Company deep dive"}}, copperline);
    // Set by hand because add_entry does not count runs. It has to equal the usage above: 20 + 1 +
    // 1 + 3 + 3 + 1 = 29, with the refunded 3 still counted. The entries leave a balance of 111.
    // Change this number together with the demo usage.
    state.data["wallet"]["agentsRun"] = 29;
}

// Handlers added through get_route and post_route are given the state and, for a POST, a parsed
// body. Those placed directly on routes do this themselves: where they use the state, they seed it
// and take the lock before touching it.
void add_billing_routes(Routes& routes, State& state) {
    get_route(routes, state, "/v1/billing/wallet", [](State& s, const httplib::Request&, httplib::Response& res) {
        send_json(res, 200, s.data["wallet"]);
    });
    get_route(routes, state, "/v1/billing/plans", [](State& s, const httplib::Request&, httplib::Response& res) {
        send_json(res, 200, {{"plans", list_of(s, "plans")}});
    });
    post_route(routes, state, "/v1/billing/agents/quote", [](State&, const Json& body, httplib::Response& res) {
        std::int64_t quantity = 0;
        if (!parse_count(body, "quantity", quantity, res)) return;
        send_json(res, 200, {{"quantity", quantity}, {"unitPriceCents", unit_price(quantity)},
                             {"totalCents", unit_price(quantity) * quantity}});
    });
    post_route(routes, state, "/v1/billing/purchase/intent", [](State& s, const Json& body, httplib::Response& res) {
        if (!require_texts(body, {"planKey"}, res)) return;
        const Json* plan = find_plan(s, text_of(body, "planKey"));
        // A plan of another kind gets the same answer as an unknown key.
        if (!plan || (*plan)["kind"] != "bundle") return not_found(res, "plan");
        // Only the secret goes back. The balance does not move until the notice for this intent
        // arrives.
        send_json(res, 200, {{"clientSecret", payment_intent(s, (*plan)["includedAgents"].get<std::int64_t>(),
                                                             (*plan)["priceCents"].get<std::int64_t>(),
                                                             (*plan)["name"].get<std::string>() + " bundle")}});
    });
    post_route(routes, state, "/v1/billing/agents/purchase-intent", [](State& s, const Json& body, httplib::Response& res) {
        std::int64_t quantity = 0;
        if (!parse_count(body, "quantity", quantity, res)) return;
        // The total is worked out again from the quantity; a price sent by the page is not read.
        send_json(res, 200, {{"clientSecret", payment_intent(s, quantity, unit_price(quantity) * quantity,
                                                             std::to_string(quantity) + " agents")}});
    });
    post_route(routes, state, "/v1/billing/wallet/setup-intent", [](State& s, const Json&, httplib::Response& res) {
        // The record holds no agents or amount, which is why its kind must keep it apart from the
        // payments when a notice comes in.
        send_json(res, 200, {{"clientSecret", start_intent(s, "seti", {{"kind", "setup"}})}});
    });
    post_route(routes, state, "/v1/billing/purchase/pay-saved-card", [](State& s, const Json& body, httplib::Response& res) {
        if (!require_texts(body, {"kind", "requestId"}, res)) return;
        const std::string request_id = text_of(body, "requestId");
        Json& seen = s.data["payRequests"];
        // A request id that has been answered gets its stored reply before anything else in the
        // body is looked at, so a page that sends the same payment again after a lost answer is
        // not charged twice.
        if (seen.contains(request_id)) return send_json(res, 200, seen[request_id]);

        std::int64_t agents = 0;
        std::int64_t amount = 0;
        std::string description;
        const std::string kind = text_of(body, "kind");
        if (kind == "bundle") {
            if (!require_texts(body, {"planKey"}, res)) return;
            const Json* plan = find_plan(s, text_of(body, "planKey"));
            if (!plan || (*plan)["kind"] != "bundle") return not_found(res, "plan");
            agents = (*plan)["includedAgents"].get<std::int64_t>();
            amount = (*plan)["priceCents"].get<std::int64_t>();
            description = (*plan)["name"].get<std::string>() + " bundle";
        } else if (kind == "agents") {
            // The quantity goes straight into agents. As with the other early returns for bad
            // input, nothing is stored under the request id, so a corrected body may use the same
            // id.
            if (!parse_count(body, "quantity", agents, res)) return;
            amount = unit_price(agents) * agents;
            description = std::to_string(agents) + " agents";
        } else {
            return invalid(res, "kind must be \"bundle\" or \"agents\"");
        }

        const double now = clock_now(s);
        Json reply;
        // This test comes first, so a payment without a card leaves no failed charge in the
        // ledger.
        if (s.data["wallet"]["card"].is_null()) {
            reply = {{"status", "no_card"}};
        } else if (amount > 1'000'000) {
            // Large charges are refused, so the declined path can be seen.
            add_entry(s, now, "failed_charge", 0, amount, description + " — the card was declined");
            // The limit is 1,000,000 cents, or $10,000. At 700 cents an agent, 1428 agents
            // (999600) still pass and 1429 (1000300) are declined; the dearest bundle stays below
            // it. The outcome is told by the status text in a 200 answer, not by an HTTP error.
            reply = {{"status", "card_declined"}, {"message", "Your card was declined. Try another card."}};
        } else if (kind == "bundle" && agents >= 500) {
            // The largest bundle asks the card holder to confirm.
            const std::string secret = payment_intent(s, agents, amount, description);
            // This applies to a bundle, so 500 loose agents are charged at once. Because the reply
            // is stored below, a repeat of the request gets the same secret instead of a second
            // intent.
            reply = {{"status", "requires_action"}, {"clientSecret", secret}};
        } else {
            add_entry(s, now, "purchase", agents, amount, description, nullptr, nullptr, nullptr, true);
            reply = {{"status", "succeeded"}};
        }
        // Each outcome is stored, "no_card" and "card_declined" included, so a new attempt with
        // another card needs a new request id.
        seen[request_id] = reply;
        send_json(res, 200, reply);
    });
    post_route(routes, state, "/v1/billing/overage/preview", [](State& s, const Json& body, httplib::Response& res) {
        std::int64_t needed = 0;
        if (!parse_count(body, "agentsNeeded", needed, res)) return;
        const std::string id = s.new_id("ovp");
        // Overage costs 900 cents an agent whatever the number: 30 agents come to 27000, where
        // unit_price would make it 24000.
        const std::int64_t unit = 900;
        // The total is fixed here, and the confirmation charges this stored figure. A null reply
        // marks a preview that has not been paid.
        s.data["previews"][id] = {{"agents", needed}, {"totalCents", unit * needed}, {"reply", nullptr}};
        send_json(res, 200, {{"previewId", id}, {"agentsNeeded", needed}, {"unitPriceCents", unit},
                             {"totalCents", unit * needed}});
    });
    post_route(routes, state, "/v1/billing/overage/confirm", [](State& s, const Json& body, httplib::Response& res) {
        if (!require_texts(body, {"previewId"}, res)) return;
        Json& previews = s.data["previews"];
        const std::string id = text_of(body, "previewId");
        if (!previews.contains(id)) return not_found(res, "preview");
        Json& preview = previews[id];
        // A preview is charged once; confirming it again repeats the first answer.
        if (!preview["reply"].is_null()) return send_json(res, 200, preview["reply"]);
        // This answer is not stored, so the same preview can be confirmed later, once a card is on
        // file.
        if (s.data["wallet"]["card"].is_null()) return send_json(res, 200, {{"status", "no_card"}});
        const std::int64_t agents = preview["agents"].get<std::int64_t>();
        add_entry(s, clock_now(s), "purchase", agents, preview["totalCents"],
                  "Agents for a research run (" + std::to_string(agents) + ")", nullptr, nullptr, nullptr, true);
        // Set after the purchase is booked, and it closes the preview. preview is a reference, so
        // this reaches the stored record.
        preview["reply"] = {{"status", "succeeded"}};
        send_json(res, 200, preview["reply"]);
    });
    get_route(routes, state, "/v1/billing/ledger", [](State& s, const httplib::Request& req, httplib::Response& res) {
        const std::string filter = req.has_param("filter") ? req.get_param_value("filter") : "all";
        if (filter != "all" && filter != "usage" && filter != "purchases")
            return invalid(res, "filter must be all, usage or purchases");
        std::size_t limit = 25;
        // stoul throws on text that does not start with a number and on one too large for its
        // type. Both become an error answer for the caller.
        try {
            if (req.has_param("limit")) limit = std::stoul(req.get_param_value("limit"));
        } catch (...) {
            return invalid(res, "limit must be a whole number");
        }
        // The filter runs before the paging, so a page is filled with matching entries and the
        // cursor moves through the filtered list.
        Json entries = Json::array();
        const Json& ledger = list_of(s, "ledger");
        for (auto it = ledger.rbegin(); it != ledger.rend(); ++it)
            if (in_filter(filter, *it)) entries.push_back(*it);
        const std::string cursor = req.has_param("cursor") ? req.get_param_value("cursor") : "";
        // The limit is pulled into range and not refused: 0 gives 1 and 500 gives 100.
        send_json(res, 200, page_of(entries, cursor, std::clamp<std::size_t>(limit, 1, 100), "entries"));
    });
    post_route(routes, state, "/v1/billing/receipt", [](State& s, const Json& body, httplib::Response& res) {
        if (!require_texts(body, {"entryId"}, res)) return;
        const Json* entry = find_by(list_of(s, "ledger"), "id", text_of(body, "entryId"));
        // Entries without a receipt, such as usage or a failed charge, are answered like an
        // unknown id.
        if (!entry || !(*entry)["hasReceipt"].get<bool>()) return not_found(res, "receipt");
        // The address leads to the receipts route further down, which looks the entry up again by
        // the same id.
        send_json(res, 200, {{"url", s.base_url + "/receipts/" + text_of(body, "entryId")}});
    });
    post_route(routes, state, "/v1/billing/wallet/card/remove", [](State& s, const Json&, httplib::Response& res) {
        if (s.data["wallet"]["card"].is_null()) return not_found(res, "card");
        // With the card gone, saved-card payments and overage confirmations answer "no_card", and
        // the next booked payment puts its card on file.
        s.data["wallet"]["card"] = nullptr;
        send_json(res, 200, {{"ok", true}});
    });

    routes.post("/standin/wallet/balance", [&state](const httplib::Request& req, httplib::Response& res, const Captures&) {
        // The last argument turns exceptions off: a malformed body gives a discarded value, which
        // the is_object test below rejects.
        const Json body = Json::parse(req.body, nullptr, false);
        if (!body.is_object() || !body.contains("balance") || !body["balance"].is_number_integer() ||
            body["balance"].get<std::int64_t>() < 0)
            return send_error(res, 400, "bad_request", "expected {\"balance\": a whole number >= 0}");
        // Seeding has to come before the change, because seed_billing puts a whole new wallet in
        // place and would wipe out a balance set earlier.
        ensure_seeded(state);
        std::lock_guard lock(state.mutex);
        state.data["wallet"]["balance"] = body["balance"].get<std::int64_t>();
        send_json(res, 200, public_copy(state.data["wallet"]));
    });

    routes.post("/webhooks/payments", [&state](const httplib::Request& req, httplib::Response& res, const Captures&) {
        const Json event = Json::parse(req.body, nullptr, false);
        ensure_seeded(state);
        // take_provider_event takes no lock of its own, so this one must be held for the whole
        // call.
        std::lock_guard lock(state.mutex);
        take_provider_event(state, event, res);
    });

    // Test builds name the stand-in as the payment provider's frame host: this
    // page, loaded in a frame of the program's page, tells its parent it ran.
    routes.get("/hooks/frame", [](const httplib::Request&, httplib::Response& res, const Captures&) {
        res.set_content("<!doctype html><meta charset=\"utf-8\"><title>Frame</title><p>frame</p>"
                        "<script>parent.postMessage({frame: \"loaded\", href: location.href}, \"*\");</script>",
                        "text/html; charset=utf-8");
    });

    // A page of another origin, framed by the program's page, that tries the
    // program's command channel and tells its parent what came of it.
    routes.get("/hooks/frame-calls", [](const httplib::Request&, httplib::Response& res, const Captures&) {
        // The promise gives "answered" with the status if the call got any response, and "refused"
        // if it was rejected. The last step runs in both cases, so the parent hears the outcome
        // either way.
        res.set_content("<!doctype html><meta charset=\"utf-8\"><title>Frame</title><script>"
                        "fetch(\"ipc://localhost/sign_out\", {method: \"POST\", body: \"{}\"})"
                        ".then((r) => \"answered \" + r.status, () => \"refused\")"
                        ".then((outcome) => parent.postMessage({frame: \"called\", outcome}, \"*\"));"
                        "</script>",
                        "text/html; charset=utf-8");
    });

    // The receipt page the browser opens (no sign-in, like a payment provider's receipt link).
    routes.get("/receipts/([A-Za-z0-9_-]+)", [&state](const httplib::Request&, httplib::Response& res, const Captures& c) {
        ensure_seeded(state);
        std::lock_guard lock(state.mutex);
        // c[0] is the id matched by the group in the route's pattern.
        const Json* entry = find_by(list_of(state, "ledger"), "id", c[0]);
        if (!entry || !(*entry)["hasReceipt"].get<bool>()) {
            // The answer is a small page and not the JSON error of the other routes, because a
            // browser shows it directly.
            res.status = 404;
            res.set_content("<!doctype html><title>Not found</title><p>No such receipt.</p>", "text/html; charset=utf-8");
            return;
        }
        // The amount may be null in an entry, and reading null as a number would throw, so it
        // counts as 0.
        const double cents = (*entry)["amountCents"].is_number() ? (*entry)["amountCents"].get<double>() : 0;
        // Cents are divided by 100 and printed with two decimals, so 69900 reads $699.00. The
        // first ten characters of the time are the calendar day.
        res.set_content(fmt::format("<!doctype html><meta charset=\"utf-8\"><title>Receipt</title>"
                                    "<h1>Vaxel receipt</h1><p>{}</p><p>Date: {}</p><p>Amount: ${:.2f}</p>"
                                    "<p>Agents: {}</p><p>Reference: {}</p>",
                                    html_escape((*entry)["description"].get<std::string>()),
                                    html_escape((*entry)["createdAt"].get<std::string>().substr(0, 10)), cents / 100.0,
                                    (*entry)["deltaAgents"].get<std::int64_t>(), html_escape(c[0])),
                        "text/html; charset=utf-8");
    });
}

}  // namespace standin::service
