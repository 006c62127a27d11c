import { describe, expect, it } from "vitest";

import { signal } from "../signals";
import { settle } from "../testing/async";
import { ReviewPanelModel } from "./panel";
import type { WorkspaceReview } from "./port";
import { ManualTimers, ScriptedPort } from "./testing-port";

const record = (...paths: string[]): WorkspaceReview => ({
  is_git: true,
  branch: "main",
  files: paths.map((path) => ({ path, status: "M", added: 1, removed: 0 })),
  counted: true,
});
const names = (...paths: string[]): WorkspaceReview => ({
  ...record(...paths),
  files: paths.map((path) => ({ path, status: "M", added: 0, removed: 0 })),
  counted: false,
});

/** Unless `listing`, the quick listing fails at once and the review is asked for right away. */
async function openPanel(workspace = "/w", listing = false) {
  const port = new ScriptedPort();
  if (!listing) port.changes = () => Promise.reject(new Error("no listing"));
  const timers = new ManualTimers();
  const ws = signal(workspace);
  let ids = 0;
  const panel = new ReviewPanelModel({ port, timers, workspace: ws, newId: () => "id-" + ++ids });
  await settle();
  return { port, timers, ws, panel };
}

describe("review loading", () => {
  it("skips ticks while a review is in flight and reloads once after a refresh asked meanwhile", async () => {
    const { port, timers, panel } = await openPanel();
    expect(port.of("review")).toHaveLength(1);
    timers.fire();
    timers.fire();
    expect(port.of("review")).toHaveLength(1);
    void panel.loadReview();
    void panel.loadReview();
    port.last("review").answer.resolve(record("a"));
    await settle();
    expect(panel.record.value?.files.map((f) => f.path)).toEqual(["a"]);
    // The refresh asked during the first request runs once, right after it.
    expect(port.of("review")).toHaveLength(2);
    port.last("review").answer.resolve(record("a"));
    await settle();
    timers.fire();
    expect(port.of("review")).toHaveLength(3);
  });

  it("drops answers for a workspace that is no longer current and starts afresh", async () => {
    const { port, ws, panel } = await openPanel();
    panel.toggleRow("a");
    port.last("diff").answer.resolve("@@ -1 +1 @@\n-x\n+y\n");
    await settle();
    ws.value = "/other";
    await settle();
    expect(port.of("review").map((c) => c.args[0])).toEqual(["/w", "/other"]);
    expect([panel.diffs.value.size, panel.expanded.value.size]).toEqual([0, 0]);
    port.of("review")[0].answer.resolve(record("stale"));
    await settle();
    expect(panel.record.value).toBeNull();
    port.of("review")[1].answer.resolve(record("fresh"));
    await settle();
    expect(panel.record.value?.files[0].path).toBe("fresh");
  });

  it("lists the names first and counts after, and never puts the listing over a counted review", async () => {
    const quickFirst = await openPanel("/w", true);
    expect(quickFirst.port.of("review")).toHaveLength(0);
    expect([quickFirst.panel.loading.value, quickFirst.panel.record.value]).toEqual([true, null]);
    quickFirst.port.last("changes").answer.resolve(names("a", "b"));
    await settle();
    expect(quickFirst.panel.record.value).toEqual(names("a", "b"));
    expect(quickFirst.panel.counted.value).toBe(false);
    quickFirst.port.last("review").answer.resolve(record("a", "b"));
    await settle();
    expect(quickFirst.panel.record.value).toEqual(record("a", "b"));
    expect(quickFirst.panel.counted.value).toBe(true);

    // A refresh that answers before the listing does.
    const quickLate = await openPanel("/w", true);
    quickLate.timers.fire();
    quickLate.port.last("review").answer.resolve(record("a"));
    await settle();
    quickLate.port.last("changes").answer.resolve(names("a", "stale"));
    await settle();
    expect(quickLate.panel.record.value).toEqual(record("a"));
    expect([quickLate.port.of("changes").length, quickLate.port.of("review").length]).toEqual([1, 1]);
  });

  it("a failure shows its text; the next attempt clears it", async () => {
    const { port, timers, panel } = await openPanel();
    port.last("review").answer.reject(new Error("fatal: not a git repository"));
    await settle();
    expect(panel.error.value).toBe("fatal: not a git repository");
    timers.fire();
    expect(panel.error.value).toBe("");
  });
});

