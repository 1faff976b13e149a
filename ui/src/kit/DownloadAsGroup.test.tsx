import { describe, expect, it, vi } from "vitest";
import { render, screen } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { DownloadAsGroup } from "./DownloadAsGroup";

function in_a_row(props: Partial<Parameters<typeof DownloadAsGroup>[0]> = {}) {
  const open_row = vi.fn();
  const on_copy = vi.fn();
  const on_download = vi.fn();
  render(
    <div role="button" tabIndex={0} onClick={open_row} onKeyDown={open_row}>
      <DownloadAsGroup copying={false} downloading={false} onCopy={on_copy} onDownload={on_download} {...props} />
    </div>,
  );
  return { open_row, on_copy, on_download };
}

describe("DownloadAsGroup", () => {
  it.each([
    ["Download Word", "docx"],
    ["Download PDF", "pdf"],
    ["Download MD", "md"],
  ])("%s asks for %s without opening the row", async (label, format) => {
    const user = userEvent.setup();
    const { open_row, on_download } = in_a_row();
    await user.click(screen.getByRole("button", { name: "Download as…" }));
    await user.click(await screen.findByRole("menuitem", { name: label }));
    expect(on_download).toHaveBeenCalledExactlyOnceWith(format);
    expect(open_row).not.toHaveBeenCalled();
  });

  it("copies without opening the row, by click or key", async () => {
    const user = userEvent.setup();
    const { open_row, on_copy } = in_a_row();
    await user.click(screen.getByRole("button", { name: "Copy raw markdown" }));
    screen.getByRole("button", { name: "Copy raw markdown" }).focus();
    await user.keyboard("{Enter}");
    expect(on_copy).toHaveBeenCalledTimes(2);
    expect(open_row).not.toHaveBeenCalled();
  });

  it.each([{ copying: true }, { downloading: true }])("%j disables both controls", (busy) => {
    in_a_row(busy);
    expect((screen.getByRole("button", { name: "Copy raw markdown" }) as HTMLButtonElement).disabled).toBe(true);
    expect((screen.getByRole("button", { name: "Download as…" }) as HTMLButtonElement).disabled).toBe(true);
  });

  it("spins the control whose work is in flight", () => {
    in_a_row({ downloading: true });
    const spinning = document.querySelectorAll('[data-slot="spinner"]');
    expect(spinning).toHaveLength(1);
    expect(screen.getByRole("button", { name: "Download as…" }).contains(spinning[0])).toBe(true);
  });
});
