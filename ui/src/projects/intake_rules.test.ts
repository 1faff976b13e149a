import { describe, expect, it } from "vitest";
import type { ResolvedCompany, ResolveReply } from "../native/records";
import { collapse_steps } from "./ActivityLog";
import { listed_products } from "./CataloguePicker";
import { card_rows } from "./CompanyCard";
import { add_agents, entries_for_reply, plan_from_turn, question_text, remove_agent, type IntakeEntry } from "./intake_entries";
import { intake_entity } from "./intake_entity";
import { project_as_typed, project_from_company, project_from_recommendation, type IntakePlan } from "./new_project";

const field = (value: string | null, source = "registry") => ({ value, source });

function company(over: Partial<ResolvedCompany> = {}, fields: Record<string, string | null> = {}): ResolvedCompany {
  const base: Record<string, string | null> = {
    displayName: "Halvorsen Marine",
    legalEntityName: "Halvorsen Marine ASA",
    domain: "halvorsen.example",
    listingStatus: "public",
    primaryTicker: "HAL",
    primaryExchangeMic: "XOSL",
    ...fields,
  };
  return {
    fields: Object.fromEntries(Object.entries(base).map(([k, v]) => [k, field(v)])),
    description: "Builds winches.",
    registryBacked: false,
    warnings: [],
    unresolved: [],
    ...over,
  };
}

const plan: IntakePlan = {
  projectTitle: "Halvorsen",
  subjectKind: "market",
  subjectName: "Halvorsen",
  subjectDomain: null,
  rationale: "Because.",
  products: [
    { sku: "a", name: "A", why: "why a", prefill: { business: "X" }, quotedCents: 100 },
    { sku: "b", name: "B", why: null, prefill: {}, quotedCents: null },
  ],
};

describe("intake_entity", () => {
  it.each([
    { registryBacked: true, warnings: ["w"], confidence: "high" },
    { registryBacked: false, warnings: ["w"], confidence: "low" },
    { registryBacked: false, warnings: [], confidence: "medium" },
  ])("confidence is $confidence when registry-backed is $registryBacked with $warnings.length warnings", ({ registryBacked, warnings, confidence }) => {
    expect(intake_entity(company({ registryBacked, warnings }), "halvorsen").confidence).toBe(confidence);
  });

  it.each<{ name: string; over: Partial<ResolvedCompany>; fields: Record<string, string | null>; note: string | null }>([
    { name: "ticker, exchange, one point", over: { unresolved: ["Owner unclear."] }, fields: {}, note: "Listed as HAL on XOSL. Owner unclear." },
    { name: "ticker without exchange", over: {}, fields: { primaryExchangeMic: "" }, note: "Listed as HAL." },
    { name: "no ticker, points and warnings in order, empty texts dropped", over: { unresolved: ["", "U."], warnings: ["W.", ""] }, fields: { primaryTicker: null }, note: "U. W." },
    { name: "nothing left", over: { unresolved: [""] }, fields: { primaryTicker: "" }, note: null },
  ])("interpretation note: $name", ({ over, fields, note }) => {
    expect(intake_entity(company(over, fields), "x").interpretationNote).toBe(note);
  });

  it.each([
    { status: "public", filer: true },
    { status: "private", filer: false },
    { status: "subsidiary", filer: null },
    { status: "constructor", filer: null },
    { status: null, filer: null },
  ])("listing status $status gives isPublicFiler $filer", ({ status, filer }) => {
    expect(intake_entity(company({}, { listingStatus: status }), "x").isPublicFiler).toBe(filer);
  });

  it.each([
    { display: "Shown", root: "typed", name: "Shown", submitted: "typed" },
    { display: null, root: "typed", name: "typed", submitted: "typed" },
    { display: "Shown", root: "", name: "Shown", submitted: "Shown" },
  ])("names: display $display, typed '$root'", ({ display, root, name, submitted }) => {
    const entity = intake_entity(company({}, { displayName: display }), root);
    expect([entity.name, entity.submittedName]).toEqual([name, submitted]);
  });

  it("carries the whole candidate and the fixed agent fields", () => {
    const candidate = company({ registryBacked: true, extra: { kept: 1 } });
    expect(intake_entity(candidate, "halvorsen")).toEqual({
      name: "Halvorsen Marine",
      submittedName: "halvorsen",
      submittedLocation: null,
      domain: "halvorsen.example",
      legalEntityName: "Halvorsen Marine ASA",
      description: "Builds winches.",
      isPublicFiler: true,
      confidence: "high",
      interpretationNote: "Listed as HAL on XOSL.",
      source: "agent",
      agentName: "Company Intake",
      agentModel: "gpt-4.1",
      agentOutput: candidate,
    });
  });
});

