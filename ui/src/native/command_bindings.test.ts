import { describe, expect, it } from "vitest";
import * as native from "./command_bindings";
import { install_fake_native, flush } from "../test/fake_native";

// Each row calls one binding and names the exact argument object that must
// reach the native side (key presence matters: undefined keys travel as absent).
const CASES: { title: string; call: () => unknown; name: string; args: Record<string, unknown> }[] = [
  { title: "auth_status sends an empty object", call: () => native.auth_status(), name: "auth_status", args: {} },
  { title: "briefs_list defaults to 50", call: () => native.briefs_list(), name: "briefs_list", args: { limit: 50 } },
  { title: "briefs_list passes a given limit", call: () => native.briefs_list(5), name: "briefs_list", args: { limit: 5 } },
  { title: "projects_list defaults to 100, no cursor", call: () => native.projects_list(), name: "projects_list", args: { limit: 100 } },
  {
    title: "projects_create fills nulls and the company kind",
    call: () => native.projects_create({}),
    name: "projects_create",
    args: { name: null, kind: "company", subjectKind: null, products: null, openingRecommendation: null },
  },
  {
    title: "projects_create keeps an empty kind and a given entity",
    call: () => native.projects_create({ name: "Acme", kind: "", entity: { uuid: "e1" }, products: ["p"] }),
    name: "projects_create",
    args: { name: "Acme", kind: "", subjectKind: null, entity: { uuid: "e1" }, products: ["p"], openingRecommendation: null },
  },
  {
    title: "projects_create sends an explicit null entity",
    call: () => native.projects_create({ entity: null }),
    name: "projects_create",
    args: { name: null, kind: "company", subjectKind: null, entity: null, products: null, openingRecommendation: null },
  },
  {
    title: "resolve_entity turns absent members into null",
    call: () => native.resolve_entity({ input: "acme", answer: "" }),
    name: "resolve_entity",
    args: { input: "acme", domain: null, answer: "", selectedUuid: null, state: null },
  },
  { title: "project_run without a sku", call: () => native.project_run("p1"), name: "project_run", args: { projectUuid: "p1", sku: null } },
  {
    title: "project_product_add without prefill",
    call: () => native.project_product_add("p1", "SKU"),
    name: "project_product_add",
    args: { projectUuid: "p1", sku: "SKU", prefill: null },
  },
  {
    title: "project_run_confirm without added",
    call: () => native.project_run_confirm("p1", "r1", [0, 2]),
    name: "project_run_confirm",
    args: { projectUuid: "p1", reportUuid: "r1", included: [0, 2], added: null },
  },
  {
    title: "project_report_export keeps index 0",
    call: () => native.project_report_export("p1", "r1", "pdf", 0),
    name: "project_report_export",
    args: { projectUuid: "p1", reportUuid: "r1", format: "pdf", itemIndex: 0 },
  },
  {
    title: "project_report_export without an index",
    call: () => native.project_report_export("p1", "r1", "docx"),
    name: "project_report_export",
    args: { projectUuid: "p1", reportUuid: "r1", format: "docx", itemIndex: null },
  },
  {
    title: "artifact_create never sends a title",
    call: () => native.artifact_create("p1", "t1"),
    name: "artifact_create",
    args: { projectUuid: "p1", templateCuid: "t1", title: null },
  },
  {
    title: "note_create fills the optional texts",
    call: () => native.note_create({ projectUuid: "p1", body: "b", source: "chat" }),
    name: "note_create",
    args: { projectUuid: "p1", body: "b", source: "chat", sourceLabel: null, selectedText: null },
  },
  {
    title: "billing_ledger without a cursor",
    call: () => native.billing_ledger("all", 25),
    name: "billing_ledger",
    args: { filter: "all", limit: 25, cursor: null },
  },
  {
    title: "billing_pay_saved_card for a bundle drops the quantity",
    call: () => native.billing_pay_saved_card({ kind: "bundle", planKey: "pro", quantity: 3 }, "req-1"),
    name: "billing_pay_saved_card",
    args: { kind: "bundle", planKey: "pro", quantity: null, requestId: "req-1" },
  },
  {
    title: "billing_pay_saved_card for agents drops the plan",
    call: () => native.billing_pay_saved_card({ kind: "agents", planKey: "pro", quantity: 3 }, "req-2"),
    name: "billing_pay_saved_card",
    args: { kind: "agents", planKey: null, quantity: 3, requestId: "req-2" },
  },
  {
    title: "billing_pay_saved_card for another kind sends both as null",
    call: () => native.billing_pay_saved_card({ kind: "gift", planKey: "pro", quantity: 3 }, "req-3"),
    name: "billing_pay_saved_card",
    args: { kind: "gift", planKey: null, quantity: null, requestId: "req-3" },
  },
  {
    title: "a plain binding passes its arguments in key order",
    call: () => native.validate_fan_out_candidate("p1", "r1", "Beta", "https://beta.test"),
    name: "validate_fan_out_candidate",
    args: { projectUuid: "p1", reportUuid: "r1", name: "Beta", url: "https://beta.test" },
  },
];

