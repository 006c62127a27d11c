// What the agent does, through the real app, engine and built-in model: one turn reads, searches,
// writes, edits, runs a command, sets its todo list and hands work to a subagent (whose command
// asks from the conversation's own cards); each call is a row with its state, opens, and comes
// back the same after a restart, and the todo pill reads the list. The agent's questions are
// cards in the thread: one answered with an option, one skipped, and the turn goes on after each.
import { mkdirSync, readFileSync, writeFileSync } from "node:fs";
import { join } from "node:path";

import { afterAll, beforeAll, expect, it } from "vitest";

import { checkAccessibility } from "../support/axe";
import {
  type AppSession,
  launchApp,
  localStorageOf,
  restoreLocalStorage,
  screenshotBothWidths,
  waitForPage,
} from "../support/harness";
import { texts, waitForTestId } from "../workbench/page";
import { type LocalService, startLocalService } from "../workbench/service";
import {
  count,
  idle,
  lastReply,
  lastReplyRows,
  newConversation,
  send,
  signIn,
  until,
  type ShownRow,
} from "./turn-page";

let service: LocalService;
let app: AppSession | null = null;

const TOOLS = ["read", "grep", "write", "edit", "bash", "todowrite", "task"];
const TODOS = [
  { content: "读笔记", status: "completed", priority: "high" },
  { content: "改文件", status: "in_progress", priority: "high" },
  { content: "写总结", status: "pending", priority: "low" },
];

async function launch(home?: string): Promise<AppSession> {
  app = await launchApp({ env: { CORVANE_SERVICE_ORIGIN: service.origin }, home });
  await waitForPage(app.driver);
  return app;
}

/** Allows each card as it comes until the turn ends; how many were allowed. */
async function allowUntilIdle(a: AppSession): Promise<number> {
  let allowed = 0;
  await until(
    a,
    async () => {
      const pressed = await a.driver.executeScript<boolean>(
        `const hit = [...document.querySelectorAll("[data-testid=permission-card] button")]
           .find((b) => b.textContent.trim() === "允许一次" && !b.disabled);
         hit?.click();
         return !!hit;`,
      );
      if (pressed) allowed++;
      return !pressed && (await idle(a));
    },
    "the end of the turn",
    300_000,
  );
  return allowed;
}

/** The top-level rows of the reply with the most (a subagent's rows sit inside its task's row). */
async function topRows(a: AppSession): Promise<ShownRow[]> {
  return a.driver.executeScript<ShownRow[]>(
    `const rowsOf = (r) => r.querySelectorAll(':scope > .tool-rows > [data-testid=tool-row]').length;
     const m = [...document.querySelectorAll('[data-testid=assistant-message]')].reduce((a, b) => (rowsOf(b) >= rowsOf(a) ? b : a));
     return [...m.querySelectorAll(':scope > .tool-rows > [data-testid=tool-row]')].map((r) => ({
       tool: r.dataset.tool, state: r.dataset.state,
       open: r.querySelector('button').getAttribute('aria-expanded') === 'true',
       text: r.querySelector('button').textContent }));`,
  );
}

async function toggleTop(a: AppSession, tool: string): Promise<void> {
  await a.driver.executeScript(
    `const rowsOf = (r) => r.querySelectorAll(':scope > .tool-rows > [data-testid=tool-row]').length;
     const m = [...document.querySelectorAll('[data-testid=assistant-message]')].reduce((a, b) => (rowsOf(b) >= rowsOf(a) ? b : a));
     m.querySelector(':scope > .tool-rows > [data-tool=' + arguments[0] + '] > button').click();`,
    tool,
  );
}

const withoutTimes = (rows: ShownRow[]) =>
  rows.map((r) => ({ ...r, text: r.text.replace(/[\d.]+ (毫秒|秒)|\d+ 分 \d+ 秒/g, "") }));

