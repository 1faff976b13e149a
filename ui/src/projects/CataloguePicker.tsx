import { useEffect, useRef, useState } from "react";
import { catalogue_list } from "../native/command_bindings";
import type { CatalogueProduct } from "../native/records";
import { error_text } from "../native/error_text";
import { Button } from "../kit/Button";
import { Spinner } from "../kit/Spinner";
import { Checkbox } from "../kit/Checkbox";
import { Dialog, DialogContent, DialogDescription, DialogFooter, DialogHeader, DialogTitle } from "../kit/Dialog";
import { Input } from "../kit/fields";

export interface CataloguePickerProps {
  open: boolean;
  onOpenChange: (open: boolean) => void;
  /** The skus already planned for the project. */
  planned: ReadonlySet<string>;
  /** The chosen products, in the catalogue's own order. */
  onAdd: (chosen: CatalogueProduct[]) => void;
}

/** The products worth listing: public or already planned, matching the search, by name in the user's order. */
export function listed_products(catalogue: readonly CatalogueProduct[], planned: ReadonlySet<string>, search: string) {
  const needle = search.trim().toLowerCase();
  return catalogue
    .filter((p) => p.isPublic === true || planned.has(p.sku))
    .filter((p) => (p.name ?? "").toLowerCase().includes(needle) || (p.description ?? "").toLowerCase().includes(needle))
    .sort((a, b) => (a.name ?? "").localeCompare(b.name ?? ""));
}

export function CataloguePicker({ open, onOpenChange, planned, onAdd }: CataloguePickerProps) {
  const [catalogue, set_catalogue] = useState<CatalogueProduct[] | null>(null);
  const [failure, set_failure] = useState<string | null>(null);
  const [chosen, set_chosen] = useState<ReadonlySet<string>>(new Set());
  const [search, set_search] = useState("");
  const known = useRef<CatalogueProduct[] | null>(null);
  const latest = useRef(0);
  const alive = useRef(true);
  useEffect(() => {
    alive.current = true;
    return () => {
      alive.current = false;
    };
  }, []);

  useEffect(() => {
    if (!open) return;
    set_chosen(new Set());
    set_search("");
    if (known.current) return;
    set_failure(null);
    const request = ++latest.current;
    catalogue_list().then(
      (reply) => {
        if (!alive.current) return;
        // A loaded list is kept whichever request brought it.
        known.current ??= ((reply as { products?: CatalogueProduct[] } | null)?.products ?? []);
        set_catalogue(known.current);
        set_failure(null);
      },
      (error) => {
        if (alive.current && request === latest.current && !known.current) set_failure(error_text(error));
      },
    );
  }, [open]);

  const toggle = (sku: string, on: boolean) =>
    set_chosen((prev) => {
      const next = new Set(prev);
      if (on) next.add(sku);
      else next.delete(sku);
      return next;
    });

  const add = () => {
    onAdd((catalogue ?? []).filter((p) => chosen.has(p.sku)));
    onOpenChange(false);
  };

  const rows = catalogue ? listed_products(catalogue, planned, search) : [];
  return (
    <Dialog open={open} onOpenChange={onOpenChange}>
      <DialogContent>
        <DialogHeader>
          <DialogTitle>Add agents</DialogTitle>
          <DialogDescription>Anything you pick here joins the ones already suggested.</DialogDescription>
        </DialogHeader>
        <Input placeholder="Search agents…" aria-label="Search agents" value={search} onChange={(e) => set_search(e.target.value)} />
        <div className="max-h-80 overflow-y-auto">
          {catalogue ? (
            rows.length === 0 ? (
              <p className="py-6 text-center text-sm text-muted-foreground">Nothing matches that.</p>
            ) : (
              <ul className="flex flex-col gap-1">
                {rows.map((p) => {
                  const already = planned.has(p.sku);
                  const blocked = !already && p.orderable !== true;
                  const id = `catalogue-${p.sku}`;
                  return (
                    <li key={p.sku}>
                      <label
                        htmlFor={id}
                        title={already ? "Already on this project" : blocked ? (p.blockedReason ?? undefined) : undefined}
                        className="flex cursor-pointer items-start gap-3 rounded-md px-2 py-2 hover:bg-accent has-[:disabled]:cursor-default has-[:disabled]:opacity-70"
                      >
                        <Checkbox
                          id={id}
                          className="mt-0.5"
                          checked={already || chosen.has(p.sku)}
                          disabled={already || blocked}
                          onCheckedChange={(checked) => toggle(p.sku, checked === true)}
                        />
                        <span className="flex flex-col gap-0.5">
                          <span className="text-sm font-medium">
                            {p.name}
                            {already && <span className="ml-2 text-xs font-normal text-muted-foreground">already added</span>}
                            {blocked && <span className="ml-2 text-xs font-normal text-muted-foreground">coming soon</span>}
                          </span>
                          {p.description ? <span className="text-sm text-muted-foreground">{p.description}</span> : null}
                        </span>
                      </label>
                    </li>
                  );
                })}
              </ul>
            )
          ) : failure !== null ? (
            <p role="alert" className="py-6 text-sm text-destructive">
              {failure}
            </p>
          ) : (
            <p className="flex items-center justify-center gap-2 py-6 text-sm text-muted-foreground">
              <Spinner />
              Loading…
            </p>
          )}
        </div>
        <DialogFooter>
          <Button variant="outline" onClick={() => onOpenChange(false)}>
            Cancel
          </Button>
          <Button disabled={chosen.size === 0} onClick={add}>
            {chosen.size === 0 ? "Add" : "Add " + chosen.size}
          </Button>
        </DialogFooter>
      </DialogContent>
    </Dialog>
  );
}
