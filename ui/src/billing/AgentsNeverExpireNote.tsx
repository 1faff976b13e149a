import { CheckIcon } from "../kit/icons";

export function AgentsNeverExpireNote() {
  return (
    <p className="flex items-center gap-2 text-sm text-muted-foreground">
      <CheckIcon className="size-4 text-emerald-600" />
      Agents you buy never expire
    </p>
  );
}
