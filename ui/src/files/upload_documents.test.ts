import { beforeEach, describe, expect, it } from "vitest";
import { flush, install_fake_native, type FakeNative } from "../test/fake_native";
import { pick_and_upload_documents, upload_failure_lines, type UploadOutcome } from "./upload_documents";
import { running_uploads } from "./upload_tracker";

let fake: FakeNative;
beforeEach(() => {
  fake = install_fake_native();
});

const PICK = "plugin:dialog|open";
const progress = (path: string, phase: string, index: number, total: number, error: string | null = null) => ({
  path,
  name: path.split("/").pop(),
  phase,
  index,
  total,
  error,
  document: null,
});

/** Starts an upload whose picker answers `picked`, and waits until its upload is sent. */
async function start(projectUuid: string, picked: unknown): Promise<{ outcome: Promise<UploadOutcome> }> {
  const outcome = pick_and_upload_documents(projectUuid);
  await flush();
  fake.answer(PICK, picked);
  await flush();
  return { outcome };
}

const lines = () => running_uploads().map((u) => [u.projectUuid, u.progress?.path ?? null, u.progress?.phase ?? null]);

describe("pick_and_upload_documents", () => {
  it("opens the picker for several files of the offered kinds", async () => {
    const { outcome } = await start("p1", null);
    expect(fake.calls[0].args).toEqual({
      options: {
        multiple: true,
        filters: [{ name: "PDF, Word, Excel, PowerPoint, TXT, CSV", extensions: ["pdf", "docx", "xls", "xlsx", "pptx", "txt", "csv"] }],
      },
    });
    expect(await outcome).toEqual({ cancelled: true });
  });

  it.each([
    { picked: null, why: "no selection" },
    { picked: [], why: "an empty list" },
  ])("$why cancels without uploading", async ({ picked }) => {
    expect(await (await start("p1", picked)).outcome).toEqual({ cancelled: true });
    expect(fake.names()).toEqual([PICK]);
    expect(running_uploads()).toEqual([]);
  });

  it("uploads a single picked path as a list of one and counts the reply", async () => {
    const { outcome } = await start("p1", "/tmp/a.pdf");
    expect(fake.calls.at(-1)).toEqual({ name: "documents_upload", args: { projectUuid: "p1", paths: ["/tmp/a.pdf"] } });
    fake.answer("documents_upload", { uploaded: [{ cuid: "d1" }, null], failures: [{ name: "b.txt", error: "Could not read b.txt: gone" }] });
    expect(await outcome).toEqual({ cancelled: false, uploaded: 2, failures: [{ name: "b.txt", error: "Could not read b.txt: gone" }] });
  });

  it("counts a reply without its lists as empty", async () => {
    const { outcome } = await start("p1", ["/tmp/a.pdf"]);
    fake.answer("documents_upload", {});
    expect(await outcome).toEqual({ cancelled: false, uploaded: 0, failures: [] });
  });

  it("passes a rejected upload to the caller and forgets the call", async () => {
    const { outcome } = await start("p1", ["/tmp/a.pdf"]);
    fake.fail("documents_upload", "invalid args");
    await expect(outcome).rejects.toBe("invalid args");
    expect(running_uploads()).toEqual([]);
  });

  it("listens to progress before the upload is sent, and stops once no upload runs", async () => {
    fake.hold_listens = true;
    const { outcome } = await start("p1", ["/tmp/a.pdf"]);
    expect(fake.names()).toEqual([PICK]);
    fake.confirm_listens();
    await flush();
    expect(fake.names()).toEqual([PICK, "documents_upload"]);
    expect(fake.subscriptions.map((s) => s.event)).toEqual(["document:upload-progress"]);
    fake.answer("documents_upload", { uploaded: [], failures: [] });
    await outcome;
    await flush();
    expect(fake.subscriptions).toEqual([]);
  });
});

describe("the upload tracker", () => {
  it("keeps two interleaved uploads apart by path, index and total", async () => {
    const { outcome: first } = await start("p1", ["/tmp/a.pdf", "/tmp/b.pdf"]);
    const { outcome: second } = await start("p2", ["/tmp/b.pdf"]);
    fake.emit("document:upload-progress", progress("/tmp/a.pdf", "reading", 0, 2));
    fake.emit("document:upload-progress", progress("/tmp/b.pdf", "uploading", 0, 1));
    expect(lines()).toEqual([
      ["p1", "/tmp/a.pdf", "reading"],
      ["p2", "/tmp/b.pdf", "uploading"],
    ]);
    // The second upload's last file ends its line; the first goes on.
    fake.emit("document:upload-progress", progress("/tmp/b.pdf", "done", 0, 1));
    fake.emit("document:upload-progress", progress("/tmp/b.pdf", "finalizing", 1, 2));
    expect(lines()).toEqual([["p1", "/tmp/b.pdf", "finalizing"]]);
    fake.answer("documents_upload", { uploaded: [{}, {}], failures: [] });
    fake.answer("documents_upload", { uploaded: [{}], failures: [] });
    await Promise.all([first, second]);
    expect(running_uploads()).toEqual([]);
  });

  it("gives an event that fits two uploads to the older one", async () => {
    const { outcome: first } = await start("p1", ["/tmp/a.pdf"]);
    const { outcome: second } = await start("p2", ["/tmp/a.pdf"]);
    fake.emit("document:upload-progress", progress("/tmp/a.pdf", "uploading", 0, 1));
    expect(lines()).toEqual([
      ["p1", "/tmp/a.pdf", "uploading"],
      ["p2", null, null],
    ]);
    fake.answer("documents_upload", {});
    fake.answer("documents_upload", {});
    await Promise.all([first, second]);
  });

  it("ends an upload's line when its last file fails, before the call returns", async () => {
    const { outcome } = await start("p1", ["/tmp/a.pdf", "/tmp/gone.txt"]);
    fake.emit("document:upload-progress", progress("/tmp/a.pdf", "done", 0, 2));
    fake.emit("document:upload-progress", progress("/tmp/gone.txt", "error", 1, 2, "Could not read gone.txt: No such file"));
    expect(running_uploads()).toEqual([]);
    fake.answer("documents_upload", { uploaded: [{}], failures: [{ name: "gone.txt", error: "Could not read gone.txt: No such file" }] });
    const result = await outcome;
    expect(result.cancelled === false && upload_failure_lines(result.failures)).toBe("gone.txt: Could not read gone.txt: No such file");
  });
});

it("lists each failed file on its own line", () => {
  expect(
    upload_failure_lines([
      { name: "a.pdf", error: "S3 rejected the upload (403 Forbidden)" },
      { name: "b.txt", error: "not signed in" },
    ]),
  ).toBe("a.pdf: S3 rejected the upload (403 Forbidden)\nb.txt: not signed in");
});
