// One product of the catalogue: name, price, description and badges. The
// name of a product that can be ordered is the card's button (click, Enter or
// Space selects it); the info button stands beside it, and a click anywhere
// else on the card selects it too.
import { Badge } from "../kit/Badge";
import { CheckIcon, LandmarkIcon } from "../kit/icons";
import { merge_classes } from "../kit/merge_classes";
import type { CatalogueProduct } from "../native/records";
import { format_catalogue_price, is_orderable, project_status_label } from "./catalogue";
import { ProductStagesPopover } from "./ProductStagesPopover";

export interface ProductCardProps {
  product: CatalogueProduct;
  selected: boolean;
  onSelect: (product: CatalogueProduct) => void;
  /** How the product stands on the project, when it is on it. */
  projectStatus?: string | null;
  subjectKind?: string | null;
}

export function ProductCard({ product, selected, onSelect, projectStatus, subjectKind }: ProductCardProps) {
  const selectable = is_orderable(product);
  return (
    <div
      data-slot="product-card"
      onClick={selectable ? () => onSelect(product) : undefined}
      className={merge_classes(
        "grid gap-2 rounded-lg border p-3 text-left",
        selectable ? "cursor-pointer hover:bg-accent/40" : "opacity-60",
        selected && "border-primary ring-2 ring-primary",
      )}
    >
      <div className="flex items-start gap-2">
        <div className="flex min-w-0 flex-1 items-center gap-1">
          {selectable ? (
            <button type="button" data-slot="row-title" aria-pressed={selected} className="min-w-0 text-left font-medium outline-none focus-visible:underline">
              {product.name}
            </button>
          ) : (
            <span className="font-medium">{product.name}</span>
          )}
          <ProductStagesPopover product={product} />
        </div>
        <Price cents={product.fromCents} variable={product.variablePrice === true} />
      </div>
      {product.description && <p className="text-sm text-muted-foreground">{product.description}</p>}
      <ProductBadges product={product} projectStatus={projectStatus} subjectKind={subjectKind} />
    </div>
  );
}

function Price({ cents, variable }: { cents: number | null | undefined; variable: boolean }) {
  const priced = cents !== null && cents !== undefined;
  return (
    <div className="text-right leading-tight">
      {priced && variable && <div className="text-[10px] text-muted-foreground uppercase">From</div>}
      <div className="font-medium">{format_catalogue_price(cents)}</div>
    </div>
  );
}

function ProductBadges({ product, projectStatus, subjectKind }: Omit<ProductCardProps, "selected" | "onSelect">) {
  const status_label = product.sku ? project_status_label(projectStatus) : null;
  const needs_company = product.anchorKind === "company" && !!subjectKind && subjectKind !== "company";
  return (
    <div className="flex flex-wrap gap-1">
      {status_label && (
        <Badge variant="secondary" title="Already on this project — open it under Research, or select this card to run it again.">
          <CheckIcon />
          {status_label}
        </Badge>
      )}
      {needs_company && (
        <Badge variant="outline" title="This project isn't attached to a company — you'll need to type one in to run this.">
          Needs a company
        </Badge>
      )}
      {product.isRegistryAnchored === true && (
        <Badge
          variant="outline"
          title="Part of this research is read straight from a public register rather than from search results."
        >
          <LandmarkIcon />
          Registry-anchored
        </Badge>
      )}
      {!is_orderable(product) && (
        <Badge variant="outline" title={product.blockedReason ?? undefined}>
          Coming soon
        </Badge>
      )}
      {product.isPublic === false && (
        <Badge variant="outline" title="Not yet released to customers — visible to you only.">
          Internal
        </Badge>
      )}
    </div>
  );
}
