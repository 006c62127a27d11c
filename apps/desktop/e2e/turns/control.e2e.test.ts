// Conversation control in the real app, with the real engine and the local service's built-in
// model: an earlier message edited and sent again takes the later turns and their files back, and
// "恢复" brings them back, also after a restart; a fork opens a tab (and an engine session)
// holding the conversation up to the message.
import { existsSync, readFileSync } from "node:fs";
import { join } from "node:path";

import { afterAll, beforeAll, expect, it } from "vitest";

import { checkAccessibility } from "../support/axe";
import { engineMessageRoles, engineOf, engineSessionsOf } from "../support/engine-probe";
import { type AppSession, screenshotBothWidths, screenshotThemes } from "../support/harness";
import { click, texts, waitForTestId } from "../workbench/page";
import type { LocalService } from "../workbench/service";
import {
  answerCard,
  count,
  idle,
  lastReply,
  newConversation,
  send,
  startSignedIn,
  until,
  restartApp,
} from "./turn-page";

let service: LocalService;
let app: AppSession;
let workspace = "";

beforeAll(async () => {
  ({ service, app, workspace } = await startSignedIn("control@example.com"));
  await newConversation(app);
});

afterAll(async () => {
  await app?.quit();
  service?.stop();
});

const read = (name: string) =>
  existsSync(join(workspace, name)) ? readFileSync(join(workspace, name), "utf8") : null;
const bubbles = () => texts(app.driver, ".user-bubble");
const replies = () => count(app, "[data-testid=assistant-message]");
const pagers = () => count(app, "[data-testid=version-pager]");
const versionCount = async () => (await texts(app.driver, "[data-testid=version-count]")).pop() ?? "";

/** Sends `text` and waits for its reply, allowing each write it asks for. */
async function turn(text: string, replyCount: number): Promise<void> {
  await send(app, text);
  await until(
    app,
    async () => {
      if ((await count(app, "[data-testid=permission-card]")) > 0) await answerCard(app, "允许一次");
      return (await idle(app)) && (await replies()) === replyCount;
    },
    "the reply to " + text.split("\n")[0],
    120_000,
  );
}

it("edits the first of three turns: the later turns' files go back, and 恢复 brings them back after a restart", async () => {
  await turn("第一轮", 1);
  await turn(`write: ${join(workspace, "two.txt")}\ntwo`, 2);
  await turn(`write: ${join(workspace, "three.txt")}\nthree`, 3);
  expect([read("two.txt"), read("three.txt")]).toEqual(["two", "three"]);

  // The menu shows on keyboard focus as on hover.
  await app.driver.executeScript(`document.querySelector("[data-testid=edit-message]").focus()`);
  await app.driver.sleep(400);
  expect(await checkAccessibility(app.driver, "message menu")).toEqual([]);
  await screenshotThemes(app, "message-menu");

  await click(app.driver, "[data-testid=edit-message]");
  await waitForTestId(app.driver, "edit-box");
  await app.driver.executeScript(
    `const el = document.querySelector(".edit-text");
     el.value = "第一轮，改过";
     el.dispatchEvent(new InputEvent("input", { bubbles: true }));`,
  );
  // The menus fade out as focus leaves them: checked once they are gone.
  await app.driver.sleep(400);
  expect(await checkAccessibility(app.driver, "edit in place")).toEqual([]);
  await screenshotThemes(app, "message-edit");
  await click(app.driver, "[data-testid=edit-send]");
  // The confirmation names the files that go back.
  await until(
    app,
    async () => (await count(app, "[data-testid=turn-undo-file]")) === 2,
    "the files to go back",
  );
  expect((await texts(app.driver, "[data-testid=turn-undo-file]")).join("|")).toMatch(/three\.txt.*two\.txt/);
  await screenshotBothWidths(app, "message-edit-confirm");
  await click(app.driver, "[data-testid=turn-undo-confirm]");
  await until(
    app,
    async () => (await idle(app)) && (await replies()) === 1,
    "the edited message's reply",
    120_000,
  );
  expect(await bubbles()).toEqual(["第一轮，改过"]);
  expect([read("two.txt"), read("three.txt")]).toEqual([null, null]);
  expect(await count(app, "[data-testid=rewind-line]")).toBe(1);
  await screenshotThemes(app, "message-rewound");

  // The rewind is kept with the tab: after a restart 恢复 still brings everything back.
  app = await restartApp(app, service);
  await until(
    app,
    async () => (await count(app, "[data-testid=rewind-restore]")) === 1,
    "the rewind after a restart",
    90_000,
  );
  await click(app.driver, "[data-testid=rewind-restore]");
  await until(app, async () => (await bubbles()).length === 3, "the restored messages");
  expect(await bubbles()).toEqual([
    "第一轮",
    `write: ${join(workspace, "two.txt")}\ntwo`,
    `write: ${join(workspace, "three.txt")}\nthree`,
  ]);
  expect([read("two.txt"), read("three.txt")]).toEqual(["two", "three"]);
  expect(await count(app, "[data-testid=rewind-line]")).toBe(0);
}, 400_000);

