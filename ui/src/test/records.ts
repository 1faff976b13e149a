// Service records for tests, whole and ordinary unless a test says otherwise.
import type { CatalogueProduct, ReportListItem } from "../native/records";

/** A finished, indexed report of the project. */
export const report_item = (cuid: string, extra: Partial<ReportListItem> = {}): ReportListItem => ({
  cuid,
  uuid: `u-${cuid}`,
  sku: "company-deep-dive",
  name: `Report ${cuid}`,
  focus: null,
  status: "complete",
  summaryStatus: "complete",
  indexState: "indexed",
  indexError: null,
  providerStatus: "complete",
  hasComparables: false,
  failureReason: null,
  ...extra,
});

/** An orderable research product of the catalogue, named by its cuid. */
export const catalogue_product = (cuid: string, extra: Partial<CatalogueProduct> = {}): CatalogueProduct => ({
  cuid,
  sku: cuid,
  name: cuid,
  description: "",
  type: "research",
  fromCents: 4900,
  variablePrice: false,
  orderable: true,
  blockedReason: null,
  isPublic: true,
  isRegistryAnchored: false,
  anchorKind: "company",
  stages: [],
  entryFields: [],
  ...extra,
});
