// Offers new versions of the program: asks the updater when mounted and every
// day at 06:00 local time, raises one system notification per version, and
// shows a card from which the user downloads, installs and restarts.
import { useCallback, useEffect, useRef, useState } from "react";
import LoaderCircleIcon from "lucide-react/icons/loader-circle";
import SparklesIcon from "lucide-react/icons/sparkles";
import { Button } from "../kit/Button";
import { XIcon } from "../kit/icons";
import {
  check_update,
  is_permission_granted,
  request_permission,
  restart,
  send_notification,
  type DownloadEvent,
  type Update,
} from "../native/plugins";
import { next_check_delay } from "./update_banner_schedule";

export type UpdateState = "idle" | "checking" | "available" | "downloading" | "installing" | "error";

interface Progress {
  downloaded: number;
  total: number | null;
}

function failure_text(error: unknown): string {
  if (typeof error === "string") return error;
  if (error instanceof Error) return error.message;
  return String(error);
}

async function notify_update(version: string): Promise<void> {
  try {
    let granted = await is_permission_granted();
    if (!granted) granted = (await request_permission()) === "granted";
    if (!granted) return;
    await send_notification({ title: "Vaxel update available", body: `Version ${version} is ready to install.` });
  } catch (error) {
    console.error("[updater] notification failed:", error);
  }
}

export function UpdateBanner() {
  const [state, setState] = useState<UpdateState>("idle");
  const [update, setUpdate] = useState<Update | null>(null);
  const [progress, setProgress] = useState<Progress | null>(null);
  const [error, setError] = useState<string | null>(null);
  const [dismissed, setDismissed] = useState(false);
  // Outside the rendered state: updated the moment an offer arrives.
  const last_notified = useRef<string | null>(null);
  const offer = useRef<Update | null>(null);
  // Set while a download and installation runs: a second one never starts,
  // and an offer found meanwhile does not take the card away from its progress.
  const installing = useRef(false);

  const check_for_update = useCallback(async () => {
    setState((s) => (s === "idle" ? "checking" : s));
    try {
      const found = await check_update();
      if (found) {
        offer.current = found;
        setUpdate(found);
        if (!installing.current) {
          setDismissed(false);
          setState("available");
        }
        if (found.version !== last_notified.current) {
          last_notified.current = found.version;
          void notify_update(found.version);
        }
      } else {
        setState((s) => (s === "checking" ? "idle" : s));
      }
    } catch (failure) {
      console.error("[updater] check failed:", failure);
      setState((s) => (s === "checking" ? "idle" : s));
    }
  }, []);

  useEffect(() => {
    let timer: ReturnType<typeof setTimeout> | undefined;
    const arm = () => {
      timer = setTimeout(() => {
        void check_for_update();
        arm();
      }, next_check_delay());
    };
    void check_for_update();
    arm();
    return () => clearTimeout(timer);
  }, [check_for_update]);

  const update_and_restart = async () => {
    const target = offer.current;
    if (!target || installing.current) return;
    installing.current = true;
    setState("downloading");
    setError(null);
    // A retry starts from nothing: the last attempt's percentage is not this one's.
    setProgress(null);
    let downloaded = 0;
    let total: number | null = null;
    try {
      await target.download_and_install((event: DownloadEvent) => {
        switch (event.event) {
          case "Started":
            total = event.data.contentLength ?? null;
            downloaded = 0;
            setProgress({ downloaded: 0, total });
            break;
          case "Progress":
            downloaded += event.data.chunkLength;
            setProgress({ downloaded, total });
            break;
          case "Finished":
            setState("installing");
            break;
        }
      });
      await restart();
    } catch (failure) {
      setError(failure_text(failure));
      setState("error");
    } finally {
      installing.current = false;
    }
  };

  if (dismissed || state === "idle" || state === "checking") return null;

  const dismiss_button = (
    <Button variant="ghost" size="icon-xs" aria-label="Dismiss" onClick={() => setDismissed(true)}>
      <XIcon />
    </Button>
  );

  return (
    <div
      data-slot="update-banner"
      role="status"
      className="fixed right-4 bottom-4 z-50 w-80 rounded-md border bg-popover p-4 text-popover-foreground shadow-md"
    >
      {state === "available" && update && (
        <div className="flex flex-col gap-3">
          <div className="flex items-start justify-between gap-2">
            <div className="flex flex-col gap-1">
              <p className="text-sm font-medium">Update available</p>
              <p className="text-sm text-muted-foreground">Vaxel {update.version} is ready to install.</p>
            </div>
            {dismiss_button}
          </div>
          <div className="flex justify-end gap-2">
            <Button variant="outline" size="sm" onClick={() => setDismissed(true)}>
              Later
            </Button>
            <Button size="sm" onClick={() => void update_and_restart()}>
              <SparklesIcon />
              Update &amp; Restart
            </Button>
          </div>
        </div>
      )}
      {state === "downloading" && (
        <div className="flex flex-col gap-1">
          <div className="flex items-center gap-2 text-sm">
            <LoaderCircleIcon className="size-4 animate-spin" aria-hidden="true" />
            <span>Downloading update…</span>
          </div>
          {progress !== null && progress.total !== null && progress.total !== 0 && (
            <p className="text-xs text-muted-foreground">{Math.round((progress.downloaded / progress.total) * 100)}%</p>
          )}
        </div>
      )}
      {state === "installing" && (
        <div className="flex items-center gap-2 text-sm">
          <LoaderCircleIcon className="size-4 animate-spin" aria-hidden="true" />
          <span>Installing — restarting…</span>
        </div>
      )}
      {state === "error" && (
        <div className="flex items-start justify-between gap-2">
          <div className="flex min-w-0 flex-col gap-1">
            <p className="text-sm font-medium">Update failed</p>
            <p className="text-sm break-words text-muted-foreground">{error}</p>
          </div>
          {dismiss_button}
        </div>
      )}
    </div>
  );
}
