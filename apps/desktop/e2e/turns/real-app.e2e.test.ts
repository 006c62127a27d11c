// A turn through the real desktop app: sign in, ask for a command, approve it from the card,
// watch the reply stream, and stop a long turn. The local service's built-in model answers.
import { existsSync, readFileSync } from "node:fs";
import { join } from "node:path";

import { afterAll, beforeAll, expect, it } from "vitest";

import { type AppSession, launchApp, waitForPage } from "../support/harness";
import { click, clickText, fill, waitForTestId } from "../workbench/page";
import { type LocalService, startLocalService } from "../workbench/service";

let service: LocalService;
let app: AppSession;

async function send(text: string): Promise<void> {
  await app.driver.executeScript(
    `const el = document.querySelector("[data-testid=composer-input]");
     el.value = arguments[0];
     el.dispatchEvent(new InputEvent("input", { bubbles: true }));
     el.dispatchEvent(new KeyboardEvent("keydown", { key: "Enter", bubbles: true, cancelable: true }));`,
    text,
  );
}

const lastReply = () =>
  app.driver.executeScript<string>(
    "const m = [...document.querySelectorAll('[data-testid=assistant-message]')].pop(); return m ? m.textContent : '';",
  );

async function until(check: () => Promise<boolean>, what: string, ms = 60_000): Promise<void> {
  try {
    await app.driver.wait(check, ms, "timed out waiting for " + what);
  } catch (error) {
    await app.screenshot("turns-timeout-" + what.replace(/\W+/g, "-"));
    throw error;
  }
}

const idle = async () => (await app.driver.findElements({ css: "[data-testid=send-button]" })).length === 1;

beforeAll(async () => {
  service = await startLocalService();
  app = await launchApp({ env: { CORVANE_SERVICE_ORIGIN: service.origin } });
  await waitForPage(app.driver);
  await waitForTestId(app.driver, "signin-screen", 30_000).catch(() => undefined);
  await fill(app.driver, "input[name=email]", "turns@example.com");
  await clickText(app.driver, "发送验证码");
  await fill(app.driver, "input[name=code]", await service.codeFor("turns@example.com"));
  await click(app.driver, "button[type=submit]");
  await waitForTestId(app.driver, "engine-dot", 60_000);
  // The host answers the start before the engine listens, and the engine's first request waits
  // for its own start-up work: warm up with a prompt until one is answered.
  for (let attempt = 0; attempt < 30; attempt++) {
    await send("hello");
    await until(idle, "the warm-up turn", 300_000);
    if ((await lastReply()).includes("vantorix-local")) break;
    await new Promise((resolve) => setTimeout(resolve, 3_000));
  }
  await click(app.driver, "button[title='新建对话']");
}, 900_000);

afterAll(async () => {
  await app?.quit();
  service?.stop();
});

it("approves a command from its card, streams the reply, and the file exists in the workspace", async () => {
  await send("run: echo hello > note.txt");
  await until(
    async () => (await app.driver.findElements({ css: "[data-testid=permission-card]" })).length === 1,
    "the card",
    150_000,
  );
  await app.screenshot("turns-permission-card");
  await click(app.driver, "[data-testid=permission-card] .perm-btn.primary");
  await until(idle, "the end of the turn");
  expect(await lastReply()).toMatch(/工具 bash 已完成/);
  const workspace = join(app.home, "Documents/Corvane");
  expect(readFileSync(join(workspace, "note.txt"), "utf8")).toBe("hello\n");
}, 240_000);

it("stops a long turn as stopped, keeping what had streamed", async () => {
  await send("slow: 20\nlong: 5000");
  await until(async () => (await lastReply()).includes("the local model streams"), "streamed text");
  await click(app.driver, "[data-testid=stop-button]");
  await until(idle, "the stopped turn");
  const reply = await lastReply();
  expect(reply.split(" ").length).toBeLessThan(5000);
  expect(await app.driver.findElements({ css: ".message.assistant.failed" })).toHaveLength(0);
  expect(existsSync(join(app.home, "Documents/Corvane/note.txt"))).toBe(true);
}, 120_000);
