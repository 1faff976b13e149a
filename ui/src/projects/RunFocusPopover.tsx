// A report's info button: what the run was asked to establish.
import { Button } from "../kit/Button";
import { InfoIcon } from "../kit/icons";
import { Popover, PopoverContent, PopoverTrigger } from "../kit/Popover";
import { keep_inside } from "../kit/keep_inside";

export function RunFocusPopover({ name, focus }: { name: string; focus?: string | null }) {
  const asked = (focus ?? "").trim();
  return (
    <span onClick={keep_inside} onKeyDown={keep_inside} onPointerDown={keep_inside} className="inline-flex">
      <Popover>
        <PopoverTrigger asChild>
          <Button
            variant="ghost"
            size="icon-xs"
            aria-label={`What "${name}" was asked to establish`}
            title="What this run was asked to establish"
          >
            <InfoIcon />
          </Button>
        </PopoverTrigger>
        <PopoverContent align="end" className="grid gap-1 text-sm">
          <p className="font-medium">{name}</p>
          <p className="whitespace-pre-wrap text-muted-foreground">{asked || "No description was captured for this run."}</p>
        </PopoverContent>
      </Popover>
    </span>
  );
}
