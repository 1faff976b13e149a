import { useEffect, useMemo, useRef, useState } from "react";
import { brief_categories_of } from "./brief_categories";
import { error_text } from "../native/error_text";
import { briefs_list, briefs_mark_read } from "../native/command_bindings";
import type { BriefItem } from "../native/records";
import { render_brief_body } from "../markdown/render_markdown";
import { merge_classes } from "../kit/merge_classes";
import { group_by_day } from "./brief_days";

export interface DailyBriefPageProps {
  category: string;
}

/** A story of the feed with its position in the whole list (the key of its expanded state). */
interface Entry {
  index: number;
  item: BriefItem;
}

const text_of = (value: unknown) => (typeof value === "string" ? value : "");

/**
 * The daily brief: one read of the feed per visit, filtered by desk, grouped
 * under day headings. The first expansion of a story in a visit renders its
 * body and reports it read.
 */
export function DailyBriefPage({ category }: DailyBriefPageProps) {
  const [items, set_items] = useState<BriefItem[] | null>(null);
  const [error, set_error] = useState<string | null>(null);
  const [expanded, set_expanded] = useState<ReadonlySet<number>>(() => new Set());
  const [bodies, set_bodies] = useState<ReadonlyMap<number, string>>(() => new Map());
  // Stories reported read during this visit; a ref, so a double click cannot send twice.
  const reported = useRef(new Set<number>());

  useEffect(() => {
    let live = true;
    briefs_list(50).then(
      (answer) => live && set_items(answer?.items ?? []),
      (failure) => live && set_error(error_text(failure)),
    );
    return () => {
      live = false;
    };
  }, []);

  const all = category === "all" || !category;
  const heading = useMemo(() => {
    if (all) return "Daily Brief";
    return brief_categories_of(items ?? []).find(([desk]) => desk === category)?.[1] ?? "Daily Brief";
  }, [all, category, items]);
  const groups = useMemo(() => {
    const entries = (items ?? []).map((item, index): Entry => ({ index, item }));
    const shown = all ? entries : entries.filter(({ item }) => item.category === category);
    return group_by_day(shown, ({ item }) => text_of(item.date));
  }, [all, category, items]);

  // A story never reported in this visit has never been expanded in it: its
  // first toggle expands it, renders its body and reports it read.
  const toggle = ({ index, item }: Entry) => {
    set_expanded((now) => {
      const next = new Set(now);
      if (!next.delete(index)) next.add(index);
      return next;
    });
    if (reported.current.has(index)) return;
    reported.current.add(index);
    const html = render_brief_body(text_of(item.body));
    set_bodies((now) => new Map(now).set(index, html));
    briefs_mark_read(item);
  };

  const shown_count = groups.reduce((n, group) => n + group.entries.length, 0);
  return (
    <div className="flex flex-col gap-6">
      <header>
        <h1>{heading}</h1>
        <p className="dim">
          {all ? "Sourced, cross-checked stories from Vaxel’s daily research desks." : "Stories from this desk, sourced and cross-checked."}
        </p>
      </header>
      {error !== null ? (
        <p className="error">{error}</p>
      ) : items === null ? (
        <p className="dim">Loading today's brief…</p>
      ) : shown_count === 0 ? (
        <p className="dim">No brief items in this desk yet.</p>
      ) : (
        groups.map((group, g) => (
          <section key={g} className="brief-day" aria-label={group.heading}>
            <h2 className="brief-day-head">{group.heading}</h2>
            {group.entries.map((entry) => (
              <BriefCard
                key={entry.index}
                item={entry.item}
                open={expanded.has(entry.index)}
                body={bodies.get(entry.index) ?? ""}
                onToggle={() => toggle(entry)}
              />
            ))}
          </section>
        ))
      )}
    </div>
  );
}

interface BriefCardProps {
  item: BriefItem;
  open: boolean;
  body: string;
  onToggle: () => void;
}

function BriefCard({ item, open, body, onToggle }: BriefCardProps) {
  const label = text_of(item.categoryLabel);
  const excerpt = text_of(item.excerpt);
  return (
    <article className={merge_classes("brief-card", open && "open")}>
      <button type="button" className="brief-summary w-full text-left" aria-expanded={open} onClick={onToggle}>
        {item.categoryLabel != null && (
          <span className="brief-meta">
            <span className="brief-cat">{label}</span>
          </span>
        )}
        <span className="brief-title">{item.title ?? "Untitled"}</span>
        {excerpt !== "" && <span className="brief-excerpt">{excerpt}</span>}
      </button>
      {open &&
        (text_of(item.body) !== "" ? (
          <div className="brief-body md" dangerouslySetInnerHTML={{ __html: body }} />
        ) : (
          <p className="brief-body dim">No full story for this item.</p>
        ))}
    </article>
  );
}
