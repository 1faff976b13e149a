import type { EntityFacts } from "../native/records";
import { entity_field_label, entity_value_text } from "./report_fields";

const is_object = (value: unknown): value is Record<string, unknown> =>
  typeof value === "object" && value !== null && !Array.isArray(value);

const HIDDEN_FIELDS = new Set(["logo_url", "company_description", "company_description_short"]);

type Row = readonly [label: string, text: string];

function FactsTable({ rows }: { rows: readonly Row[] }) {
  if (rows.length === 0) return null;
  return (
    <table className="w-full text-sm">
      <tbody>
        {rows.map(([label, text], i) => (
          <tr key={i} className="border-b last:border-0">
            <th scope="row" className="w-2/5 py-1.5 pr-3 text-left align-top font-normal text-muted-foreground">
              {label}
            </th>
            <td className="py-1.5 align-top">{text}</td>
          </tr>
        ))}
      </tbody>
    </table>
  );
}

const non_empty = (value: unknown): value is string => typeof value === "string" && value !== "";

/** The record's groups: its sections, or only its business model when it has none. */
function fact_groups(facts: EntityFacts): [string, Record<string, unknown>][] {
  const source = facts.sections != null ? facts.sections : facts.businessModel != null ? { businessModel: facts.businessModel } : {};
  if (!is_object(source)) return [];
  return Object.entries(source).filter((entry): entry is [string, Record<string, unknown>] => is_object(entry[1]));
}

/** The company-database record: its fields, description and groups. */
export function EntityRecordSection({ facts }: { facts: EntityFacts }) {
  const fields = is_object(facts.fields) ? facts.fields : {};
  const rows: Row[] = [];
  for (const [key, value] of Object.entries(fields)) {
    if (HIDDEN_FIELDS.has(key)) continue;
    const text = entity_value_text(value);
    if (text !== null) rows.push([entity_field_label(key), text]);
  }
  if (!facts.available || rows.length === 0) return null;
  const description = non_empty(fields.company_description_short)
    ? fields.company_description_short
    : non_empty(fields.company_description)
      ? fields.company_description
      : null;
  return (
    <section className="flex flex-col gap-3" data-slot="entity-record">
      <div className="flex items-baseline justify-between gap-3">
        <h3 className="text-sm font-semibold">Entity record</h3>
        <span className="text-xs text-muted-foreground">External record · not independently verified</span>
      </div>
      <FactsTable rows={rows} />
      {description && <p className="text-sm text-muted-foreground">{description}</p>}
      {fact_groups(facts).map(([key, group]) => (
        <EntityFactsGroup key={key} heading={entity_field_label(key)} group={group} />
      ))}
    </section>
  );
}

interface SubListItem {
  name: string;
  description: string;
}

function sub_list_items(elements: readonly unknown[]): SubListItem[] {
  return elements
    .map((element) => {
      const item = is_object(element) ? element : {};
      const name = entity_value_text(item.type) ?? entity_value_text(item.title) ?? "";
      const description = typeof item.description === "string" ? item.description : "";
      return { name, description };
    })
    .filter((item) => item.name !== "" || item.description !== "");
}

/** One named group of the record: rows of values and lists of named items. */
export function EntityFactsGroup({ heading, group }: { heading: string; group: Record<string, unknown> }) {
  const rows: Row[] = [];
  const lists: { heading: string; items: SubListItem[] }[] = [];
  for (const [key, value] of Object.entries(group)) {
    if (Array.isArray(value)) {
      const items = sub_list_items(value);
      if (items.length > 0) lists.push({ heading: entity_field_label(key), items });
      continue;
    }
    const text = entity_value_text(value);
    if (text) rows.push([entity_field_label(key), text]);
  }
  if (rows.length === 0 && lists.length === 0) return null;
  return (
    <section className="flex flex-col gap-2" data-slot="entity-facts-group">
      <h4 className="text-sm font-medium">{heading}</h4>
      <FactsTable rows={rows} />
      {lists.map((list) => (
        <div key={list.heading} className="flex flex-col gap-1">
          <h5 className="text-xs font-medium text-muted-foreground">{list.heading}</h5>
          <ul className="flex flex-col gap-1.5 text-sm">
            {list.items.map((item, i) => (
              <li key={i}>
                {item.name && <p className="font-medium">{item.name}</p>}
                {item.description && <p className="text-muted-foreground">{item.description}</p>}
              </li>
            ))}
          </ul>
        </div>
      ))}
    </section>
  );
}