it("forks at the second message: a new tab and engine session holding those two", async () => {
  const tabs = await count(app, "[data-testid=tab]");
  const title = await app.driver.executeScript<string>(
    `return document.querySelector("[data-testid=tab].is-open").title`,
  );
  await app.driver.executeScript(
    `document.querySelectorAll("[data-testid=assistant-message] [data-testid=fork-message]")[0].click()`,
  );
  await until(app, async () => (await count(app, "[data-testid=tab]")) === tabs + 1, "the fork's tab");
  await until(
    app,
    async () => (await bubbles()).length === 1 && (await replies()) === 1,
    "the fork's thread",
  );
  const engine = engineOf(app.pid)!;
  const forks = (await engineSessionsOf(engine, workspace)).filter((s) => s.title.endsWith(" (分支)"));
  expect(forks.length).toBe(1);
  expect(forks[0].title).toBe(title + " (分支)");
  expect(
    await app.driver.executeScript<string>(
      `return document.querySelector("[data-testid=tab].is-open").title`,
    ),
  ).toBe(title + " (分支)");
  expect(await engineMessageRoles(engine, forks[0].id, workspace)).toEqual(["user", "assistant"]);
}, 120_000);

it("retries a failed reply, then a good one, and switches between the versions, also after a restart", async () => {
  await newConversation(app);
  // The engine tries the model again for about a minute before the turn fails.
  await turn("fail: 500", 1);
  expect(await count(app, ".message.assistant.failed")).toBe(1);
  await click(app.driver, "[data-testid=retry-turn]");
  // The retried turn fails the same way: stopped once the engine says it tries again.
  await until(
    app,
    async () => (await texts(app.driver, "[data-testid=working-line]")).some((t) => t.includes("次重试")),
    "the retried turn's retry line",
  );
  await click(app.driver, "[data-testid=stop-button]");
  await until(app, async () => (await idle(app)) && (await versionCount()) === "2/2", "the stopped retry");
  expect(await replies()).toBe(1);
  expect(await lastReply(app)).toContain("已停止");
  await click(app.driver, "[data-testid=version-prev]");
  await until(app, async () => (await versionCount()) === "1/2", "the first version");
  expect(await count(app, ".message.assistant.failed")).toBe(1);
  expect(await lastReply(app)).not.toContain("已停止");
  await click(app.driver, "[data-testid=version-next]");
  await until(app, async () => (await versionCount()) === "2/2", "the live version");
  expect(await lastReply(app)).toContain("已停止");

  // A good reply is retried from the keyboard's shortcut as well as from its menu.
  await turn("你好", 2);
  await app.driver.executeScript(
    `window.dispatchEvent(new KeyboardEvent("keydown", { key: "R", ctrlKey: true, shiftKey: true, bubbles: true, cancelable: true }))`,
  );
  await until(
    app,
    async () => (await idle(app)) && (await pagers()) === 2 && (await versionCount()) === "2/2",
    "the retried reply",
    120_000,
  );
  expect(await replies()).toBe(2);
  await app.driver.executeScript(`document.querySelector("[data-testid=version-prev]").focus()`);
  await app.driver.sleep(400);
  expect(await checkAccessibility(app.driver, "reply versions")).toEqual([]);
  await screenshotThemes(app, "reply-versions");

  app = await restartApp(app, service);
  await until(app, async () => (await pagers()) === 2, "the versions after a restart", 90_000);
  expect(await texts(app.driver, "[data-testid=version-count]")).toEqual(["2/2", "2/2"]);
}, 400_000);
