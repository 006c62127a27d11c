// Conversations through a restart of the real app: two conversations with turns come back with
// their threads (a reply's tool count as it was shown), the palette finds one by a word of its reply
// and opens it there, and a deleted conversation is gone from the history. Also screenshots of the
// palette and of find.
import { afterAll, beforeAll, expect, it } from "vitest";

import {
  type AppSession,
  launchApp,
  localStorageOf,
  restoreLocalStorage,
  waitForPage,
} from "../support/harness";
import {
  count,
  idle,
  lastReplyRows,
  newConversation,
  send,
  signIn,
  toggleRow,
  until,
} from "../turns/turn-page";
import { click, texts, waitForTestId } from "../workbench/page";
import { type LocalService, startLocalService } from "../workbench/service";

let service: LocalService;
let app: AppSession | null = null;

// The word sits past the 28 characters a title keeps, so only the messages can find it.
const ALPHA = "first conversation about the quokka word: quokkaword";
// A tool the engine runs without asking: its part goes pending, running, completed, and is one call.
const BETA = 'second conversation on other things entirely\ncall: glob {"pattern":"*.none"}';
const ONE_TOOL = "使用了 1 个工具";

async function launch(home?: string): Promise<AppSession> {
  app = await launchApp({ env: { CORVANE_SERVICE_ORIGIN: service.origin }, home });
  await waitForPage(app.driver);
  return app;
}

const bubbles = (a: AppSession) => texts(a.driver, ".user-bubble");

/** Types into the palette's search field through the page. */
async function searchFor(a: AppSession, query: string): Promise<void> {
  await click(a.driver, "button[title='搜索']");
  await waitForTestId(a.driver, "search-palette");
  await a.driver.executeScript(
    `const el = document.querySelector(".palette-input");
     el.value = arguments[0];
     el.dispatchEvent(new InputEvent("input", { bubbles: true }));`,
    query,
  );
}

async function clickTab(a: AppSession, title: string): Promise<void> {
  const pressed = await a.driver.executeScript<boolean>(
    `const tab = [...document.querySelectorAll("[data-testid=tab]")].find((t) => t.textContent.includes(arguments[0]));
     tab?.click();
     return !!tab;`,
    title,
  );
  expect(pressed, "a tab titled " + title).toBe(true);
}

beforeAll(async () => {
  service = await startLocalService();
});

afterAll(async () => {
  await app?.quit();
  service?.stop();
});

it("brings both conversations back with their threads after a restart", async () => {
  const first = await launch();
  await signIn(first, service, "history@example.com");
  for (const prompt of [ALPHA, BETA]) {
    await newConversation(first);
    await send(first, prompt);
    // the engine's first turn also loads its provider, which can take minutes on a busy machine
    await until(first, () => idle(first), "the end of the turn", 300_000);
    await until(
      first,
      async () => (await count(first, "[data-testid=assistant-message]")) === 1,
      "the reply",
    );
  }
  expect(await texts(first.driver, ".tool-count")).toEqual([ONE_TOOL]);
  await until(first, async () => (await lastReplyRows(first))[0]?.state === "done", "the done row", 10_000);
  const rows = await lastReplyRows(first);
  expect(rows).toEqual([expect.objectContaining({ tool: "glob", state: "done", open: false })]);
  expect(rows[0].text).toMatch(/glob\s*\*\.none\s*0 个匹配/);
  const home = first.home;
  // A web view under the driver keeps local storage in memory only (a normal run writes it to
  // the app's data folder), so the saved tabs are carried over to the restarted app by hand.
  const stored = await localStorageOf(first.driver);
  expect(JSON.parse(stored["corvane.tabs"] ?? "null"), "the saved tabs").not.toBeNull();
  await first.quit();
  app = null;

  const second = await launch(home);
  await restoreLocalStorage(second.driver, stored);
  await waitForTestId(second.driver, "workbench", 60_000);
  const titles = await texts(second.driver, "[data-testid=tab] .tab-title");
  expect(titles).toEqual([BETA.slice(0, 28), ALPHA.slice(0, 28)]);
  // the open tab was the second conversation; its thread is read back from the engine
  await until(second, async () => (await bubbles(second)).join() === BETA, "the open thread", 90_000);
  await until(
    second,
    async () => (await count(second, "[data-testid=assistant-message]")) === 1,
    "its reply",
  );
  expect(await texts(second.driver, ".tool-count")).toEqual([ONE_TOOL]);
  // The row as it was shown live, apart from the time the call took.
  const seconds = (shown: typeof rows) =>
    shown.map((r) => ({ ...r, text: r.text.replace(/[\d.]+ (毫秒|秒)$/, "") }));
  expect(seconds(await lastReplyRows(second))).toEqual(seconds(rows));
  await toggleRow(second, 0);
  expect((await lastReplyRows(second))[0]).toMatchObject({
    open: true,
    text: expect.stringContaining("无匹配"),
  });
  await second.screenshot("history-restored");
  await clickTab(second, ALPHA.slice(0, 20));
  await until(second, async () => (await bubbles(second)).join() === ALPHA, "the other thread");
}, 900_000);