describe("rows drawn", () => {
  it("start with a screenful, grow a screenful at a time to the step, and by a step on request", async () => {
    const { panel } = await openPanel();
    const seen = [panel.rowsShown.value];
    for (let i = 0; i < 6; i++) {
      panel.fillFirstStep();
      seen.push(panel.rowsShown.value);
    }
    panel.showMoreRows();
    seen.push(panel.rowsShown.value);
    expect(seen).toEqual([40, 80, 120, 160, 200, 200, 200, 400]);
  });
});

describe("diffs", () => {
  it("fetches a text once, and again after an error or an empty answer", async () => {
    const { port, panel } = await openPanel();
    const expandTwice = async () => {
      panel.toggleRow("f");
      panel.toggleRow("f");
      panel.toggleRow("f");
      await settle();
    };
    panel.toggleRow("f");
    port.last("diff").answer.reject(new Error("boom"));
    await settle();
    expect(panel.diffs.value.get("f")).toEqual({ state: "error", error: "boom" });
    await expandTwice();
    expect(port.of("diff")).toHaveLength(2);
    port.last("diff").answer.resolve("");
    await settle();
    await expandTwice();
    expect(port.of("diff")).toHaveLength(3);
    port.last("diff").answer.resolve("@@ -1 +1 @@\n-a\n+b\n");
    await settle();
    await expandTwice();
    expect(port.of("diff")).toHaveLength(3);
    expect(port.of("diff").every((c) => c.args[0] === "/w" && c.args[1] === "f")).toBe(true);
  });
});

describe("undo", () => {
  it("undoes only a file the user confirmed, then reloads without its old diff", async () => {
    const { port, panel } = await openPanel();
    port.last("review").answer.resolve(record("src/a.ts"));
    await settle();
    panel.toggleRow("src/a.ts");
    port.last("diff").answer.resolve("@@ -1 +1 @@\n-a\n+b\n");
    await settle();

    await panel.confirmRevert();
    expect(port.of("revertFile")).toHaveLength(0);
    panel.askRevert("src/a.ts");
    panel.cancelRevert();
    await panel.confirmRevert();
    expect(port.of("revertFile")).toHaveLength(0);

    panel.askRevert("src/a.ts");
    const done = panel.confirmRevert();
    expect(port.last("revertFile").args).toEqual(["/w", "src/a.ts"]);
    port.last("revertFile").answer.resolve(undefined);
    await settle();
    expect([panel.diffs.value.has("src/a.ts"), panel.expanded.value.has("src/a.ts")]).toEqual([false, false]);
    expect(port.of("review")).toHaveLength(2);
    port.last("review").answer.resolve(record());
    await done;
  });

  it("a failed undo shows its text", async () => {
    const { port, panel } = await openPanel();
    panel.askRevert("n.txt");
    const done = panel.confirmRevert();
    port.last("revertFile").answer.reject(new Error("无法移到回收站：no trash"));
    await done;
    expect(panel.error.value).toBe("无法移到回收站：no trash");
  });
});

describe("hunk undo", () => {
  const big = (n: number) =>
    `@@ -1,${n} +1,${n} @@\n` +
    Array.from({ length: n }, (_, i) => `-${i}\n`).join("") +
    Array.from({ length: n }, (_, i) => `+n${i}\n`).join("");

  it("sends a small hunk at once and a large one after confirming, then reads the diff and review again", async () => {
    const { port, panel } = await openPanel();
    port.last("review").answer.resolve(record("f"));
    panel.toggleRow("f");
    port
      .last("diff")
      .answer.resolve("@@ -1 +1 @@\n-a\n+b\n" + big(11).replace("@@ -1,11 +1,11", "@@ -20,11 +20,11"));
    await settle();

    panel.revertHunk("f", 0);
    expect(port.last("revertHunk").args).toEqual(["/w", "f", "@@ -1,1 +1,1 @@\n+a\n-b\n"]);
    port.last("revertHunk").answer.resolve(undefined);
    await settle();
    expect([port.of("diff").length, port.of("review").length]).toEqual([2, 2]);
    port.last("diff").answer.resolve(big(11));
    await settle();

    // 22 changed lines: asks, and nothing is sent until confirmed; a cancel sends nothing.
    panel.revertHunk("f", 0);
    expect([port.of("revertHunk").length, panel.hunkAsk.value]).toEqual([
      1,
      { path: "f", index: 0, changed: 22 },
    ]);
    panel.cancelHunk();
    await panel.confirmHunk();
    expect(port.of("revertHunk")).toHaveLength(1);
    panel.revertHunk("f", 0);
    void panel.confirmHunk();
    expect(port.of("revertHunk")).toHaveLength(2);
  });

  it("a hunk that no longer applies shows the host's text and the diff is read again", async () => {
    const { port, panel } = await openPanel();
    panel.toggleRow("f");
    port.last("diff").answer.resolve("@@ -1 +1 @@\n-a\n+b\n");
    await settle();
    panel.revertHunk("f", 0);
    port.last("revertHunk").answer.reject(new Error("无法还原此块：error: patch failed"));
    await settle();
    expect([panel.error.value, port.of("diff").length]).toEqual(["无法还原此块：error: patch failed", 2]);
  });
});

