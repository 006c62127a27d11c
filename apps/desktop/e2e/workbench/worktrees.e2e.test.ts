// Worktree conversations in the real app with the real engine and the built-in model: a
// conversation started "在新工作树中" writes only in its worktree, which its review panel shows and
// which merges back cleanly; after a restart the tab keeps its branch and its worktree; a
// conflicting merge is aborted with both sides as they were; removing
// a worktree with unmerged work asks first; one whose folder was removed outside is cleaned up.
import { execFileSync } from "node:child_process";
import { existsSync, mkdirSync, readFileSync, rmSync, writeFileSync } from "node:fs";
import { join } from "node:path";

import { afterAll, beforeAll, expect, it } from "vitest";

import { checkAccessibility } from "../support/axe";
import { type AppSession, launchApp, screenshotBothWidths, waitForPage } from "../support/harness";
import { answerCard, cardShown, count, idle, send, signIn, restartApp, until } from "../turns/turn-page";
import { click, clickText, texts } from "./page";
import { type LocalService, startLocalService } from "./service";

let service: LocalService;
let app: AppSession;
let repo = "";

function git(cwd: string, ...args: string[]): string {
  return execFileSync("git", args, {
    cwd,
    encoding: "utf8",
    env: { ...process.env, HOME: app.home, GIT_CONFIG_NOSYSTEM: "1" },
  });
}

/** Everything a merge or its abort could change in a checkout. */
function state(cwd: string): string {
  return git(cwd, "rev-parse", "HEAD") + git(cwd, "status", "--porcelain", "-uall") + git(cwd, "diff");
}

const chipText = async () => (await texts(app.driver, "[data-testid=branch-chip]"))[0] ?? "";
/** The chip's branch alone: its ↑/↓ counts move as main moves. */
const branchName = async () => (await texts(app.driver, "[data-testid=branch-chip] .branch-name"))[0] ?? "";
const worktreePath = () =>
  app.driver.executeScript<string>(
    "return document.querySelector('[data-testid=branch-chip]').title.replace('工作树：', '')",
  );

async function openWorktreeMenu(): Promise<void> {
  await click(app.driver, "[data-testid=branch-chip]");
  await until(
    app,
    async () => (await count(app, "[data-testid=worktree-menu]")) === 1,
    "the branch menu with the worktree's actions",
  );
}

/** A turn of the built-in model that writes `file`, allowed once. */
async function agentWrites(file: string, content: string): Promise<void> {
  await send(app, `write: ${file}\n${content}`);
  await until(app, () => cardShown(app), "the write's card", 150_000);
  expect(await answerCard(app, "允许一次")).toBe(true);
  await until(app, () => idle(app), "the end of the turn", 150_000);
}

async function lastNotice(): Promise<string> {
  return (await texts(app.driver, "[data-testid=notice]")).pop() ?? "";
}

beforeAll(async () => {
  service = await startLocalService();
  app = await launchApp({ env: { CORVANE_SERVICE_ORIGIN: service.origin } });
  // The default workspace as a repository with one commit, and a git identity for the merges.
  repo = join(app.home, "Documents/Corvane");
  mkdirSync(repo, { recursive: true });
  writeFileSync(join(app.home, ".gitconfig"), "[user]\n\tname = Ada\n\temail = ada@example.com\n");
  git(repo, "init", "-q", "-b", "main");
  writeFileSync(join(repo, "a.txt"), "one\n");
  git(repo, "add", "a.txt");
  git(repo, "commit", "-qm", "first");
  await waitForPage(app.driver);
  await signIn(app, service, "worktrees@example.com");
  await app.driver.manage().window().setRect({ width: 1180, height: 820 });
});

afterAll(async () => {
  await app?.quit();
  service?.stop();
});

it("writes only in its worktree, shows it in its review and merges it back", async () => {
  await click(app.driver, "[data-testid=new-menu-button]");
  await until(app, async () => (await count(app, "[data-testid=new-menu]")) === 1, "the new menu");
  await until(
    app,
    async () =>
      !(await app.driver.executeScript<boolean>(
        "return document.querySelector('[data-testid=new-in-worktree]').disabled",
      )),
    "the worktree row enabled",
  );
  await screenshotBothWidths(app, "worktree-new-menu");
  expect(await checkAccessibility(app.driver, "new-conversation menu")).toEqual([]);
  await click(app.driver, "[data-testid=new-in-worktree]");
  await until(app, async () => (await chipText()).includes("corvane/"), "the branch in the header");
  const worktree = await worktreePath();
  const branch = (await branchName()).trim();
  expect(worktree.startsWith(join(app.home, ".local/share/corvane-worktrees/"))).toBe(true);
  expect(git(worktree, "rev-parse", "--abbrev-ref", "HEAD").trim()).toBe(branch);

  await agentWrites(join(worktree, "hello.txt"), "from the worktree");
  expect(readFileSync(join(worktree, "hello.txt"), "utf8")).toContain("from the worktree");
  expect(existsSync(join(repo, "hello.txt"))).toBe(false);

  // The review panel is the worktree's.
  await click(app.driver, "button[title='审查']");
  await until(
    app,
    async () =>
      (await texts(app.driver, "[data-testid=review-rows] .review-row-head"))
        .join("\n")
        .includes("hello.txt"),
    "the worktree's file in the review",
    15_000,
  );
  await click(app.driver, "button[title='审查']");

  await openWorktreeMenu();
  // The branch tracks main only to merge back into it: no remote upstream, nothing to push into main.
  const menuHead = (await texts(app.driver, "[data-testid=branch-menu] .menu-head"))[0] ?? "";
  expect(menuHead).toContain("没有远程仓库");
  expect(menuHead).not.toContain("上游");
  await screenshotBothWidths(app, "worktree-actions");
  expect(await checkAccessibility(app.driver, "worktree actions")).toEqual([]);
  await click(app.driver, "[data-testid=worktree-merge]");
  await until(app, async () => (await lastNotice()).includes("已合并回 main"), "the merge notice");
  expect(readFileSync(join(repo, "hello.txt"), "utf8")).toContain("from the worktree");
  expect(git(repo, "status", "--porcelain")).toBe("");
  expect(git(repo, "log", "-1", "--format=%s")).toBe(`合并工作树 ${branch}\n`);
}, 400_000);

