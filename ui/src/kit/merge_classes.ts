import { clsx, type ClassValue } from "clsx";
import { createTailwindMerge } from "tailwind-merge";
import { CLASS_GROUPS_CONFIG } from "./class_groups";

const merge = createTailwindMerge(() => CLASS_GROUPS_CONFIG);

/** Joins class values and keeps only the later of two utilities that set the same property. */
export function merge_classes(...values: ClassValue[]): string {
  return merge(clsx(values));
}
