// Makes the web view's local storage refuse writes (or removals) of chosen
// keys, as a full quota or a locked profile would. Undone after each test by
// the suite's restoreMocks.
import { vi } from "vitest";

export function fail_storage(operation: "setItem" | "removeItem", refuses: (key: string) => boolean): void {
  const original = Storage.prototype[operation];
  vi.spyOn(Storage.prototype, operation).mockImplementation(function (this: Storage, key: string, ...rest: string[]) {
    if (refuses(key)) throw new DOMException("The quota has been exceeded.", "QuotaExceededError");
    return (original as (key: string, ...rest: string[]) => void).call(this, key, ...rest);
  });
}