describe("command bindings", () => {
  it.each(CASES)("$title", ({ call, name, args }) => {
    const fake = install_fake_native();
    call();
    expect(fake.calls).toHaveLength(1);
    expect(fake.calls[0].name).toBe(name);
    expect(fake.calls[0].args).toStrictEqual(args);
  });

  it.each([
    { item: { title: null, category: "tech", url: "https://a.test" }, args: { title: "Untitled", category: "tech", url: "https://a.test" } },
    { item: {}, args: { title: "Untitled" } },
    { item: { title: "" }, args: { title: "" } },
    { item: { title: "T", category: null }, args: { title: "T", category: null } },
  ])("briefs_mark_read of $item sends $args", ({ item, args }) => {
    const fake = install_fake_native();
    expect(native.briefs_mark_read(item)).toBeUndefined();
    expect(fake.calls[0]).toStrictEqual({ name: "briefs_mark_read", args });
  });

  it("briefs_mark_read swallows a rejection", async () => {
    const fake = install_fake_native();
    const unhandled: unknown[] = [];
    const on_unhandled = (reason: unknown) => unhandled.push(reason);
    process.on("unhandledRejection", on_unhandled);
    native.briefs_mark_read({ title: "T" });
    fake.fail("briefs_mark_read", "request failed: offline");
    await new Promise((resolve) => setTimeout(resolve, 0));
    process.off("unhandledRejection", on_unhandled);
    expect(unhandled).toEqual([]);
  });

  it("a rejection of any other binding reaches the caller unchanged", async () => {
    const fake = install_fake_native();
    const call = native.whoami();
    fake.fail("whoami", "GET /v1/session returned 401 Unauthorized: nope");
    await expect(call).rejects.toBe("GET /v1/session returned 401 Unauthorized: nope");
  });
});

describe("event bindings", () => {
  it("unpack the payload as each subscriber expects", async () => {
    const fake = install_fake_native();
    const seen: unknown[][] = [];
    await native.listen_artifact_progress((...args) => seen.push(["artifact", ...args]));
    await native.listen_project_chat_delta((...args) => seen.push(["delta", ...args]));
    await native.listen_project_chat_citation((...args) => seen.push(["citation", ...args]));
    await native.listen_project_chat_retrieval((...args) => seen.push(["retrieval", ...args]));
    await native.listen_auth_error((...args) => seen.push(["error", ...args]));
    const progress = { event: "section", cuid: "a1", index: 2 };
    fake.emit("artifact:progress", progress);
    fake.emit("project:chat-delta", { text: "Hel" });
    fake.emit("project:chat-citation", { citation: { title: "10-K" } });
    fake.emit("project:chat-retrieval", { passages: 3, documents: ["d"], extra: true });
    fake.emit("auth:error", "Session expired");
    expect(seen).toEqual([
      ["artifact", "section", progress],
      ["delta", "Hel"],
      ["citation", { title: "10-K" }],
      ["retrieval", { passages: 3, documents: ["d"] }],
      ["error", "Session expired"],
    ]);
    await flush();
  });
});