describe("new project shapes", () => {
  it.each([
    { brief: "   ", prefills: [{ business: "X" }, {}] },
    { brief: " x ", prefills: [{ business: "X", focus: "x" }, { focus: "x" }] },
  ])("from a recommendation with brief '$brief'", ({ brief, prefills }) => {
    const before = structuredClone(plan);
    const project = project_from_recommendation(plan, brief);
    expect(project).toEqual({
      name: "Halvorsen",
      subjectKind: "market",
      entity: null,
      products: plan.products.map((p, i) => ({ ...p, prefill: prefills[i] })),
    });
    expect(project).not.toHaveProperty("openingRecommendation");
    expect(plan).toEqual(before);
  });

  const opening = {
    rationale: "Because.",
    recommendations: [
      { sku: "a", name: "A", why: "why a" },
      { sku: "b", name: "B", why: null },
    ],
  };

  it.each([
    { title: "Halvorsen", display: "Shown", name: "Halvorsen" },
    { title: null, display: "Shown", name: "Shown" },
    { title: null, display: null, name: "typed" },
  ])("from a company card: title $title, display name $display", ({ title, display, name }) => {
    const candidate = company({}, { displayName: display });
    const project = project_from_company({ ...plan, projectTitle: title }, candidate, "typed");
    expect(project).toEqual({
      name,
      subjectKind: "company",
      entity: intake_entity(candidate, "typed"),
      products: [],
      openingRecommendation: opening,
    });
  });

  it.each([
    { title: "Halvorsen", name: "Halvorsen" },
    { title: null, name: "typed co" },
  ])("as typed: title $title", ({ title, name }) => {
    expect(project_as_typed({ ...plan, projectTitle: title }, "typed co")).toEqual({
      name,
      subjectKind: "company",
      entity: { name: "typed co", submittedName: "typed co", source: "manual" },
      products: [],
      openingRecommendation: opening,
    });
  });
});

describe("activity lines", () => {
  const a = { detail: "A", summary: "s" };
  it.each([
    { name: "five equal steps", steps: [a, a, a, a, a], lines: [["A", 5]] },
    { name: "same detail, other summary", steps: [a, { detail: "A", summary: "t" }], lines: [["A", 1], ["A", 1]] },
    { name: "A B A", steps: [a, { detail: "B" }, a], lines: [["A", 1], ["B", 1], ["A", 1]] },
    { name: "absent and empty summary are equal", steps: [{ detail: "C" }, { detail: "C", summary: "" }], lines: [["C", 2]] },
  ])("$name", ({ steps, lines }) => {
    expect(collapse_steps(steps).map((l) => [l.step.detail, l.count])).toEqual(lines);
  });
});

describe("lookup answers", () => {
  it.each([
    { q: { found: "F", why: "", ask: "A" }, text: "F\n\nA" },
    { q: { found: null, why: "W", ask: "A" }, text: "W\n\nA" },
    { q: {}, text: "" },
  ])("question text of $q", ({ q, text }) => {
    expect(question_text(q)).toBe(text);
  });

  it.each<{ reply: ResolveReply; kinds: string[]; state: unknown }>([
    { reply: { status: "question", trace: [{ detail: "d" }], question: { ask: "?", shortcuts: ["s"] }, state: "S" }, kinds: ["activity", "agent"], state: "S" },
    { reply: { status: "ambiguous", trace: [], question: "Which?", candidates: [], state: "S2" }, kinds: ["candidates"], state: "S2" },
    { reply: { status: "resolved", candidate: {}, state: "S3" }, kinds: ["result"], state: "S3" },
    { reply: { status: "not_found", trace: [{ detail: "d" }], reason: "none", state: "S4" }, kinds: ["activity", "error"], state: undefined },
  ])("status $reply.status gives $kinds", ({ reply, kinds, state }) => {
    const out = entries_for_reply(reply);
    expect(out.entries.map((e) => e.kind)).toEqual(kinds);
    expect(out.state).toBe(state);
  });
});

