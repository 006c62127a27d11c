// Two conversations at once in the real app, with the real engine and the built-in model: both
// stream together, each answers its own permission card, stopping one leaves the other running,
// the tabs show which run and which wait, undo leaves alone what the other turn changed, and a
// running tab asks before it closes.
import { existsSync, readFileSync } from "node:fs";
import { join } from "node:path";

import { afterAll, beforeAll, expect, it } from "vitest";

import { checkAccessibility } from "../support/axe";
import { type AppSession, screenshotBothWidths, screenshotThemes } from "../support/harness";
import { click, texts } from "../workbench/page";
import type { LocalService } from "../workbench/service";
import {
  answerCard,
  cardShown,
  count,
  idle,
  lastReply,
  newConversation,
  send,
  startSignedIn,
  until,
} from "./turn-page";

let service: LocalService;
let app: AppSession;
let workspace = "";

beforeAll(async () => {
  ({ service, app, workspace } = await startSignedIn("parallel@example.com"));
});

afterAll(async () => {
  await app?.quit();
  service?.stop();
});

/** The tabs from left to right: title and state ("running", "waiting" or ""). */
function tabs(): Promise<{ title: string; state: string; open: boolean }[]> {
  return app.driver.executeScript(
    `return [...document.querySelectorAll("[data-testid=tab]")].map((t) => ({
       title: t.querySelector(".tab-title").textContent,
       state: t.dataset.state ?? "",
       open: t.getAttribute("aria-selected") === "true",
     }));`,
  );
}

it("two conversations each wait on their own card, and each card is answered in its own tab", async () => {
  await newConversation(app);
  await send(app, "run: echo from-a > a.txt");
  await until(app, () => cardShown(app), "the first card", 150_000);
  // The tab is titled once the turn ends; until then it is the only "新的对话" that waits.
  await newConversation(app);
  await send(app, "run: echo from-b > b.txt");
  await until(app, () => cardShown(app), "the second card", 150_000);
  expect(await texts(app.driver, "[data-testid=permission-card]")).toEqual([
    expect.stringContaining("from-b"),
  ]);
  expect((await tabs()).map((t) => t.state)).toEqual(["waiting", "waiting"]);
  // The second turn started while the first worked in the same folder.
  expect(await texts(app.driver, "[data-testid=turn-notice]")).toEqual([
    expect.stringContaining("另一个对话正在这个文件夹里工作"),
  ]);
  expect(await checkAccessibility(app.driver, "parallel tabs waiting")).toEqual([]);
  await screenshotThemes(app, "parallel-tabs-waiting");

  expect(await answerCard(app, "允许一次")).toBe(true);
  await until(app, () => idle(app), "the second turn's end", 120_000);
  expect(readFileSync(join(workspace, "b.txt"), "utf8")).toBe("from-b\n");
  expect(existsSync(join(workspace, "a.txt"))).toBe(false);
  // The first tab still waits for its answer: open it and answer there.
  await until(app, async () => (await tabs())[1].state === "waiting", "the first tab still waiting", 10_000);
  await app.driver.executeScript(`document.querySelectorAll("[data-testid=tab]")[1].click()`);
  await until(app, () => cardShown(app), "the first card again", 10_000);
  expect(await texts(app.driver, "[data-testid=permission-card]")).toEqual([
    expect.stringContaining("from-a"),
  ]);
  expect(await answerCard(app, "允许一次")).toBe(true);
  await until(app, () => idle(app), "the first turn's end", 120_000);
  expect(readFileSync(join(workspace, "a.txt"), "utf8")).toBe("from-a\n");
  expect((await tabs()).map((t) => t.state)).toEqual(["", ""]);

  // The second turn ran inside the first one's time: the first one's undo names b.txt, which the
  // other conversation wrote, and leaves it alone unless ticked.
  await click(app.driver, "[data-testid=turn-undo]");
  await until(app, async () => (await count(app, "[data-testid=turn-undo-shared]")) === 1, "the shared file");
  expect(await texts(app.driver, "[data-testid=turn-undo-shared]")).toEqual([
    expect.stringMatching(/^对话“run: echo from-b > b\.txt”也改过此文件$/),
  ]);
  expect(await checkAccessibility(app.driver, "undo with a shared file")).toEqual([]);
  await screenshotThemes(app, "parallel-undo-shared");
  await click(app.driver, "[data-testid=turn-undo-confirm]");
  await until(app, async () => (await count(app, "[data-testid=turn-undo-dialog]")) === 0, "the undone turn");
  expect(existsSync(join(workspace, "a.txt"))).toBe(false);
  expect(readFileSync(join(workspace, "b.txt"), "utf8")).toBe("from-b\n");
}, 420_000);

it("two replies stream at once; stopping one leaves the other running", async () => {
  await newConversation(app);
  await send(app, "slow: 40\nlong: 3000");
  await until(
    app,
    async () => (await lastReply(app)).includes("the local model streams"),
    "the first stream",
  );
  await newConversation(app);
  await send(app, "slow: 40\nlong: 3000");
  await until(
    app,
    async () => (await count(app, "[data-testid=tab][data-state=running]")) === 2,
    "two running tabs",
  );
  await screenshotThemes(app, "parallel-tabs-running");
  // The first tab's reply grew while the second tab was open: its stream was never closed.
  const words = async () => (await lastReply(app)).split(" ").length;
  await app.driver.executeScript(`document.querySelectorAll("[data-testid=tab]")[1].click()`);
  const before = await words();
  await until(app, async () => (await words()) > before + 20, "the first reply growing");
  await click(app.driver, "[data-testid=stop-button]");
  await until(app, () => idle(app), "the stopped first turn", 30_000);
  const stopped = await lastReply(app);
  expect(stopped.split(" ").length).toBeLessThan(3000);
  expect((await tabs()).map((t) => t.state)).toEqual(["running", "", "", ""]);
  // The second turn goes on, and streams on after the first stopped.
  await app.driver.executeScript(`document.querySelectorAll("[data-testid=tab]")[0].click()`);
  const second = await words();
  await until(app, async () => (await words()) > second + 20, "the second reply still growing");
  expect(await count(app, "[data-testid=stop-button]")).toBe(1);
  expect(await lastReply(app)).not.toBe(stopped);

  // Closing the running tab asks first; 取消 keeps it, 停止并关闭 stops and closes it.
  const closeFirst = () =>
    app.driver.executeScript(`document.querySelectorAll("[data-testid=tab] .tab-close")[0].click()`);
  await closeFirst();
  await until(
    app,
    async () => (await count(app, "[data-testid=close-running-dialog]")) === 1,
    "the close question",
  );
  expect(await checkAccessibility(app.driver, "close running tab")).toEqual([]);
  await screenshotBothWidths(app, "parallel-close-running");
  await app.driver.executeScript(
    `[...document.querySelectorAll("[data-testid=close-running-dialog] button")].find((b) => b.textContent === "取消").click()`,
  );
  expect((await tabs()).length).toBe(4);
  await closeFirst();
  await click(app.driver, "[data-testid=close-running-confirm]");
  await until(app, async () => (await tabs()).length === 3, "the closed tab");
  expect((await tabs()).map((t) => t.state)).toEqual(["", "", ""]);
}, 300_000);
