// The context panel in the real app: after a turn it shows the conversation's figures, the Plan
// mode reaches the engine with the next turn, and every export writes a new file holding exactly
// the conversation on screen.
import { readdirSync, readFileSync } from "node:fs";
import { dirname, join } from "node:path";

import { afterAll, beforeAll, expect, it } from "vitest";

import { type AppSession, launchApp, waitForPage } from "../support/harness";
import { click, texts } from "../workbench/page";
import { type LocalService, startLocalService } from "../workbench/service";
import { count, idle, newConversation, send, signIn, typeInComposer, until } from "../turns/turn-page";

let service: LocalService;
let app: AppSession;
const exports: string[] = [];

/** The panel's figures by label. */
async function stats(): Promise<Record<string, string>> {
  return app.driver.executeScript<Record<string, string>>(
    `return Object.fromEntries([...document.querySelectorAll("[data-testid=inspector-stats] .stat")]
       .map((s) => [s.querySelector("dt").textContent, s.querySelector("dd").textContent]));`,
  );
}

async function status(): Promise<string> {
  return (await texts(app.driver, "[data-testid=inspector-status] span"))[0] ?? "";
}

/** Presses an export button and answers the path the status line names. */
async function exportWith(testId: string): Promise<string> {
  const before = await status();
  await until(
    app,
    () =>
      app.driver.executeScript<boolean>(
        `const b = document.querySelector("[data-testid=${testId}]");
         if (!b || b.disabled) return false;
         b.click();
         return true;`,
      ),
    "the export button",
  );
  await until(
    app,
    async () => (await status()).startsWith("已导出到 ") && (await status()) !== before,
    "the export",
  );
  const path = (await status()).slice("已导出到 ".length);
  exports.push(path);
  return path;
}

/** The raw JSON of every message entry in the panel. */
async function rawMessages(): Promise<{ info: { role: string; agent?: string } }[]> {
  const json = await texts(app.driver, "[data-testid=raw-entry] pre");
  return json.map((text) => JSON.parse(text));
}

beforeAll(async () => {
  service = await startLocalService();
  app = await launchApp({ env: { CORVANE_SERVICE_ORIGIN: service.origin } });
  await waitForPage(app.driver);
  // On a loaded machine the engine may take longer than the usual minute to come up.
  await signIn(app, service, "inspector@example.com").catch(() =>
    until(app, async () => (await count(app, "[data-testid=engine-dot]")) === 1, "the engine", 180_000),
  );
}, 300_000);

afterAll(async () => {
  await app?.quit();
  service?.stop();
});

it("after a turn the panel counts the conversation's messages and tokens", async () => {
  await newConversation(app);
  await send(app, "hello inspector");
  await until(app, () => idle(app), "the end of the turn", 120_000);
  await typeInComposer(app, "/context", "Enter");
  await until(app, async () => (await stats())["消息数"] === "2", "the figures");
  const figures = await stats();
  expect(figures["会话"]).toBe("hello inspector");
  expect(figures["用户消息"]).toBe("1");
  expect(figures["助手消息"]).toBe("1");
  // Read from the engine's configured providers.
  expect(figures["上下文限制"]).not.toBe("—");
  expect(Number(figures["词元总数"].replace(/,/g, ""))).toBeGreaterThan(0);
  expect(await count(app, "[data-testid=raw-entry]")).toBe(2);
  await app.screenshot("inspector-1180");
  // The window cannot be narrower than 900 px; the narrowest it gets is the look to check.
  await app.driver.manage().window().setRect({ width: 900, height: 800 });
  await app.screenshot("inspector-900");
  await app.driver.manage().window().setRect({ width: 1180, height: 800 });
}, 180_000);

it("switching to Plan sends the next turn with the plan agent", async () => {
  await click(app.driver, "[data-testid=mode-plan]");
  expect(await app.driver.executeScript<string>("return localStorage.getItem('corvane.agentMode')")).toBe(
    "plan",
  );
  await send(app, "now only plan");
  await until(app, () => idle(app), "the end of the plan turn", 120_000);
  await click(app.driver, "[data-testid=inspector] .inspector-actions button");
  await until(app, async () => (await count(app, "[data-testid=raw-entry]")) === 4, "the refreshed messages");
  const users = (await rawMessages()).filter((m) => m.info.role === "user");
  expect(users.map((m) => m.info.agent)).toEqual(["build", "plan"]);
  await app.driver.executeScript(
    `document.querySelector("[data-testid=raw-entry]").open = true;
     const body = document.querySelector(".side-panel-body");
     body.scrollTop = body.scrollHeight;`,
  );
  await app.screenshot("inspector-raw-messages");
  await click(app.driver, "[data-testid=mode-build]");
}, 180_000);

it("exports the conversation as JSON twice within a minute into two files, and as Markdown", async () => {
  const first = await exportWith("export-json");
  const second = await exportWith("export-json");
  expect(second).not.toBe(first);
  for (const path of [first, second]) {
    const payload = JSON.parse(readFileSync(path, "utf8"));
    expect(payload.messages).toHaveLength(4);
    expect(payload.messages.map((m: { info: { role: string } }) => m.info.role)).toEqual([
      "user",
      "assistant",
      "user",
      "assistant",
    ]);
    expect(payload.messages[0].parts.some((p: { text?: string }) => p.text === "hello inspector")).toBe(true);
  }
  const markdown = readFileSync(await exportWith("export-markdown"), "utf8");
  expect(markdown).toMatch(/^# hello inspector\n\n## 用户[^\n]*\n\nhello inspector\n/);
  await app.screenshot("inspector-exported");
}, 300_000);

it("/export writes the open conversation, also with the panel closed after showing another one", async () => {
  const folder = dirname(exports[0]);
  const existing = new Set(readdirSync(folder));
  await click(app.driver, "[data-testid=side-panel] [aria-label='关闭']");
  await newConversation(app);
  await send(app, "second conversation");
  await until(app, () => idle(app), "the end of the turn", 120_000);
  await typeInComposer(app, "/export", "Enter");
  let added: string[] = [];
  await until(
    app,
    async () =>
      (added = readdirSync(folder).filter((f) => !existing.has(f) && f.endsWith(".json"))).length === 1,
    "the /export file",
  );
  const payload = JSON.parse(readFileSync(join(folder, added[0]), "utf8"));
  const texts = payload.messages.flatMap((m: { parts: { text?: string }[] }) => m.parts.map((p) => p.text));
  expect(texts).toContain("second conversation");
  expect(texts).not.toContain("hello inspector");
}, 180_000);