describe("normalize_stages", () => {
  it("turns text stages into worker stages and keeps the rest", () => {
    const other = { name: "Review", type: "gate" };
    const stages = ["Collect", other, 7, null];
    const result = native.normalize_stages(stages);
    expect(result).toEqual([{ name: "Collect", type: "worker" }, other, 7, null]);
    expect(result[1]).toBe(other);
    expect(result).not.toBe(stages);
  });
});

// Every binding, the command it calls and the argument keys it always sends
// (the native side's names; optional keys a binding leaves out when absent are
// not listed). A new binding joins this table.
const ARGUMENT_KEYS: Record<string, string[]> = {
  start_sign_in: [],
  sign_out: [],
  auth_status: [],
  whoami: [],
  user_profile: [],
  open_help: [],
  open_sign_up: [],
  projects_list: ["limit"],
  projects_create: ["name", "kind", "subjectKind", "products", "openingRecommendation"],
  projects_remove: ["uuid"],
  project_interview: ["transcript", "message"],
  resolve_entity: ["input", "domain", "answer", "selectedUuid", "state"],
  catalogue_list: [],
  project_products: ["projectUuid"],
  project_product_add: ["projectUuid", "sku", "prefill"],
  project_product_remove: ["projectUuid", "cuid"],
  project_run_preflight: ["projectUuid", "sku"],
  project_run: ["projectUuid", "sku"],
  project_run_gate: ["projectUuid", "reportUuid"],
  validate_fan_out_candidate: ["projectUuid", "reportUuid", "name", "url"],
  project_run_confirm: ["projectUuid", "reportUuid", "included", "added"],
  project_reports: ["projectUuid"],
  project_report: ["projectUuid", "reportUuid"],
  project_report_summary_retry: ["projectUuid", "reportUuid"],
  project_report_index: ["projectUuid", "reportUuid"],
  project_report_remove: ["projectUuid", "reportUuid"],
  project_report_comparable_remove: ["projectUuid", "reportUuid", "itemIndex"],
  reports_active: [],
  project_monitors: ["projectUuid"],
  project_chat_history: ["projectUuid"],
  project_chat: ["projectUuid", "message"],
  notes_list: [],
  note_create: ["projectUuid", "body", "source", "sourceLabel", "selectedText"],
  note_update: ["cuid", "body"],
  note_remove: ["cuid"],
  artifact_templates: [],
  artifacts_list: ["projectUuid"],
  artifact_get: ["projectUuid", "cuid"],
  artifact_create: ["projectUuid", "templateCuid", "title"],
  artifact_remove: ["projectUuid", "cuid"],
  artifact_brief_history: ["projectUuid", "cuid"],
  artifact_brief: ["projectUuid", "cuid", "message"],
  artifact_generate: ["projectUuid", "cuid"],
  artifact_export: ["projectUuid", "cuid", "format"],
  artifact_download_markdown: ["content", "fileName"],
  project_export: ["projectUuid", "format"],
  project_report_export: ["projectUuid", "reportUuid", "format", "itemIndex"],
  documents_list: ["projectUuid"],
  documents_get: ["projectUuid", "cuid"],
  documents_upload: ["projectUuid", "paths"],
  documents_download: ["projectUuid", "cuid", "fileName"],
  documents_remove: ["projectUuid", "cuid"],
  briefs_list: ["limit"],
  briefs_mark_read: ["title"],
  open_external: ["url"],
  link_preview: ["url"],
  billing_wallet: [],
  billing_plans: [],
  billing_wallet_setup_intent: [],
  billing_purchase_intent: ["planKey"],
  billing_agents_quote: ["quantity"],
  billing_agents_purchase_intent: ["quantity"],
  billing_pay_saved_card: ["kind", "planKey", "quantity", "requestId"],
  billing_overage_preview: ["agentsNeeded"],
  billing_overage_confirm: ["previewId"],
  billing_ledger: ["filter", "limit", "cursor"],
  billing_receipt: ["entryId"],
  billing_card_remove: [],
};