it("finds a conversation by a word of its reply and opens it at the hit", async () => {
  const a = app!;
  await click(a.driver, "button[title='新建对话']");
  await searchFor(a, "QUOKKAWORD");
  await until(a, async () => (await count(a, "[data-testid=history-excerpt]")) > 0, "a message hit", 90_000);
  expect((await texts(a.driver, "[data-testid=history-excerpt] mark"))[0].toLowerCase()).toBe("quokkaword");
  await a.screenshot("history-palette-hit");
  await click(a.driver, "[data-testid=history-excerpt]");
  await until(a, async () => (await count(a, ".message-slot.hit")) === 1, "the hit marked in the thread");
  expect((await bubbles(a)).join()).toBe(ALPHA);
  expect(await count(a, ".message-slot.hit mark.found")).toBeGreaterThan(0);
}, 120_000);

it("finds words in the open thread with Ctrl+F", async () => {
  const a = app!;
  await a.driver.executeScript(
    `window.dispatchEvent(new KeyboardEvent("keydown", { key: "f", ctrlKey: true, bubbles: true, cancelable: true }));`,
  );
  await waitForTestId(a.driver, "find-bar");
  await a.driver.executeScript(
    `const el = document.querySelector(".find-input");
     el.value = "conversation";
     el.dispatchEvent(new InputEvent("input", { bubbles: true }));`,
  );
  await until(
    a,
    async () => /^1\/\d+$/.test((await texts(a.driver, "[data-testid=find-count]"))[0]),
    "the count",
  );
  await a.screenshot("history-find");
  expect(await count(a, "mark.found.current")).toBe(1);
  await a.driver.executeScript(
    `document.querySelector(".find-input").dispatchEvent(new KeyboardEvent("keydown", { key: "Escape", bubbles: true }));`,
  );
  expect(await count(a, "[data-testid=find-bar]")).toBe(0);
});

it("deletes a conversation from the history", async () => {
  const a = app!;
  await searchFor(a, "");
  await until(a, async () => (await count(a, "[data-testid=history-row]")) >= 2, "the history rows", 30_000);
  const before = await count(a, "[data-testid=history-row]");
  // the rows show the engine's session titles: both were renamed from the engine's default
  const rows = (await texts(a.driver, "[data-testid=history-row]")).join();
  for (const prompt of [ALPHA, BETA]) expect(rows).toContain(prompt.slice(0, 28));
  const pressed = await a.driver.executeScript<boolean>(
    `const row = [...document.querySelectorAll("[data-testid=history-row]")].find((r) => r.textContent.includes(arguments[0]));
     const button = row && [...row.querySelectorAll("button")].find((b) => b.textContent.trim() === "删除会话");
     button?.click();
     return !!button;`,
    BETA.slice(0, 20),
  );
  expect(pressed).toBe(true);
  await a.driver.executeScript(
    `[...document.querySelectorAll("[data-testid=history-row] button")].find((b) => b.textContent.trim() === "确认删除").click();`,
  );
  await until(a, async () => (await count(a, "[data-testid=history-row]")) === before - 1, "the row gone");
  expect((await texts(a.driver, "[data-testid=history-row]")).join()).not.toContain(BETA.slice(0, 20));
  expect((await texts(a.driver, "[data-testid=tab] .tab-title")).join()).not.toContain(BETA.slice(0, 20));
}, 60_000);
