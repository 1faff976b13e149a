// "Add a company" inside the comparable review: the user names a company and
// its website, the service checks it, and an accepted company joins the set.
import { useState } from "react";
import { error_text } from "../native/error_text";
import { Badge } from "../kit/Badge";
import { Button } from "../kit/Button";
import { Input } from "../kit/fields";
import { Spinner } from "../kit/Spinner";
import { use_is_current } from "../kit/use_is_current";
import { validate_fan_out_candidate } from "../native/command_bindings";
import type { CandidateCheck } from "../native/records";

export interface AddCompanySectionProps {
  projectUuid: string;
  reportUuid: string;
  added: readonly CandidateCheck[];
  onAdd: (company: CandidateCheck) => void;
  /** Drops every added company with this domain. */
  onRemove: (domain: string) => void;
}

export function AddCompanySection({ projectUuid, reportUuid, added, onAdd, onRemove }: AddCompanySectionProps) {
  const [name, set_name] = useState("");
  const [website, set_website] = useState("");
  const [checking, set_checking] = useState(false);
  const [error, set_error] = useState<string | null>(null);
  const can_verify = name.trim() !== "" && website.trim() !== "" && !checking;
  // Each showing of the section starts empty: a check answered after it went away lands nowhere.
  const is_current = use_is_current(reportUuid);

  async function verify() {
    if (!can_verify) return;
    set_checking(true);
    set_error(null);
    try {
      const reply = ((await validate_fan_out_candidate(projectUuid, reportUuid, name.trim(), website.trim())) ??
        {}) as CandidateCheck;
      if (!is_current(reportUuid)) return;
      if (reply.ok !== true) {
        set_error(reply.reason ?? null);
      } else if (added.some((company) => company.domain === reply.domain)) {
        set_error(`${reply.name} is already on the list.`);
      } else {
        onAdd(reply);
        set_name("");
        set_website("");
      }
    } catch (failure) {
      set_error(error_text(failure));
    } finally {
      set_checking(false);
    }
  }

  return (
    <section className="grid gap-2 rounded-md border p-3">
      <h3 className="text-sm font-medium">
        Add a company{added.length > 0 ? ` · ${added.length}` : ""}
      </h3>
      <p className="text-xs text-muted-foreground">
        Something the list missed. Both fields are required — the website is what gets checked, and it is where the
        research starts.
      </p>
      {added.map((company) => (
        <div key={company.domain ?? ""} className="flex items-start gap-2 text-sm">
          <div className="min-w-0 flex-1">
            <div className="flex items-center gap-2">
              <span className="font-medium">{company.name}</span>
              <Badge variant="secondary">Verified</Badge>
              <span className="text-xs text-muted-foreground">{company.domain}</span>
            </div>
            {company.whatTheyDo && <p className="text-xs text-muted-foreground">{company.whatTheyDo}</p>}
          </div>
          <Button
            variant="ghost"
            size="xs"
            aria-label={`Remove ${company.name}`}
            onClick={() => onRemove(company.domain ?? "")}
          >
            Remove
          </Button>
        </div>
      ))}
      <div className="flex flex-wrap gap-2">
        <Input
          aria-label="Company name"
          placeholder="Company name"
          className="min-w-40 flex-1"
          value={name}
          onChange={(event) => {
            set_name(event.target.value);
            set_error(null);
          }}
        />
        <Input
          aria-label="Website"
          placeholder="e.g. acmepumps.com"
          className="min-w-40 flex-1"
          value={website}
          onChange={(event) => {
            set_website(event.target.value);
            set_error(null);
          }}
          onKeyDown={(event) => {
            if (event.key === "Enter") {
              event.preventDefault();
              void verify();
            }
          }}
        />
        <Button variant="outline" disabled={!can_verify} onClick={() => void verify()}>
          {checking ? (
            <>
              <Spinner />
              Checking…
            </>
          ) : (
            "Verify"
          )}
        </Button>
      </div>
      {error !== null && <p className="text-sm text-destructive">{error}</p>}
    </section>
  );
}