describe("every binding", () => {
  const bindings = Object.entries(native).filter(
    ([name, value]) => typeof value === "function" && !name.startsWith("listen_") && name !== "normalize_stages",
  );

  it("is in the table", () => {
    expect(bindings.map(([name]) => name).sort()).toEqual(Object.keys(ARGUMENT_KEYS).sort());
  });

  it.each(bindings)("%s calls its command with its argument keys", (name, binding) => {
    const fake = install_fake_native();
    (binding as (...args: unknown[]) => unknown)("a", "b", "c", "d");
    expect(fake.calls[0].name).toBe(name);
    expect(Object.keys(fake.calls[0].args ?? {})).toEqual(ARGUMENT_KEYS[name]);
  });
});

// Replies whose lists no screen test reaches: each list keeps its object items
// (texts, for a list of texts), and one that is no list is read as absent.
describe("reading replies", () => {
  const ODD = [null, 1, "x", [{}]];
  const ok = { name: "kept" };
  const READS: { name: string; call: () => Promise<unknown>; reply: unknown; read: unknown }[] = [
    {
      name: "resolve_entity",
      call: () => native.resolve_entity({ input: "acme" }),
      reply: {
        status: "resolved",
        trace: [...ODD, ok],
        candidates: {},
        candidate: { warnings: [...ODD, "w"], unresolved: "u", secondaryListings: [...ODD, ok] },
        question: { shortcuts: [...ODD, "s"] },
      },
      read: {
        status: "resolved",
        trace: [ok],
        candidates: undefined,
        candidate: { warnings: ["x", "w"], unresolved: undefined, secondaryListings: [ok] },
        question: { shortcuts: ["x", "s"] },
      },
    },
    {
      name: "catalogue_list",
      call: () => native.catalogue_list(),
      reply: { products: [...ODD, { sku: "a", stages: [...ODD, ok], entryFields: [...ODD, ok] }] },
      read: { products: [{ sku: "a", stages: ["x", ok], entryFields: [ok] }] },
    },
    {
      name: "artifact_get",
      call: () => native.artifact_get("p", "a"),
      reply: { artifact: { cuid: "a", sections: [...ODD, { key: "s", citations: [...ODD, ok] }] } },
      read: { artifact: { cuid: "a", sections: [{ key: "s", citations: [ok] }] } },
    },
    {
      name: "project_report",
      call: () => native.project_report("p", "r"),
      reply: { uuid: "r", comparables: [...ODD, ok], entityFacts: { fields: { a: [null] } } },
      read: { uuid: "r", comparables: [ok], entityFacts: { fields: { a: [null] } } },
    },
    {
      name: "billing_ledger",
      call: () => native.billing_ledger("all", 10),
      reply: { entries: [...ODD, ok], nextCursor: null },
      read: { entries: [ok], nextCursor: null },
    },
    { name: "documents_upload", call: () => native.documents_upload("p", []), reply: { uploaded: [null], failures: [...ODD, ok] }, read: { uploaded: [null], failures: [ok] } },
    { name: "notes_list", call: () => native.notes_list(), reply: { notes: {} }, read: { notes: undefined } },
  ];

  it.each(READS)("$name", async ({ name, call, reply, read }) => {
    const fake = install_fake_native();
    const answered = call();
    fake.answer(name, reply);
    expect(await answered).toEqual(read);
  });
});
