import { describe, expect, it } from "vitest";
import { citation_host, is_database_citation } from "./citation_rules";

describe("database citations", () => {
  it.each([
    { label: "COMPANY DATABASE", datafeed: undefined, database: true },
    { label: "Company database", datafeed: null, database: true },
    { label: "national BUSINESS register", datafeed: "National business register", database: true },
    { label: "National business register", datafeed: "", database: false },
    { label: "Annual report", datafeed: "National business register", database: false },
    { label: "Company databases", datafeed: undefined, database: false },
  ])("$label with datafeed $datafeed → $database", ({ label, datafeed, database }) => {
    expect(is_database_citation(label, datafeed)).toBe(database);
  });
});

describe("the host line", () => {
  it.each([
    ["https://www.example.test/a", "example.test"],
    ["https://www.www.example.test/", "www.example.test"],
    ["http://EXAMPLE.test:8080/x", "example.test"],
    ["https://wwwexample.test", "wwwexample.test"],
    ["/pages/relative", "/pages/relative"],
    ["not a url", "not a url"],
    ["", ""],
  ])("%s → %s", (url, host) => {
    expect(citation_host(url)).toBe(host);
  });
});
