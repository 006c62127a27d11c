// The review panel in the real app: a turn writes a file in the workspace, the review tab shows
// it with its count, the diff opens in both styles, the file is undone; the terminal runs a
// command and stops one that runs on; single hunks of a file are put back; the ticked files are
// committed and the last commit amended; a file too large to count and a pipe answer at once. The
// engine runs in the default workspace, which the panel first turns into a repository.
import { execFileSync } from "node:child_process";
import { existsSync, mkdirSync, mkdtempSync, readFileSync, readdirSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";

import { afterAll, beforeAll, expect, it } from "vitest";

import { checkAccessibility } from "../support/axe";
import { type AppSession, launchApp, waitForPage } from "../support/harness";
import { press } from "../support/keyboard";
import { count, idle, send, signIn, until } from "../turns/turn-page";
import { click, clickText, fill, texts } from "./page";
import { type LocalService, startLocalService } from "./service";

let service: LocalService;
let app: AppSession;
let workspace = "";
let requestLog = "";

/** The gateway requests' bodies that hold `text`, each read as JSON and written again. */
function requestsHolding(text: string): string[] {
  if (!existsSync(requestLog)) return [];
  const bodies = readFileSync(requestLog, "utf8")
    .split("\n\n")
    .map((entry) => entry.slice(entry.indexOf("\n") + 1))
    .filter((body) => body.startsWith("{"))
    .map((body) => JSON.stringify(JSON.parse(body)));
  return bodies.filter((body) => body.includes(JSON.stringify(text).slice(1, -1)));
}

/** Clicks the number of the diff line holding `text` in the file's row: the new side's when both. */
async function pickLine(path: string, text: string, shift = false): Promise<void> {
  const done = await app.driver.executeScript<boolean>(
    `const rows = [...document.querySelectorAll('.review-row[data-path="' + arguments[0] + '"] .diff tr')];
     const row = rows.find((r) => [...r.querySelectorAll(".diff-text")].some((td) => td.textContent === arguments[1]));
     const cell = row && [...row.querySelectorAll("td.is-pickable")].pop();
     if (!cell) return false;
     cell.dispatchEvent(new MouseEvent("click", { bubbles: true, shiftKey: arguments[2] }));
     return true;`,
    path,
    text,
    shift,
  );
  expect(done, `the line "${text}" of ${path}`).toBe(true);
}

async function comment(body: string): Promise<void> {
  await until(app, async () => (await count(app, "[data-testid=comment-field]")) === 1, "the comment form");
  await fill(app.driver, "[data-testid=comment-field]", body);
  await click(app.driver, "[data-testid=comment-save]");
  await until(app, async () => (await count(app, "[data-testid=comment-form]")) === 0, "the comment saved");
}

const rowText = async () =>
  (await texts(app.driver, "[data-testid=review-rows] .review-row-head")).join("\n");

async function setWindowWidth(width: number): Promise<void> {
  await app.driver.manage().window().setRect({ width, height: 820 });
  await until(
    app,
    async () => (await app.driver.executeScript<number>("return window.innerWidth")) <= width,
    "resize",
  );
}

// A line wider than the panel, of words short enough to wrap between.
const LONG_LINE =
  "third line, long enough to run past the panel's width so that the side by side view has to wrap it between its words";

/** Whether the open diff scrolls sideways, and whether its scrollbar sits below the rows. */
function scrollShape(): Promise<{ wide: boolean; barBelow: boolean }> {
  return app.driver.executeScript(`
    const box = document.querySelector(".review-row.is-open .diff-scroll");
    return {
      wide: box.scrollWidth > box.clientWidth,
      barBelow: box.offsetHeight - box.clientHeight - 2 >= 6,
    };
  `);
}

async function runInTerminal(command: string): Promise<void> {
  await fill(app.driver, "[data-testid=terminal-input]", command);
  await app.driver.executeScript(
    "document.querySelector('[data-testid=terminal-input]').form.requestSubmit()",
  );
}

beforeAll(async () => {
  requestLog = join(mkdtempSync(join(tmpdir(), "corvane-e2e-log-")), "requests.log");
  service = await startLocalService({ logRequests: requestLog });
  app = await launchApp({ env: { CORVANE_SERVICE_ORIGIN: service.origin } });
  workspace = join(app.home, "Documents/Corvane");
  await waitForPage(app.driver);
  await signIn(app, service, "review@example.com");
  await setWindowWidth(1180);
});

afterAll(async () => {
  await app?.quit();
  service?.stop();
});

it("shows a file the agent wrote, with its count and diff, and undoes it", async () => {
  await click(app.driver, "button[title='审查']");
  await until(app, async () => (await count(app, "[data-testid=review-panel]")) === 1, "the panel");
  await until(
    app,
    async () => (await texts(app.driver, ".review-panel"))[0].includes("创建 Git 仓库"),
    "untracked",
  );
  await clickText(app.driver, "创建 Git 仓库");
  await until(
    app,
    async () => (await texts(app.driver, ".review-panel"))[0].includes("未提交的更改"),
    "the repo",
  );

  await send(app, `write: ${join(workspace, "hello.txt")}\nfirst line\n-- second line\n${LONG_LINE}`);
  await until(
    app,
    async () => (await count(app, "[data-testid=permission-card]")) === 1,
    "the card",
    150_000,
  );
  await clickText(app.driver, "允许一次");
  await until(app, () => idle(app), "the end of the turn", 150_000);
  expect(readFileSync(join(workspace, "hello.txt"), "utf8")).toContain("-- second line");

  // The 3-second review picks the file up without a refresh.
  await until(app, async () => (await rowText()).includes("hello.txt"), "the changed file", 15_000);
  expect(await rowText()).toMatch(/A\s*hello\.txt\s*\+3\s*-0/);

  await click(app.driver, "[data-testid=review-rows] .review-row-head");
  await until(app, async () => (await count(app, "[data-testid=diff-unified] tr.is-add")) === 3, "the diff");
  // The added "-- second line" is an added line numbered 2, not a header.
  const added = await texts(app.driver, "[data-testid=diff-unified] tr.is-add");
  expect(added[1]).toMatch(/^2\+-- second line$/);
  // No raw file headers above the hunk; the long line scrolls, and the scrollbar has a height
  // of its own below the last row.
  expect(await count(app, "[data-testid=diff-unified] tr.is-meta")).toBe(0);
  expect(await scrollShape()).toMatchObject({ wide: true, barBelow: true });
  await new Promise((r) => setTimeout(r, 300));
  await app.screenshot("review-unified");
  await clickText(app.driver, "分栏");
  await until(app, async () => (await count(app, "[data-testid=diff-split]")) === 1, "the split diff");
  // Side by side, the long line wraps between its words instead of scrolling.
  expect(await scrollShape()).toMatchObject({ wide: false });
  await app.screenshot("review-split");
  // The window's minimum width.
  await app.driver.manage().window().setRect({ width: 900, height: 820 });
  await new Promise((r) => setTimeout(r, 500));
  await app.screenshot("review-split-narrow");
  await setWindowWidth(1180);

  await click(app.driver, "[data-testid=revert-file]");
  expect((await texts(app.driver, "[data-testid=revert-confirm]"))[0]).toContain("hello.txt");
  await app.screenshot("review-revert-confirm");
  await click(app.driver, "[data-testid=revert-confirm-yes]");
  await until(
    app,
    async () => (await texts(app.driver, ".review-panel"))[0].includes("尚无未提交的更改"),
    "undone",
  );
  expect(existsSync(join(workspace, "hello.txt"))).toBe(false);
  // Into the trash, not deleted.
  const trash = join(app.home, ".local/share/Trash/files");
  expect(readdirSync(trash)).toContain("hello.txt");
}, 300_000);

const DEEP = "apps/desktop/src/views/panels/structure/WidgetConfigurationPanel.tsx";

/** What a narrow column must not lose: its paddings, the composer's labels, whole path names. */
const columnLayout = () =>
  app.driver.executeScript<Record<string, unknown>>(`
    const style = (css) => getComputedStyle(document.querySelector(css));
    const model = document.querySelector(".model-chip");
    const sandbox = document.querySelector(".sandbox-chip-label");
    return {
      column: Math.round(document.querySelector(".main-column").getBoundingClientRect().width),
      messages: style(".message-column").paddingLeft,
      composer: style(".composer-strip").paddingLeft,
      modelWhole: model.scrollWidth <= model.clientWidth,
      sandboxLabel: sandbox && style(".sandbox-chip-label").display !== "none" && sandbox.textContent,
    };
  `);

/** The review's counts not wholly shown inside the panel, by their row's path. */
const countsCut = () =>
  app.driver.executeScript<string[]>(`
    const panel = document.querySelector(".review-main").getBoundingClientRect();
    return [...document.querySelectorAll(".review-panel .review-counts")]
      .filter((e) => e.textContent.trim() !== "")
      .filter((e) => e.getBoundingClientRect().right > panel.right || e.scrollWidth > e.clientWidth)
      .map((e) => e.closest("[data-path]")?.dataset.path ?? "total");
  `);

/** A name longer than a row can show: the name is cut, never the counts beside it. */
const LONG_NAME = "a-file-whose-name-alone-is-longer-than-any-review-row-can-show.md";

it("beside the panel at the window's minimum width, the column is compact and keeps its labels and file names", async () => {
  mkdirSync(join(workspace, DEEP, ".."), { recursive: true });
  // Enough lines for counts of four figures.
  writeFileSync(join(workspace, DEEP), "export {};\n".repeat(1200));
  writeFileSync(join(workspace, LONG_NAME), "one\ntwo\nthree\n");
  // Added, so that the review lists the file rather than its untracked top folder.
  execFileSync("git", ["add", DEEP, LONG_NAME], { cwd: workspace });
  await until(
    app,
    async () =>
      (await rowText()).includes("WidgetConfigurationPanel.tsx") && (await rowText()).includes(LONG_NAME),
    "the deep file and the long name",
    15_000,
  );
  // Screenshots first, then the checks, so that a failing run still shows what it saw.
  await app.screenshot("column-with-panel-1180");
  const wide = await columnLayout();
  const cutWide = await countsCut();
  await setWindowWidth(900);
  await new Promise((r) => setTimeout(r, 300));
  await app.screenshot("column-with-panel-900");
  const narrow = await columnLayout();
  const cutNarrow = await countsCut();
  await click(app.driver, "[data-testid=review-tab-files]");
  const fileRow = `.file-row[title='${DEEP}']`;
  await until(app, async () => (await count(app, fileRow)) === 1, "the file list");
  await app.screenshot("files-with-panel-900");
  const fileShown = await texts(app.driver, `${fileRow} .path-shown`);
  await setWindowWidth(1180);
  await click(app.driver, "[data-testid=review-tab-review]");

  expect({ cutWide, cutNarrow }).toEqual({ cutWide: [], cutNarrow: [] });
  expect(wide).toMatchObject({ messages: "24px", modelWhole: true });
  expect(narrow.column).toBeLessThan(460);
  expect(narrow).toMatchObject({ messages: "24px", composer: "16px", modelWhole: true });
  expect(narrow.sandboxLabel).toMatch(/\S/);
  expect(fileShown).toEqual(["…/panels/structure/WidgetConfigurationPanel.tsx"]);
  const row = `.review-row[data-path='${DEEP}'] .review-row-head`;
  expect((await texts(app.driver, `${row} .path-shown`))[0]).toBe("…/structure/WidgetConfigurationPanel.tsx");
  expect(await app.driver.findElement({ css: row }).getAttribute("title")).toBe(DEEP);
  expect(await app.driver.executeScript(`return document.querySelector("${row} .sr-only").textContent`)).toBe(
    DEEP,
  );

  execFileSync("git", ["rm", "-rqf", "apps", LONG_NAME], { cwd: workspace });
  await until(
    app,
    async () => !(await rowText()).includes("WidgetConfigurationPanel"),
    "the file gone",
    15_000,
  );
}, 60_000);

it("runs a command in the terminal, and stops one that runs on", async () => {
  await click(app.driver, "[data-testid=review-tab-terminal]");
  await runInTerminal("echo hi");
  const lines = () => texts(app.driver, "[data-testid=terminal-lines] .terminal-line");
  await until(app, async () => (await lines()).includes("hi"), "the output");
  await runInTerminal("true");
  await until(app, async () => (await lines()).includes("完成"), "完成");
  expect(await lines()).toEqual(["$ echo hi", "hi", "$ true", "完成"]);

  await runInTerminal("yes corvane");
  await until(app, async () => (await lines()).includes("执行中…"), "the running note");
  await app.screenshot("review-terminal-running");
  // A long command does not hold up the other commands: the review still answers meanwhile.
  await click(app.driver, "[data-testid=review-tab-review]");
  await until(
    app,
    async () => (await texts(app.driver, ".review-panel"))[0].includes("尚无未提交的更改"),
    "review",
  );
  await click(app.driver, "[data-testid=review-tab-terminal]");
  await click(app.driver, "[data-testid=terminal-stop]");
  await until(app, async () => (await lines()).includes("已停止"), "the stop", 15_000);
  const shown = await lines();
  expect(shown).toContain("输出过长，已截断");
  expect(shown).not.toContain("执行中…");
  await app.screenshot("review-terminal");
}, 120_000);

it("puts back one hunk of a file at a time, by its button and by the focused hunk's shortcut", async () => {
  // Three hunks: lines 1 to 11 (22 changed lines, so it asks first), line 20 and line 30.
  const lines = Array.from({ length: 30 }, (_, i) => `line ${i + 1}`);
  const file = join(workspace, "hunks.txt");
  writeFileSync(file, lines.join("\n") + "\n");
  execFileSync("git", ["add", "hunks.txt"], { cwd: workspace });
  execFileSync("git", ["-c", "user.name=t", "-c", "user.email=t@example.com", "commit", "-qm", "hunks"], {
    cwd: workspace,
    input: "",
  });
  const edited = lines.map((l, i) => (i < 11 || i === 19 || i === 29 ? l.toUpperCase() : l));
  writeFileSync(file, edited.join("\n") + "\n");
  const hunkHeads = () => texts(app.driver, ".review-row.is-open tr.is-hunk");

  await click(app.driver, "[data-testid=review-tab-review]");
  await clickText(app.driver, "统一");
  await until(app, async () => (await rowText()).includes("hunks.txt"), "the changed file", 15_000);
  await click(app.driver, ".review-row[data-path='hunks.txt'] .review-row-head");
  await until(app, async () => (await hunkHeads()).length === 3, "three hunks");
  await app.screenshot("review-hunks");

  await click(app.driver, ".review-row.is-open [data-testid=revert-hunk]");
  await until(app, async () => (await count(app, "[data-testid=hunk-confirm]")) === 1, "the question");
  expect((await texts(app.driver, "[data-testid=hunk-confirm]"))[0]).toContain("22 行更改");
  await app.screenshot("review-hunk-confirm");
  await click(app.driver, "[data-testid=hunk-confirm-yes]");
  await until(app, async () => (await hunkHeads()).length === 2, "two hunks left");
  expect(readFileSync(file, "utf8")).toBe(edited.map((l, i) => (i < 11 ? lines[i] : l)).join("\n") + "\n");

  // Split view: the focused hunk goes back with the shortcut its button announces.
  await clickText(app.driver, "分栏");
  await until(
    app,
    async () => (await count(app, ".review-row.is-open [data-testid=diff-split]")) === 1,
    "split",
  );
  const button = await app.driver.findElement({ css: ".review-row.is-open [data-testid=revert-hunk]" });
  expect(await button.getAttribute("aria-keyshortcuts")).toBe("Control+Backspace");
  await app.driver.executeScript("document.querySelector('.review-row.is-open tr.is-hunk').focus()");
  expect(await press(app.driver, "Backspace", { ctrl: true })).toBe("taken");
  await until(app, async () => (await hunkHeads()).length === 1, "one hunk left");
  expect(readFileSync(file, "utf8")).toBe(
    lines.map((l, i) => (i === 29 ? l.toUpperCase() : l)).join("\n") + "\n",
  );
  await app.screenshot("review-hunk-split");
  await app.driver.manage().window().setRect({ width: 900, height: 820 });
  await new Promise((r) => setTimeout(r, 500));
  await app.screenshot("review-hunk-split-narrow");
  await setWindowWidth(1180);
}, 120_000);

it("sends comments on lines of two files to the agent in one prompt, and keeps one whose line changed as outdated", async () => {
  // hunks.txt still has its upper-case line 30 from the test before; its row is open.
  const hunks = join(workspace, "hunks.txt");
  const before = readFileSync(hunks, "utf8");
  writeFileSync(join(workspace, "notes.md"), "# Notes\nfirst point\nsecond point\n");
  await click(app.driver, "[data-testid=review-tab-review]");
  await until(app, async () => (await rowText()).includes("notes.md"), "the new file", 15_000);
  await clickText(app.driver, "统一");
  await until(
    app,
    async () => (await count(app, ".review-row[data-path='hunks.txt'] tr.is-add")) === 1,
    "line 30",
  );
  // By keyboard: from the hunk's header down its lines to the added one, and Enter.
  await app.driver.executeScript(
    "document.querySelector(\".review-row[data-path='hunks.txt'] tr.is-hunk\").focus()",
  );
  for (let i = 0; i < 5; i++) expect(await press(app.driver, "ArrowDown")).toBe("taken");
  expect(await press(app.driver, "Enter")).toBe("taken");
  expect(await count(app, ".review-row[data-path='hunks.txt'] tr.is-picked")).toBe(1);
  await comment("改回小写");

  // The other file in the split style, two lines by a click and a shift-click.
  await click(app.driver, ".review-row[data-path='notes.md'] .review-row-head");
  await clickText(app.driver, "分栏");
  await until(
    app,
    async () => (await count(app, ".review-row[data-path='notes.md'] [data-testid=diff-split]")) === 1,
    "split",
  );
  await pickLine("notes.md", "first point");
  await pickLine("notes.md", "second point", true);
  expect(await count(app, ".review-row[data-path='notes.md'] td.is-picked")).toBe(4);
  await comment("合并成一句");

  const rowCount = (path: string) =>
    texts(app.driver, `.review-row[data-path='${path}'] [data-testid=row-comment-count]`);
  expect(await rowCount("hunks.txt")).toEqual(["1"]);
  expect(await rowCount("notes.md")).toEqual(["1"]);
  expect(await texts(app.driver, "[data-testid=review-comment-total]")).toEqual(["2"]);
  expect(await texts(app.driver, "[data-testid=send-comments]")).toEqual(["发送给 Corvane（2 条评论）"]);
  await app.screenshot("review-comments");
  expect(await checkAccessibility(app.driver, "review comments")).toEqual([]);
  await setWindowWidth(900);
  await new Promise((r) => setTimeout(r, 300));
  await app.screenshot("review-comments-narrow");
  await setWindowWidth(1180);

  await click(app.driver, "[data-testid=send-comments]");
  await until(app, async () => requestsHolding("改回小写").length > 0, "the prompt at the gateway", 150_000);
  await until(app, () => idle(app), "the end of the turn", 150_000);
  const [prompt] = requestsHolding("请根据下面 2 条代码审查评论修改代码：");
  expect(prompt).toBeDefined();
  for (const part of [
    "1. hunks.txt 第 30 行\n```diff\n+LINE 30\n```\n改回小写",
    "2. notes.md 第 2–3 行\n```diff\n+first point\n+second point\n```\n合并成一句",
  ])
    expect(prompt).toContain(JSON.stringify(part).slice(1, -1));
  await until(app, async () => (await count(app, "[data-testid=send-comments]")) === 0, "sent");
  expect(await texts(app.driver, ".line-comment .line-comment-tag")).toEqual(["已发送", "已发送"]);

  // The commented line changes: the comment stays, above the diff, as outdated.
  writeFileSync(hunks, before.replace("LINE 30", "Line thirty") + "line 31\n");
  await until(
    app,
    async () => (await count(app, "[data-testid=outdated-comments] .line-comment")) === 1,
    "outdated",
    15_000,
  );
  expect((await texts(app.driver, "[data-testid=outdated-comments]"))[0]).toContain("已过时");
  await app.screenshot("review-comment-outdated");
  writeFileSync(hunks, before);
  execFileSync("rm", [join(workspace, "notes.md")]);
  await until(app, async () => !(await rowText()).includes("notes.md"), "notes.md gone", 15_000);
}, 300_000);

it("commits the ticked files once git has a name and e-mail, then amends the message alone", async () => {
  const git = (...args: string[]) => execFileSync("git", args, { cwd: workspace, encoding: "utf8" });
  writeFileSync(join(workspace, "later.txt"), "not yet\n");
  await click(app.driver, "[data-testid=review-tab-review]");
  await until(app, async () => (await rowText()).includes("later.txt"), "the new file", 15_000);
  const untickLater = () =>
    click(app.driver, ".review-row[data-path='later.txt'] [data-testid=commit-check]");
  await untickLater();
  // The conversation's model writes a message from the chosen file's diff, through the gateway.
  await click(app.driver, "[data-testid=commit-write]");
  await until(
    app,
    async () =>
      (await app.driver.findElement({ css: "[data-testid=commit-message]" }).getAttribute("value")) !== "",
    "the written message",
    60_000,
  );
  const [asked] = requestsHolding("为下面这些改动写提交说明");
  expect(asked).toContain("+LINE 30");
  expect(asked).not.toContain("not yet");
  await fill(app.driver, "[data-testid=commit-message]", "Upper-case the last line");
  await app.screenshot("review-commit");
  await setWindowWidth(900);
  await new Promise((r) => setTimeout(r, 500));
  await app.screenshot("review-commit-narrow");
  await setWindowWidth(1180);

  // A hook of the repository's own: named, and not run until allowed.
  writeFileSync(join(workspace, ".git/hooks/commit-msg"), "#!/bin/sh\necho ran >> .git/hook-ran\n", {
    mode: 0o755,
  });
  await click(app.driver, "[data-testid=review-refresh]");
  await until(
    app,
    async () =>
      (await texts(app.driver, "[data-testid=commit-hooks]")).join("").includes("此仓库有钩子 commit-msg"),
    "the hooks line",
  );
  // The app's home has no git configuration: the commit asks for the identity first.
  await click(app.driver, "[data-testid=commit-submit]");
  await until(app, async () => (await count(app, "[data-testid=identity-form]")) === 1, "the identity form");
  await fill(app.driver, "[data-testid=identity-name]", "Ada");
  await fill(app.driver, "[data-testid=identity-email]", "ada@example.com");
  await new Promise((r) => setTimeout(r, 300));
  await app.screenshot("review-commit-identity");
  expect(await checkAccessibility(app.driver, "commit area with the identity form")).toEqual([]);
  await click(app.driver, "[data-testid=identity-save]");
  await until(
    app,
    async () =>
      (await texts(app.driver, "[data-testid=commit-notice]"))
        .join("")
        .includes("未运行仓库的钩子：commit-msg"),
    "the commit",
  );
  expect(existsSync(join(workspace, ".git/hook-ran"))).toBe(false);
  expect(git("log", "-1", "--format=%s|%an <%ae>")).toBe("Upper-case the last line|Ada <ada@example.com>\n");
  expect(git("show", "--format=", "--name-only", "HEAD")).toBe("hunks.txt\n");
  expect(git("config", "--local", "user.email")).toBe("ada@example.com\n");
  // The review reloads: the committed file is gone from it, the unticked one stays.
  await until(app, async () => !(await rowText()).includes("hunks.txt"), "the review after the commit");
  expect(await rowText()).toContain("later.txt");
  await app.screenshot("review-commit-done");

  const parent = git("rev-parse", "HEAD~1");
  await untickLater();
  await click(app.driver, "[data-testid=hooks-ask-open]");
  await until(app, async () => (await count(app, "[data-testid=hooks-ask]")) === 1, "the question");
  await app.screenshot("review-commit-hooks");
  await click(app.driver, "[data-testid=hooks-allow]");
  await until(
    app,
    async () =>
      (await texts(app.driver, "[data-testid=commit-hooks]"))
        .join("")
        .includes("提交时会运行此仓库的钩子：commit-msg"),
    "allowed",
  );
  await fill(app.driver, "[data-testid=commit-message]", "Upper-case line 30");
  await click(app.driver, "[data-testid=commit-amend]");
  await until(app, async () => git("log", "-1", "--format=%s") === "Upper-case line 30\n", "the amend");
  expect(git("rev-parse", "HEAD~1")).toBe(parent);
  expect(git("show", "--format=", "--name-only", "HEAD")).toBe("hunks.txt\n");
  expect(readFileSync(join(workspace, ".git/hook-ran"), "utf8")).toBe("ran\n");
}, 120_000);

it("makes a branch in the header's branch menu and pushes the panel's commit to a bare remote", async () => {
  const git = (...args: string[]) => execFileSync("git", args, { cwd: workspace, encoding: "utf8" }).trim();
  const bare = join(mkdtempSync(join(tmpdir(), "corvane-e2e-remote-")), "remote.git");
  execFileSync("git", ["init", "-q", "--bare", bare]);
  git("remote", "add", "origin", bare);
  const menuText = async () => (await texts(app.driver, "[data-testid=branch-menu]")).join("");

  await click(app.driver, "[data-testid=branch-chip]");
  await until(app, async () => (await menuText()).includes("尚未推送到 origin"), "the branch menu");
  await fill(app.driver, "[data-testid=branch-new-name]", "bad..name");
  await click(app.driver, "[data-testid=branch-create]");
  await until(
    app,
    async () => (await texts(app.driver, "[data-testid=branch-error]")).length === 1,
    "the refusal",
  );
  expect(await texts(app.driver, "[data-testid=branch-error]")).toEqual([
    "无法新建分支：git 不接受这个分支名：bad..name",
  ]);
  await fill(app.driver, "[data-testid=branch-new-name]", "review-loop");
  await click(app.driver, "[data-testid=branch-create]");
  await until(
    app,
    async () => (await menuText()).includes("已新建并切换到分支 review-loop"),
    "the new branch",
  );
  expect(git("branch", "--show-current")).toBe("review-loop");
  await until(
    app,
    async () => (await texts(app.driver, ".review-branch")).includes("review-loop"),
    "the review's branch",
    15_000,
  );
  await app.screenshot("branch-menu");
  expect(await checkAccessibility(app.driver, "branch menu")).toEqual([]);

  await click(app.driver, "[data-testid=branch-push]");
  await until(
    app,
    async () => (await menuText()).includes("已推送到 origin/review-loop"),
    "the push",
    60_000,
  );
  expect(
    execFileSync("git", ["--git-dir", bare, "rev-parse", "review-loop"], { encoding: "utf8" }).trim(),
  ).toBe(git("rev-parse", "HEAD"));
  expect(git("rev-parse", "--abbrev-ref", "review-loop@{upstream}")).toBe("origin/review-loop");
  await until(app, async () => (await menuText()).includes("上游 origin/review-loop · 已同步"), "in step");
  // A folder remote has no forge page.
  expect(await count(app, "[data-testid=branch-pull-request]")).toBe(0);

  // One commit ahead shows on the chip; a forge address offers the pull request.
  git("-c", "user.name=t", "-c", "user.email=t@example.com", "commit", "-q", "--allow-empty", "-m", "ahead");
  git("remote", "set-url", "origin", "git@github.com:ada/corvane-e2e.git");
  await click(app.driver, "[data-testid=branch-chip]");
  await click(app.driver, "[data-testid=branch-chip]");
  await until(
    app,
    async () => (await texts(app.driver, "[data-testid=branch-counts]")).includes("↑1"),
    "ahead",
  );
  await until(
    app,
    async () => (await count(app, "[data-testid=branch-pull-request]")) === 1,
    "the pull request",
  );
  await app.screenshot("branch-menu-pushed");
  await setWindowWidth(900);
  await new Promise((r) => setTimeout(r, 300));
  await app.screenshot("branch-menu-narrow");
  await setWindowWidth(1180);
  git("remote", "set-url", "origin", bare);

  // A push the remote turns down shows git's own words.
  writeFileSync(join(bare, "hooks/pre-receive"), "#!/bin/sh\necho closed for the night >&2\nexit 1\n", {
    mode: 0o755,
  });
  await click(app.driver, "[data-testid=branch-push]");
  await until(
    app,
    async () => (await texts(app.driver, "[data-testid=branch-error]")).length === 1,
    "the rejection",
    60_000,
  );
  expect((await texts(app.driver, "[data-testid=branch-error]"))[0]).toContain(
    "remote: closed for the night",
  );
  await press(app.driver, "Escape");
  await until(app, async () => (await count(app, "[data-testid=branch-menu]")) === 0, "the menu closed");
}, 180_000);

it("marks a file too large to count, and refuses to preview a pipe at once", async () => {
  // What a command of the agent could leave: a 4 TB sparse file and a pipe nobody writes to.
  execFileSync("truncate", ["-s", "4T", join(workspace, "huge.bin")]);
  execFileSync("mkfifo", [join(workspace, "pipe")]);
  await click(app.driver, "[data-testid=review-tab-review]");
  await until(app, async () => (await rowText()).includes("huge.bin"), "the huge file", 15_000);
  expect(await rowText()).toMatch(/A\s*huge\.bin\s*大文件/);
  await app.screenshot("review-large-file");

  await click(app.driver, "[data-testid=review-tab-files]");
  await until(app, async () => (await count(app, ".file-row[title='pipe']")) === 1, "the file list");
  await click(app.driver, ".file-row[title='pipe']");
  await until(
    app,
    async () => (await texts(app.driver, ".file-preview .is-error")).includes("无法读取文件：不是普通文件"),
    "the refusal",
  );
}, 60_000);
