import { clsx, type ClassValue } from "clsx";
import { twMerge } from "tailwind-merge";

/** Joins class values and keeps only the later of two utilities that set the same property. */
export function merge_classes(...values: ClassValue[]): string {
  return twMerge(clsx(values));
}