async function screenshotThemes(a: AppSession, name: string, show = ""): Promise<void> {
  if (show)
    await a.driver.executeScript(
      "[...document.querySelectorAll(arguments[0])].pop()?.scrollIntoView({ block: 'start' })",
      show,
    );
  for (const theme of ["light", "dark"]) {
    await a.driver.executeScript("document.documentElement.dataset.theme = arguments[0]", theme);
    await screenshotBothWidths(a, name + "-" + theme);
  }
  await a.driver.executeScript("document.documentElement.dataset.theme = 'light'");
}

beforeAll(async () => {
  service = await startLocalService();
});

afterAll(async () => {
  await app?.quit();
  service?.stop();
});

it("asks the user: an answer with an option and a skip, the turn going on after each", async () => {
  const a = await launch();
  await signIn(a, service, "agent-work@example.com");
  await newConversation(a);
  const question = {
    questions: [
      {
        header: "颜色",
        question: "按钮用哪个颜色？",
        options: [
          { label: "红", description: "醒目" },
          { label: "蓝", description: "沉稳" },
        ],
      },
    ],
  };
  await send(a, "call: question " + JSON.stringify(question));
  await until(a, async () => (await count(a, "[data-testid=question-card]")) === 1, "the question", 300_000);
  expect((await texts(a.driver, "[data-testid=question-card]"))[0]).toMatch(
    /颜色[\s\S]*按钮用哪个颜色？[\s\S]*红[\s\S]*醒目[\s\S]*蓝/,
  );
  expect(await count(a, "[data-testid=question-card] input[type=radio]")).toBe(2);
  expect(await a.driver.executeScript("return document.querySelector('.question-input').placeholder")).toBe(
    "输入你的回答…",
  );
  // Nothing picked yet: only 跳过 can be pressed.
  const answerDisabled = () =>
    a.driver.executeScript<boolean>(
      `return [...document.querySelectorAll("[data-testid=question-card] button")].find((b) => b.textContent.trim() === "回答").disabled`,
    );
  expect(await answerDisabled()).toBe(true);
  expect(await checkAccessibility(a.driver, "a question card")).toEqual([]);
  await screenshotThemes(a, "agent-question");
  await a.driver.executeScript(
    `[...document.querySelectorAll(".question-option")].find((o) => o.textContent.includes("蓝")).querySelector("input").click();`,
  );
  expect(await answerDisabled()).toBe(false);
  await a.driver.executeScript(
    `[...document.querySelectorAll("[data-testid=question-card] button")].find((b) => b.textContent.trim() === "回答").click();`,
  );
  await until(a, () => idle(a), "the end of the answered turn", 120_000);
  expect(await count(a, "[data-testid=question-card]")).toBe(0);
  expect(await lastReply(a)).toMatch(/工具 question 已完成[\s\S]*蓝/);
  expect(await lastReplyRows(a)).toEqual([
    expect.objectContaining({ tool: "question", state: "done", text: expect.stringContaining("蓝") }),
  ]);

  // Multiple choices with checkboxes; skipped, the turn ends without waiting.
  const several = { questions: [{ ...question.questions[0], header: "范围", multiple: true }] };
  await send(a, "call: question " + JSON.stringify(several));
  await until(
    a,
    async () => (await count(a, "[data-testid=question-card]")) === 1,
    "the second question",
    120_000,
  );
  expect(await count(a, "[data-testid=question-card] input[type=checkbox]")).toBe(2);
  await a.driver.executeScript(
    `[...document.querySelectorAll("[data-testid=question-card] button")].find((b) => b.textContent.trim() === "跳过").click();`,
  );
  await until(a, () => idle(a), "the end of the skipped turn", 120_000);
  expect(await count(a, "[data-testid=question-card]")).toBe(0);
  expect((await lastReplyRows(a))[0]).toMatchObject({ tool: "question", state: "rejected" });
}, 600_000);

