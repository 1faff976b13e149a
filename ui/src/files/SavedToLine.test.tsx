import { describe, expect, it } from "vitest";
import { render, screen } from "@testing-library/react";
import { SavedToLine, saved_path_tail } from "./SavedToLine";

describe("saved_path_tail", () => {
  it.each([
    { path: "C:\\Users\\me\\Documents\\report.pdf", tail: "Documents/report.pdf" },
    { path: "/home/me/Downloads/report.pdf", tail: "Downloads/report.pdf" },
    { path: "/tmp\\mixed/file.txt", tail: "mixed/file.txt" },
    { path: "report.pdf", tail: "report.pdf" },
    { path: "/report.pdf", tail: "report.pdf" },
  ])("$path", ({ path, tail }) => {
    expect(saved_path_tail(path)).toBe(tail);
  });
});

it("shows the tail and keeps the whole path as its hover title", () => {
  render(<SavedToLine path="C:\Users\me\Documents\report.pdf" />);
  const line = screen.getByText("Saved to Documents/report.pdf");
  expect(line.getAttribute("title")).toBe("C:\\Users\\me\\Documents\\report.pdf");
});
