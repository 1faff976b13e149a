import { useEffect, useRef, useState, type MouseEvent } from "react";
import * as native from "../native/command_bindings";
import type { Monitor, MonitorEvent } from "../native/records";
import { Button } from "../kit/Button";
import { Popover, PopoverContent, PopoverTrigger } from "../kit/Popover";
import { BellIcon, InfoIcon, RefreshCwIcon } from "../kit/icons";
import { merge_classes } from "../kit/merge_classes";
import {
  cited_host,
  favicon_url,
  flatten_monitor_events,
  read_cached_monitors,
  read_seen_marker,
  save_cached_monitors,
  save_seen_marker,
} from "./monitor_news";

/** Opens an address in the system browser; the page itself never follows a link. */
function open_link(event: MouseEvent, url: string) {
  event.preventDefault();
  native.open_external(url).catch(() => {});
}

interface View {
  projectUuid: string;
  events: MonitorEvent[] | null;
  error: string | null;
  seen: string | null;
}

const view_from_storage = (projectUuid: string): View => ({
  projectUuid,
  events: flatten_monitor_events(read_cached_monitors(projectUuid)),
  error: null,
  seen: read_seen_marker(projectUuid),
});

/** The bell of an open project and the news its monitors found. */
export function MonitorsPopover({ projectUuid }: { projectUuid: string }) {
  const [view, set_view] = useState<View>(() => view_from_storage(projectUuid));
  const [refreshing, set_refreshing] = useState(false);
  const [open, set_open] = useState(false);
  if (view.projectUuid !== projectUuid) set_view(view_from_storage(projectUuid));

  // Refreshes are numbered: only the latest one started shows its answer, and
  // an answer writes its project's cache only when no later refresh of that
  // project has started. Nothing is written once the popover has gone.
  const latest = useRef(0);
  const latest_of_project = useRef(new Map<string, number>());
  const mounted = useRef(true);
  useEffect(() => {
    mounted.current = true;
    return () => {
      mounted.current = false;
    };
  }, []);

  const refresh = (uuid: string) => {
    const n = ++latest.current;
    latest_of_project.current.set(uuid, n);
    set_refreshing(true);
    native.project_monitors(uuid).then(
      (answer) => {
        if (!mounted.current) return;
        const monitors = (answer as { items?: Monitor[] } | null)?.items ?? [];
        if (latest_of_project.current.get(uuid) === n) save_cached_monitors(uuid, monitors);
        if (latest.current !== n) return;
        set_view((v) => ({ ...v, events: flatten_monitor_events(monitors), error: null }));
        set_refreshing(false);
      },
      (error) => {
        if (!mounted.current || latest.current !== n) return;
        set_view((v) => ({
          ...v,
          events: v.events ?? flatten_monitor_events(read_cached_monitors(uuid)),
          error: String(error),
        }));
        set_refreshing(false);
      },
    );
  };

  useEffect(() => {
    refresh(projectUuid);
  }, [projectUuid]);

  const first = view.events?.[0];
  const has_news = first !== undefined && first.uuid !== view.seen;

  const change_open = (next: boolean) => {
    set_open(next);
    if (next && first !== undefined) {
      save_seen_marker(projectUuid, first.uuid);
      set_view((v) => ({ ...v, seen: first.uuid }));
    }
  };

  return (
    <Popover open={open} onOpenChange={change_open}>
      <PopoverTrigger asChild>
        <Button
          variant="ghost"
          size="icon-sm"
          className="relative"
          aria-label={has_news ? "Monitors — new activity" : "Monitors"}
          title="Monitors"
        >
          <BellIcon />
          {has_news && (
            <span data-slot="news-dot" className="absolute top-1 right-1 size-2 rounded-full bg-primary" />
          )}
        </Button>
      </PopoverTrigger>
      <PopoverContent align="end" className="flex max-h-[70vh] w-96 flex-col gap-3 overflow-y-auto">
        <div className="flex items-center justify-between gap-2">
          <div className="flex items-center gap-2 font-medium">
            <BellIcon className="size-4" />
            Monitors
          </div>
          <Button
            variant="ghost"
            size="icon-xs"
            aria-label="Refresh"
            title="Refresh"
            disabled={refreshing}
            onClick={() => refresh(projectUuid)}
          >
            <RefreshCwIcon className={merge_classes(refreshing && "animate-spin")} />
          </Button>
        </div>
        {view.error !== null && <p className="text-xs text-destructive">{view.error}</p>}
        {view.events === null ? (
          <p className="text-sm text-muted-foreground">Loading…</p>
        ) : view.events.length === 0 ? (
          <p className="text-sm text-muted-foreground">
            News and announcements about this project's company appear here as they happen.
          </p>
        ) : (
          <ul className="flex flex-col gap-4">
            {view.events.map((event) => (
              <MonitorEventBlock key={event.uuid} event={event} />
            ))}
          </ul>
        )}
      </PopoverContent>
    </Popover>
  );
}

function MonitorEventBlock({ event }: { event: MonitorEvent }) {
  const citations = event.citations ?? [];
  const [source, ...further] = citations;
  const has_why = Boolean(event.confidence) || Boolean(event.reasoning);
  return (
    <li className="flex flex-col gap-1.5" data-event-uuid={event.uuid}>
      <div className="flex items-center justify-between gap-2 text-xs text-muted-foreground">
        <span>{event.eventDate}</span>
        {has_why && (
          <Popover>
            <PopoverTrigger asChild>
              <Button variant="ghost" size="icon-xs" aria-label="Why this was flagged">
                <InfoIcon />
              </Button>
            </PopoverTrigger>
            <PopoverContent side="left" className="flex w-64 flex-col gap-2 text-sm">
              {event.confidence && (
                <h4 className="text-xs font-semibold tracking-wide uppercase">{`${event.confidence} confidence`}</h4>
              )}
              {event.reasoning && <p>{event.reasoning}</p>}
            </PopoverContent>
          </Popover>
        )}
      </div>
      {source ? (
        <a href={source.url} className="text-sm hover:underline" onClick={(e) => open_link(e, source.url)}>
          {event.content}
        </a>
      ) : (
        <p className="text-sm">{event.content}</p>
      )}
      {further.length > 0 && (
        <div className="flex flex-wrap gap-x-3 gap-y-1">
          {further.map((citation) => (
            <a
              key={citation.url}
              href={citation.url}
              className="inline-flex items-center gap-1 text-xs text-muted-foreground hover:underline"
              onClick={(e) => open_link(e, citation.url)}
            >
              <img
                src={favicon_url(citation.url)}
                alt=""
                loading="lazy"
                className="size-3.5"
                onError={(e) => void (e.currentTarget.dataset.failed = "")}
              />
              {citation.title ?? cited_host(citation.url)}
            </a>
          ))}
        </div>
      )}
    </li>
  );
}
