import type { RecommendedProduct, ReportListItem } from "../native/records";
import { Button } from "../kit/Button";
import { Spinner } from "../kit/Spinner";
import { merge_classes } from "../kit/merge_classes";
import { send_run_requested } from "../kit/page_events";
import { product_state, type ProductState } from "./product_state";

export interface RecommendedProductsListProps {
  products: readonly RecommendedProduct[];
  projectUuid: string;
  reportsBySku: ReadonlyMap<string, ReportListItem>;
  onOpenReport: (report: ReportListItem) => void;
}

function NameAndFocus({ product }: { product: RecommendedProduct }) {
  return (
    <span className="flex min-w-0 flex-1 flex-col text-left">
      <span className="text-sm font-medium">{product.name}</span>
      {product.focus && <span className="line-clamp-2 text-xs text-muted-foreground">{product.focus}</span>}
    </span>
  );
}

function Working({ label }: { label: string }) {
  return (
    <span className="flex shrink-0 items-center gap-1.5 text-xs text-muted-foreground">
      <Spinner className="size-3" />
      {label}
    </span>
  );
}

const BOX = "flex w-full items-center gap-3 rounded-md border px-3 py-2";
const HIGHLIGHTED = "border-primary/40 bg-primary/5";

function ProductRow({
  product,
  projectUuid,
  report,
  onOpenReport,
}: {
  product: RecommendedProduct;
  projectUuid: string;
  report: ReportListItem | undefined;
  onOpenReport: (report: ReportListItem) => void;
}) {
  const state: ProductState = product_state(report);
  switch (state.kind) {
    case "open":
      return (
        <button type="button" className={merge_classes(BOX, "hover:bg-accent")} onClick={() => onOpenReport(report!)}>
          <NameAndFocus product={product} />
          {state.spinner ? (
            <Working label={state.label} />
          ) : (
            <span className={merge_classes("shrink-0 text-xs font-medium", state.failed ? "text-destructive" : "text-primary")}>
              {state.label}
            </span>
          )}
        </button>
      );
    case "in-progress":
      return (
        <div className={merge_classes(BOX, HIGHLIGHTED)}>
          <NameAndFocus product={product} />
          <Working label={state.label} />
        </div>
      );
    case "awaiting-review":
      return (
        <div className={merge_classes(BOX, HIGHLIGHTED)}>
          <NameAndFocus product={product} />
          <span className="shrink-0 text-xs font-medium" title="Review the comparable set in the Research panel to continue.">
            Awaiting your review
          </span>
        </div>
      );
    case "configure":
      return (
        <div className={BOX}>
          <NameAndFocus product={product} />
          <Button
            size="xs"
            variant="outline"
            onClick={() =>
              send_run_requested({ projectUuid, sku: product.sku, name: product.name, focus: product.focus ?? null })
            }
          >
            Configure Agent
          </Button>
        </div>
      );
  }
}

/** The research products an answer recommends, each with where it stands. */
export function RecommendedProductsList({ products, projectUuid, reportsBySku, onOpenReport }: RecommendedProductsListProps) {
  if (products.length === 0) return null;
  return (
    <div data-slot="recommended-products" className="flex flex-col gap-1.5">
      {products.map((product, i) => (
        <ProductRow
          key={`${product.sku}:${i}`}
          product={product}
          projectUuid={projectUuid}
          report={reportsBySku.get(product.sku)}
          onOpenReport={onOpenReport}
        />
      ))}
    </div>
  );
}
