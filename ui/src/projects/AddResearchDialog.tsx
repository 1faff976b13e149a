// "Add research": the service's catalogue in two groups, filtered by the
// user, from which one orderable product is chosen. The catalogue is read on
// the first opening and kept; a failed read is tried again on the next one.
import { useEffect, useRef, useState } from "react";
import { error_text } from "../native/error_text";
import { Button } from "../kit/Button";
import { Dialog, DialogContent, DialogDescription, DialogFooter, DialogHeader, DialogTitle } from "../kit/Dialog";
import { Input } from "../kit/fields";
import { own_entry } from "../kit/own_entry";
import { ArrowRightIcon, SearchIcon } from "../kit/icons";
import { Tabs, TabsContent, TabsList, TabsTrigger } from "../kit/Tabs";
import { catalogue_list } from "../native/command_bindings";
import type { CatalogueProduct } from "../native/records";
import { CATALOGUE_GROUPS, matches_filter, type CatalogueGroup } from "./catalogue";
import { ProductCard } from "./ProductCard";

export interface AddResearchDialogProps {
  open: boolean;
  onOpenChange: (open: boolean) => void;
  /** How each product (by sku) already stands on this project. */
  onProject?: Record<string, string>;
  subjectKind?: string | null;
  onRun: (product: CatalogueProduct) => void;
}

export function AddResearchDialog({ open, onOpenChange, onProject, subjectKind, onRun }: AddResearchDialogProps) {
  const [products, set_products] = useState<CatalogueProduct[] | null>(null);
  const [error, set_error] = useState<string | null>(null);
  const [filter, set_filter] = useState("");
  const [selected, set_selected] = useState<CatalogueProduct | null>(null);
  const [tab, set_tab] = useState(CATALOGUE_GROUPS[0].type);
  const filter_input = useRef<HTMLInputElement>(null);

  useEffect(() => {
    if (!open || products !== null) return;
    let live = true;
    set_error(null);
    catalogue_list().then(
      (reply) => live && set_products(((reply as { products?: CatalogueProduct[] } | null)?.products ?? []) as CatalogueProduct[]),
      (failure) => live && set_error(error_text(failure)),
    );
    return () => {
      live = false;
    };
  }, [open, products]);

  return (
    <Dialog open={open} onOpenChange={onOpenChange}>
      <DialogContent
        className="flex max-h-[90vh] flex-col sm:max-w-3xl"
        onOpenAutoFocus={(event) => {
          if (!filter_input.current) return;
          event.preventDefault();
          filter_input.current.focus();
        }}
      >
        <DialogHeader>
          <DialogTitle>Add research</DialogTitle>
          <DialogDescription>
            What Vaxel can find out, and what each answer costs. Every report is researched from primary sources and
            cited back to them.
          </DialogDescription>
        </DialogHeader>
        {error !== null ? (
          <p className="text-sm text-destructive">Couldn’t load the catalogue: {error}</p>
        ) : products === null ? (
          <p className="text-sm text-muted-foreground">Loading the catalogue…</p>
        ) : (
          <Tabs value={tab} onValueChange={set_tab} className="min-h-0">
            <div className="flex flex-wrap items-center gap-2">
              <TabsList>
                {CATALOGUE_GROUPS.map((group) => (
                  <TabsTrigger key={group.type} value={group.type}>
                    {group.label} {products.filter((product) => product.type === group.type).length}
                  </TabsTrigger>
                ))}
              </TabsList>
              <div className="relative ml-auto min-w-48 flex-1 sm:max-w-64">
                <SearchIcon className="pointer-events-none absolute top-1/2 left-2.5 size-4 -translate-y-1/2 text-muted-foreground" />
                <Input
                  ref={filter_input}
                  autoFocus
                  aria-label="Filter products"
                  placeholder="Filter products…"
                  className="pl-8"
                  value={filter}
                  onChange={(event) => set_filter(event.target.value)}
                />
              </div>
            </div>
            {CATALOGUE_GROUPS.map((group) => (
              <TabsContent key={group.type} value={group.type} className="min-h-0 overflow-y-auto">
                <GroupProducts
                  group={group}
                  products={products}
                  filter={filter}
                  selected={selected}
                  onSelect={set_selected}
                  onProject={onProject}
                  subjectKind={subjectKind}
                />
              </TabsContent>
            ))}
          </Tabs>
        )}
        <DialogFooter className="items-center sm:justify-between">
          <p className="text-sm text-muted-foreground">{selected ? selected.name : "Choose a report to run."}</p>
          <Button disabled={selected === null} onClick={() => selected && onRun(selected)}>
            Continue
            <ArrowRightIcon />
          </Button>
        </DialogFooter>
      </DialogContent>
    </Dialog>
  );
}

interface GroupProductsProps {
  group: CatalogueGroup;
  products: CatalogueProduct[];
  filter: string;
  selected: CatalogueProduct | null;
  onSelect: (product: CatalogueProduct) => void;
  onProject?: Record<string, string>;
  subjectKind?: string | null;
}

function GroupProducts({ group, products, filter, selected, onSelect, onProject, subjectKind }: GroupProductsProps) {
  const of_type = products.filter((product) => product.type === group.type);
  const shown = of_type.filter((product) => matches_filter(product, filter));
  return (
    <div className="grid gap-3">
      <p className="text-sm text-muted-foreground">{group.note}</p>
      {of_type.length === 0 ? (
        <p className="text-sm">{group.empty}</p>
      ) : shown.length === 0 ? (
        <p className="text-sm">Nothing here matches “{filter.trim()}”.</p>
      ) : (
        <div className="grid gap-3 md:grid-cols-2">
          {shown.map((product) => (
            <ProductCard
              key={product.cuid}
              product={product}
              selected={selected?.cuid === product.cuid}
              onSelect={onSelect}
              projectStatus={onProject ? own_entry(onProject, product.sku) : null}
              subjectKind={subjectKind}
            />
          ))}
        </div>
      )}
    </div>
  );
}