it("shows each call of a turn as a row, a subagent's inside its task, the same after a restart", async () => {
  let a = app!;
  const workspace = join(a.home, "Documents/Corvane");
  mkdirSync(workspace, { recursive: true });
  writeFileSync(join(workspace, "notes.txt"), "first line\nTODO check the rows\nlast line\n");
  writeFileSync(join(workspace, "edit-me.txt"), "colour = red\n");
  await newConversation(a);
  const prompt = [
    "read: notes.txt",
    'call: grep {"pattern":"TODO","include":"*.txt"}',
    "call: write " + JSON.stringify({ filePath: join(workspace, "made.txt"), content: "one\ntwo\n" }),
    "call: edit " +
      JSON.stringify({ filePath: join(workspace, "edit-me.txt"), oldString: "red", newString: "blue" }),
    "run: echo rows-ok",
    "call: todowrite " + JSON.stringify({ todos: TODOS }),
    "call: task " +
      JSON.stringify({
        description: "看笔记",
        prompt: "read: notes.txt\nrun: echo from-sub",
        subagent_type: "general",
      }),
  ].join("\n");
  await send(a, prompt);
  // Cards for the write, the edit, the command and the subagent's command, as they come.
  await until(a, async () => (await count(a, "[data-testid=permission-card]")) > 0, "a card", 300_000);
  await until(a, async () => (await topRows(a)).some((r) => r.state === "waiting"), "a waiting row", 30_000);
  const allowed = await allowUntilIdle(a);
  expect(allowed).toBeGreaterThanOrEqual(4);
  expect(readFileSync(join(workspace, "made.txt"), "utf8")).toBe("one\ntwo\n");
  expect(readFileSync(join(workspace, "edit-me.txt"), "utf8")).toBe("colour = blue\n");

  await until(a, async () => (await topRows(a)).every((r) => r.state === "done"), "every row done", 30_000);
  const rows = await topRows(a);
  expect(rows.map((r) => r.tool)).toEqual(TOOLS);
  expect(rows.every((r) => !r.open)).toBe(true);
  const text = (tool: string) => rows.find((r) => r.tool === tool)!.text;
  expect(text("read")).toMatch(/notes\.txt/);
  expect(text("grep")).toMatch(/TODO.*1 个匹配/);
  expect(text("write")).toMatch(/made\.txt.*\+2 −0/);
  expect(text("edit")).toMatch(/edit-me\.txt.*\+1 −1/);
  expect(text("bash")).toMatch(/echo rows-ok.*退出码 0/);
  expect(text("todowrite")).toMatch(/改文件.*1\/3/);
  expect(text("task")).toMatch(/general · 看笔记/);
  expect(await texts(a.driver, ".message.assistant .tool-count")).toContain("使用了 7 个工具");

  // Each row opens; the subagent's rows sit collapsed inside its task.
  for (const tool of TOOLS) await toggleTop(a, tool);
  expect((await topRows(a)).every((r) => r.open)).toBe(true);
  const nested = await a.driver.executeScript<{ tool: string; state: string; open: boolean }[]>(
    `return [...document.querySelectorAll('[data-tool=task] .tool-row-body [data-testid=tool-row]')].map((r) => ({
       tool: r.dataset.tool, state: r.dataset.state,
       open: r.querySelector('button').getAttribute('aria-expanded') === 'true' }));`,
  );
  expect(nested).toEqual([
    { tool: "read", state: "done", open: false },
    { tool: "bash", state: "done", open: false },
  ]);
  expect(await texts(a.driver, "[data-tool=todowrite] .todo-item")).toEqual([
    "✓读笔记",
    "◐改文件",
    "○写总结",
  ]);
  expect(await texts(a.driver, "[data-tool=bash] .tool-row-body")).toEqual([
    expect.stringContaining("rows-ok"),
  ]);
  expect(await texts(a.driver, "[data-tool=bash] .tool-row-body .tool-row-note")).toEqual([
    expect.stringMatching(/^(沙箱：工作区可写|沙箱不可用：.*)$/),
  ]);
  expect(await texts(a.driver, "[data-tool=edit] .tool-row-body tr.is-add .diff-text")).toEqual([
    "colour = blue",
  ]);
  expect(await checkAccessibility(a.driver, "the rows of a turn, opened")).toEqual([]);
  await screenshotThemes(a, "agent-rows-open", ".message.assistant > .tool-rows");
  // The edit's file opens in the review panel.
  await a.driver.executeScript("document.querySelector('[data-tool=edit] .tool-row-open').click()");
  await waitForTestId(a.driver, "review-panel", 10_000);
  await until(
    a,
    async () => (await texts(a.driver, "[data-testid=review-panel]")).join().includes("colour = blue"),
    "the file in the review panel",
    20_000,
  );
  await a.driver.executeScript(
    "document.querySelector('[data-testid=review-panel] button[title=关闭]').click()",
  );
  for (const tool of TOOLS) await toggleTop(a, tool);

  // The pinned list reads done of all and opens to the list.
  expect(await texts(a.driver, "[data-testid=todo-pill]")).toEqual(["待办 1/3"]);
  await a.driver.executeScript("document.querySelector('[data-testid=todo-pill]').click()");
  expect(await texts(a.driver, "[data-testid=todo-pop] .todo-item")).toEqual([
    "✓读笔记",
    "◐改文件",
    "○写总结",
  ]);
  expect(await checkAccessibility(a.driver, "the todo list, opened")).toEqual([]);
  await screenshotThemes(a, "agent-todo-pill");
  await a.driver.executeScript("document.querySelector('[data-testid=todo-pill]').click()");

  // A question still open when the app quits is asked again after the restart.
  const later = {
    questions: [{ header: "收尾", question: "还要做什么？", options: [{ label: "提交", description: "" }] }],
  };
  await send(a, "call: question " + JSON.stringify(later));
  await until(
    a,
    async () => (await count(a, "[data-testid=question-card]")) === 1,
    "the open question",
    120_000,
  );

  // After a restart the rows come back from the engine as they were shown.
  const home = a.home;
  const stored = await localStorageOf(a.driver);
  await a.quit();
  app = null;
  a = await launch(home);
  await restoreLocalStorage(a.driver, stored);
  await waitForTestId(a.driver, "workbench", 60_000);
  await until(
    a,
    async () => (await topRows(a).catch(() => [])).length === TOOLS.length,
    "the restored rows",
    120_000,
  );
  expect(withoutTimes(await topRows(a))).toEqual(withoutTimes(rows));
  await toggleTop(a, "task");
  await until(
    a,
    async () => (await count(a, "[data-tool=task] .tool-row-body [data-testid=tool-row]")) === 2,
    "the subagent's restored rows",
    30_000,
  );
  expect(await texts(a.driver, "[data-testid=todo-pill]")).toEqual(["待办 1/3"]);
  await a.screenshot("agent-rows-restored");

  // The engine that asked has gone with the app: the answer, written in, goes out as the next
  // message and the conversation goes on.
  await until(
    a,
    async () => (await count(a, "[data-testid=question-card]")) === 1,
    "the question again",
    30_000,
  );
  expect((await texts(a.driver, "[data-testid=question-card]"))[0]).toContain("还要做什么？");
  await a.driver.executeScript(
    `const el = document.querySelector(".question-input");
     el.value = "写文档";
     el.dispatchEvent(new InputEvent("input", { bubbles: true }));`,
  );
  await a.driver.executeScript(
    `[...document.querySelectorAll("[data-testid=question-card] button")].find((b) => b.textContent.trim() === "回答").click();`,
  );
  await until(a, async () => (await lastReply(a)).includes("写文档"), "the reply to the answer", 120_000);
  await until(a, () => idle(a), "the end of the answer's turn", 120_000);
  expect(await count(a, "[data-testid=question-card]")).toBe(0);
  // Its call was left behind by the engine that asked: no spinner runs on for it.
  expect(
    await a.driver.executeScript(
      "return [...document.querySelectorAll('[data-tool=question]')].pop().dataset.state",
    ),
  ).toBe("failed");
  expect(await texts(a.driver, "[data-tool=question] .tool-row-error")).toEqual([
    "未完成：内核在它结束前已停止",
  ]);
}, 900_000);