describe("plan", () => {
  it("maps the finished interview, an empty why to null and the price to quotedCents", () => {
    expect(
      plan_from_turn({
        kind: "recommendation",
        projectTitle: "T",
        subjectKind: "market",
        subjectName: "N",
        subjectDomain: "d.example",
        rationale: "R",
        recommendations: [{ sku: "a", name: "A", why: "", prefill: { focus: "f" }, fromCents: 900, orderable: true }],
      }),
    ).toEqual({
      projectTitle: "T",
      subjectKind: "market",
      subjectName: "N",
      subjectDomain: "d.example",
      rationale: "R",
      products: [{ sku: "a", name: "A", why: null, prefill: { focus: "f" }, quotedCents: 900 }],
    });
  });

  it("adds only new agents, in the catalogue's order, to every card and the plan; removal takes one out everywhere", () => {
    const card = (id: string): IntakeEntry => ({ id, kind: "recommendation", projectTitle: "T", brief: "", recommendations: [{ sku: "a", name: "A" }] });
    const entries = [card("row-1"), { id: "row-2", kind: "user", text: "hi" } as IntakeEntry, card("row-3")];
    const chosen = [
      { sku: "c", name: "C", fromCents: 300, orderable: true, type: "research", variablePrice: false, blockedReason: null },
      { sku: "a", name: "A" },
    ];
    const added = add_agents(entries, plan, chosen);
    for (const e of [added.entries[0], added.entries[2]]) {
      expect(e.kind === "recommendation" && e.recommendations.map((r) => r.sku)).toEqual(["a", "c"]);
    }
    expect(added.entries[0].kind === "recommendation" && added.entries[0].recommendations[1]).toEqual({
      sku: "c", name: "C", type: "research", why: "", fromCents: 300, variablePrice: false, orderable: true, blockedReason: null, prefill: {},
    });
    expect(added.plan!.products.map((p) => p.sku)).toEqual(["a", "b", "c"]);
    expect(added.plan!.products[2]).toEqual({ sku: "c", name: "C", why: null, prefill: {}, quotedCents: 300 });

    const removed = remove_agent(added.entries, added.plan, "a");
    expect(removed.entries[2].kind === "recommendation" && removed.entries[2].recommendations.map((r) => r.sku)).toEqual(["c"]);
    expect(removed.plan!.products.map((p) => p.sku)).toEqual(["b", "c"]);
  });
});

describe("company card rows", () => {
  it("leaves out missing fields and unknowable blanks, shows other blanks as a dash and ownership as a label", () => {
    const candidate: ResolvedCompany = {
      fields: {
        legalEntityName: { value: null, source: "none" },
        incorporationCountry: { value: null, source: "model" },
        listingStatus: { value: "subsidiary", source: "fetched" },
        primaryTicker: { value: "HAL", source: "none" },
        listingCountry: null,
      },
    };
    expect(card_rows(candidate).map((r) => [r.label, r.shown])).toEqual([
      ["Incorporated in", "—"],
      ["Ownership", "A subsidiary of another company"],
      ["Ticker", "HAL"],
    ]);
  });

  it.each([
    ["public", "Publicly listed"],
    ["private", "Privately held"],
    ["unknown", "Not established"],
    ["delisted", "delisted"],
  ])("ownership %s reads %s", (status, label) => {
    expect(card_rows({ fields: { listingStatus: { value: status } } })[0].shown).toBe(label);
  });
});

describe("catalogue list", () => {
  const product = (sku: string, name: string, isPublic: boolean, description = "") => ({ sku, name, isPublic, description });
  const catalogue = [
    product("z", "zeta", true, "Sizes a MARKET"),
    product("h", "Hidden", false, "market"),
    product("p", "Planned", false),
    product("a", "Alpha", true),
    product("b", "beta", true),
  ];
  it.each([
    { search: "", shown: ["Alpha", "beta", "Planned", "zeta"] },
    { search: "  Market ", shown: ["zeta"] },
    { search: "ET", shown: ["beta", "zeta"] },
    { search: "nothing", shown: [] },
  ])("search '$search'", ({ search, shown }) => {
    expect(listed_products(catalogue, new Set(["p"]), search).map((p) => p.name)).toEqual(shown);
  });
});
