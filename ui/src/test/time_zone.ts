import { afterEach, beforeEach } from "vitest";

/** Runs each test of the enclosing block in the given time zone. */
export function pin_time_zone(zone: string): void {
  let before: string | undefined;
  beforeEach(() => {
    before = process.env.TZ;
    process.env.TZ = zone;
  });
  afterEach(() => {
    if (before === undefined) delete process.env.TZ;
    else process.env.TZ = before;
  });
}