describe("files tab", () => {
  it("fetches the list each time the tab is shown and shows a failure on that tab", async () => {
    const { port, panel } = await openPanel();
    panel.showTab("files");
    port.last("files").answer.reject(new Error("工作区不存在"));
    await settle();
    expect([panel.fileList.value, panel.filesError.value, panel.error.value]).toEqual([
      [],
      "工作区不存在",
      "",
    ]);

    panel.showTab("review");
    panel.showTab("files");
    expect(port.of("files")).toHaveLength(2);
    panel.showTab("terminal");
    port.last("files").answer.resolve(["late.txt"]);
    await settle();
    expect(panel.fileList.value).toEqual([]);
  });

  it("previews a file by its joined path", async () => {
    const { port, panel } = await openPanel("/w/");
    void panel.openPreview("src/a.txt");
    expect(panel.preview.value).toEqual({ path: "src/a.txt" });
    expect(port.last("readText").args).toEqual(["/w/", "/w/src/a.txt"]);
    port.last("readText").answer.reject(new Error("文件过大（超过 2 MB）"));
    await settle();
    expect(panel.preview.value).toEqual({ path: "src/a.txt", error: "文件过大（超过 2 MB）" });
  });
});

describe("terminal", () => {
  it.each([
    { out: { code: 0, stdout: "hi\n", stderr: "" }, lines: [["output", "hi"]] },
    { out: { code: 0, stdout: "", stderr: "" }, lines: [["note", "完成"]] },
    { out: { code: 2, stdout: "", stderr: "" }, lines: [["note", "退出码 2"]] },
    {
      out: { code: 1, stdout: "a\n\n", stderr: "bad\n" },
      lines: [
        ["output", "a\n"],
        ["error", "bad"],
      ],
    },
    {
      out: { code: 0, stdout: "y\ny", stderr: "", truncated: true },
      lines: [
        ["output", "y\ny"],
        ["note", "输出过长，已截断"],
      ],
    },
  ])("an answer of $out becomes $lines", async ({ out, lines }) => {
    const { port, panel } = await openPanel();
    const t = panel.terminal;
    t.input.value = "  echo hi ";
    const done = t.run();
    expect([t.running.value, t.input.value]).toEqual([true, ""]);
    expect(port.last("runCommand").args).toEqual(["/w", "echo hi", "id-1"]);
    port.last("runCommand").answer.resolve(out);
    await done;
    expect(t.lines.value.map((l) => [l.kind, l.text])).toEqual([["input", "echo hi"], ...lines]);
    expect(t.running.value).toBe(false);
  });

  it("runs one command at a time, none without a workspace, and stops the running one by its id", async () => {
    const { port, panel, ws } = await openPanel();
    const t = panel.terminal;
    t.input.value = "yes";
    const done = t.run();
    t.input.value = "ls";
    await t.run();
    expect(port.of("runCommand")).toHaveLength(1);
    t.stop();
    expect(port.last("stopCommand").args).toEqual(["id-1"]);
    port.last("runCommand").answer.resolve({ code: 137, stdout: "y\n", stderr: "" });
    await done;
    expect(t.lines.value.map((l) => l.text)).toEqual(["yes", "y", "已停止"]);

    ws.value = "";
    t.input.value = "ls";
    await t.run();
    expect(port.of("runCommand")).toHaveLength(1);
  });

  it("closing the panel stops a running command and stops the reloads", async () => {
    const { port, timers, panel } = await openPanel();
    panel.terminal.input.value = "sleep 100";
    void panel.terminal.run();
    panel.dispose();
    expect(port.last("stopCommand").args).toEqual(["id-1"]);
    expect(timers.intervals.size).toBe(0);
  });
});