it("comes back after a restart with its branch, and goes on working in its worktree", async () => {
  const worktree = await worktreePath();
  const branch = (await branchName()).trim();
  // Local storage lives in memory under the driver: carried over by hand, as the history test does.
  app = await restartApp(app, service);
  await app.driver.manage().window().setRect({ width: 1180, height: 820 });
  await until(app, async () => (await branchName()).trim() === branch, "the branch after the restart");
  await click(app.driver, "[data-testid=project-button]");
  await until(
    app,
    async () => (await texts(app.driver, "[data-testid=project-worktrees]"))[0]?.includes(branch) ?? false,
    "the worktree in the project menu",
  );
  await click(app.driver, ".menu-scrim");
  // Sent before the engine runs again, a prompt would be answered by the gateway's chat instead.
  await until(
    app,
    async () => (await count(app, "[data-testid=engine-dot][data-state=running]")) === 1,
    "the engine after the restart",
    120_000,
  );
  await agentWrites(join(worktree, "after.txt"), "after the restart");
  expect(existsSync(join(worktree, "after.txt"))).toBe(true);
  expect(existsSync(join(repo, "after.txt"))).toBe(false);
}, 400_000);

it("aborting a conflicting merge leaves both sides as they were", async () => {
  const worktree = await worktreePath();
  writeFileSync(join(repo, "a.txt"), "main side\n");
  git(repo, "commit", "-qam", "main side");
  await agentWrites(join(worktree, "a.txt"), "worktree side");
  const before = state(repo);
  const worktreeBefore = state(worktree);

  await openWorktreeMenu();
  await click(app.driver, "[data-testid=worktree-merge]");
  await until(app, async () => (await count(app, "[data-testid=merge-conflicts]")) === 1, "the conflicts");
  expect((await texts(app.driver, "[data-testid=merge-conflicts]"))[0]).toContain("a.txt");
  expect(readFileSync(join(repo, "a.txt"), "utf8")).toContain("<<<<<<<");
  await screenshotBothWidths(app, "worktree-conflicts");
  expect(await checkAccessibility(app.driver, "merge conflicts")).toEqual([]);

  await click(app.driver, "[data-testid=merge-abort]");
  await until(app, async () => (await count(app, "[data-testid=merge-conflicts]")) === 0, "the abort");
  expect(await lastNotice()).toContain("已中止合并");
  expect(state(repo)).toBe(before);
  expect(state(worktree)).toBe(worktreeBefore);
  expect(readFileSync(join(worktree, "a.txt"), "utf8")).toContain("worktree side");
}, 400_000);

it("removing a worktree with unmerged work asks first, naming it", async () => {
  const worktree = await worktreePath();
  // A commit of the worktree's own that no other branch holds, and two files never committed
  // (the one written after the restart and another).
  git(worktree, "commit", "-qam", "worktree side");
  writeFileSync(join(worktree, "scratch.txt"), "draft\n");
  await openWorktreeMenu();
  await click(app.driver, "[data-testid=worktree-remove]");
  await until(
    app,
    async () => (await count(app, "[data-testid=worktree-remove-dialog]")) === 1,
    "the question",
  );
  const asked = (await texts(app.driver, "[data-testid=worktree-remove-dialog]"))[0];
  expect(asked).toContain("2 个文件有未提交的更改");
  expect(asked).toContain("1 个提交没有合并到任何分支");
  expect(existsSync(worktree)).toBe(true);
  await screenshotBothWidths(app, "worktree-remove-ask");
  expect(await checkAccessibility(app.driver, "worktree removal question")).toEqual([]);
  await click(app.driver, "[data-testid=worktree-remove-confirm]");
  await until(app, async () => (await chipText()).includes("已删除"), "the removed worktree");
  expect(existsSync(worktree)).toBe(false);
}, 200_000);

it("lists the project's worktrees and cleans up one whose folder is gone", async () => {
  await click(app.driver, "[data-testid=new-menu-button]");
  await click(app.driver, "[data-testid=new-in-worktree]");
  await until(
    app,
    async () => (await chipText()).includes("corvane/") && !(await chipText()).includes("已删除"),
    "a second worktree",
  );
  const worktree = await worktreePath();
  rmSync(worktree, { recursive: true, force: true });
  await click(app.driver, "[data-testid=project-button]");
  await until(
    app,
    async () => (await count(app, "[data-testid=worktree-missing]")) === 1,
    "the missing worktree",
  );
  await screenshotBothWidths(app, "worktree-missing");
  expect(await checkAccessibility(app.driver, "project menu with a missing worktree")).toEqual([]);
  await clickText(app.driver, "清理");
  await until(app, async () => (await count(app, "[data-testid=worktree-missing]")) === 0, "the cleanup");
  expect(git(repo, "worktree", "list", "--porcelain")).not.toContain(worktree);
}, 200_000);
