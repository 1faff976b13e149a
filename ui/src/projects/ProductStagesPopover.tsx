// A product's info button: how it runs, stage by stage, and what the user supplies.
import { Button } from "../kit/Button";
import { InfoIcon } from "../kit/icons";
import { Popover, PopoverContent, PopoverTrigger } from "../kit/Popover";
import type { CatalogueProduct } from "../native/records";
import { product_stages, stage_display_name } from "./catalogue";
import { keep_inside } from "../kit/keep_inside";

export function ProductStagesPopover({ product }: { product: CatalogueProduct }) {
  const stages = product_stages(product);
  const supplied = (product.entryFields ?? []).filter((field) => field.required === true);
  return (
    <span onClick={keep_inside} onKeyDown={keep_inside} className="inline-flex">
      <Popover>
        <PopoverTrigger asChild>
          <Button variant="ghost" size="icon-xs" aria-label={`How ${product.name} works`}>
            <InfoIcon />
          </Button>
        </PopoverTrigger>
        <PopoverContent align="start" className="grid gap-3 text-sm">
          {stages.length > 0 && (
            <section className="grid gap-1">
              <h4 className="font-medium">
                How it runs · {stages.length} {stages.length === 1 ? "stage" : "stages"}
              </h4>
              <ol className="grid list-decimal gap-0.5 pl-5">
                {stages.map((stage, index) => (
                  <li key={index}>{stage_display_name(stage.name ?? "", product.name)}</li>
                ))}
              </ol>
            </section>
          )}
          {supplied.length > 0 && (
            <section className="grid gap-1">
              <h4 className="font-medium">You supply</h4>
              <ul className="grid gap-0.5">
                {supplied.map((field) => (
                  <li key={field.name}>{field.description || field.name}</li>
                ))}
              </ul>
            </section>
          )}
        </PopoverContent>
      </Popover>
    </span>
  );
}
