// The model picker in the real app: open it from the composer's chip, search and choose a model
// (the next turn is metered under it), star one and find it under 收藏 after reopening, connect a
// provider key whose upstream is a small OpenAI-compatible listener here, see its models, and
// disconnect it.
import http from "node:http";
import type { AddressInfo } from "node:net";

import { afterAll, beforeAll, expect, it } from "vitest";

import { type AppSession, launchApp, waitForPage } from "../support/harness";
import { count, idle, send, until } from "../turns/turn-page";
import { click, clickText, clickWhenEnabled, fill, texts, waitForTestId } from "../workbench/page";
import { type LocalService, startLocalService } from "../workbench/service";

let service: LocalService;
let app: AppSession;
let upstream: http.Server;
let upstreamOrigin = "";
const email = "picker@example.com";

const CHIP = "button[title='选择模型']";

async function exists(selector: string): Promise<boolean> {
  return app.driver.executeScript<boolean>("return !!document.querySelector(arguments[0])", selector);
}

async function pickerView(): Promise<string | null> {
  return app.driver.executeScript<string | null>(
    "return document.querySelector('[data-testid=model-picker]')?.dataset.view ?? null",
  );
}

async function openPicker(): Promise<void> {
  await click(app.driver, CHIP);
  await until(app, async () => (await pickerView()) === "list", "the picker's list");
  await until(
    app,
    async () => !(await texts(app.driver, "[data-testid=picker-provider-count]"))[0]?.includes("读取中"),
    "the key list",
  );
}

async function press(selector: string, key: string, mods: { ctrlKey?: boolean } = {}): Promise<void> {
  await app.driver.executeScript(
    `document.querySelector(arguments[0]).dispatchEvent(
       new KeyboardEvent("keydown", { key: arguments[1], ctrlKey: !!arguments[2], bubbles: true, cancelable: true }))`,
    selector,
    key,
    mods.ctrlKey ?? false,
  );
}

async function rowIds(selector = ".picker-list .model-row[data-model-id]"): Promise<string[]> {
  return app.driver.executeScript<string[]>(
    "return [...document.querySelectorAll(arguments[0])].map((r) => r.dataset.modelId)",
    selector,
  );
}

/**
 * Models of the user's metered calls, as the app's own usage section lists them. (A second sign-in
 * for reading them would be refused: a new code can be sent only once a minute.)
 */
async function meteredModels(): Promise<string[]> {
  await click(app.driver, "[data-testid=usage-chip]");
  await until(app, () => exists("[data-testid=tallyscope]"), "the usage section");
  // The panel has two "刷新" buttons (the inspector's and this section's): press the section's.
  await app.driver.executeScript(
    `[...document.querySelectorAll("[data-testid=tallyscope] button")].find((b) => b.textContent.trim() === "刷新").click();`,
  );
  await until(app, () => exists("[data-testid=model-usage-row]"), "the model rows");
  const models = await app.driver.executeScript<string[]>(
    "return [...document.querySelectorAll('[data-testid=model-usage-row]')].map((r) => r.cells[0].textContent.trim())",
  );
  await click(app.driver, "[data-testid=usage-chip]");
  return models;
}

/** Signs in with an e-mail code; a busy machine can take minutes before the engine runs. */
async function signIn(): Promise<void> {
  await waitForTestId(app.driver, "signin-screen", 60_000);
  await fill(app.driver, "input[name=email]", email);
  await clickText(app.driver, "发送验证码");
  await fill(app.driver, "input[name=code]", await service.codeFor(email, 30_000));
  await clickWhenEnabled(app.driver, "button[type=submit]");
  await until(
    app,
    async () => (await count(app, "[data-testid=engine-dot]")) === 1,
    "the engine after sign-in",
    240_000,
  );
}

beforeAll(async () => {
  upstream = http.createServer((req, res) => {
    res.writeHead(req.url?.endsWith("/models") ? 200 : 404, { "Content-Type": "application/json" });
    res.end(JSON.stringify({ object: "list", data: [{ id: "loop-coder-1" }, { id: "loop-chat-2" }] }));
  });
  await new Promise<void>((resolve) => upstream.listen(0, "127.0.0.1", resolve));
  upstreamOrigin = "http://127.0.0.1:" + (upstream.address() as AddressInfo).port;
  service = await startLocalService();
  app = await launchApp({ env: { CORVANE_SERVICE_ORIGIN: service.origin } });
  await waitForPage(app.driver);
  await signIn();
}, 360_000);

afterAll(async () => {
  await app?.quit();
  service?.stop();
  upstream?.close();
});

it("opens from the chip, finds a model by typing, and chooses it", async () => {
  await openPicker();
  expect(await rowIds()).toContain("kimi-k2.5-turbo");
  await app.screenshot("picker-list");
  await fill(app.driver, "[data-testid=picker-search]", "k2.5 turbo");
  expect(await rowIds()).toEqual(["kimi-k2.5-turbo"]);
  expect((await texts(app.driver, ".picker-custom"))[0]).toContain("使用「k2.5 turbo」");
  await press("[data-testid=picker-search]", "Enter");
  await until(app, async () => (await pickerView()) === null, "the picker to close");
  expect((await texts(app.driver, CHIP))[0]).toContain("kimi-k2.5-turbo");
}, 240_000);

// The chosen model is not in the engine's list, so the engine restarts for it: the prompt waits for
// the new engine and reaches the gateway under that model.
it("meters the next turn under the chosen model", async () => {
  await send(app, "which model answers?");
  await until(app, () => idle(app), "the end of the turn", 120_000);
  expect(await meteredModels()).toContain("kimi-k2.5-turbo");
}, 240_000);

it("stars a model with Ctrl+F and finds it under 收藏 after reopening", async () => {
  await openPicker();
  // the chosen model leads 最近使用
  expect(await rowIds("[data-testid=picker-recent] .model-row")).toEqual(["kimi-k2.5-turbo"]);
  await fill(app.driver, "[data-testid=picker-search]", "gemini 3 flash");
  await press("[data-testid=picker-search]", "f", { ctrlKey: true });
  expect(await exists(".model-row.is-starred[data-model-id='gemini-3-flash']")).toBe(true);
  await press("[data-testid=picker-search]", "Escape");
  await until(app, async () => (await pickerView()) === null, "Escape to close the picker");
  await openPicker();
  expect(await rowIds("[data-testid=picker-favourites] .model-row")).toEqual(["gemini-3-flash"]);
  await press("[data-testid=picker-search]", "Escape");
}, 120_000);

it("connects a provider key, lists its models, and disconnects it", async () => {
  await openPicker();
  await click(app.driver, "button[aria-label='连接提供商']");
  await until(app, async () => (await pickerView()) === "providers", "the provider list");
  await app.screenshot("picker-providers");
  await click(app.driver, ".provider-row[data-provider='deepseek']");
  await until(app, async () => (await pickerView()) === "connect", "the connect form");
  await fill(app.driver, "[data-testid=connect-key]", "sk-loop-0123456789abcdef");
  await clickText(app.driver, "高级选项");
  await until(app, () => exists("[data-testid=connect-base-url]"), "the advanced fields");
  await fill(app.driver, "[data-testid=connect-base-url]", upstreamOrigin + "/v1");
  await app.screenshot("picker-connect");
  await clickText(app.driver, "连接");
  await until(app, async () => (await pickerView()) === "list", "the list after connecting", 30_000);
  expect((await texts(app.driver, "[data-testid=picker-banner]"))[0]).toContain("DeepSeek 的模型已接入网关");
  await until(app, async () => (await rowIds()).includes("loop-coder-1"), "the key's models");
  expect(await rowIds(".picker-section[data-provider='deepseek'] .model-row")).toEqual([
    "loop-coder-1",
    "loop-chat-2",
  ]);
  expect((await texts(app.driver, "[data-testid=picker-provider-count]"))[0]).toBe("1 个提供商");

  await click(app.driver, "button[aria-label='管理模型']");
  await until(
    app,
    async () => (await texts(app.driver, "[data-testid=key-state]"))[0]?.includes("已验证"),
    "the verified key",
  );
  await app.screenshot("picker-manage");
  await clickText(app.driver, "断开");
  await until(
    app,
    async () => (await texts(app.driver, "[data-testid=key-state]"))[0]?.includes("已断开"),
    "the revoked key",
  );
  expect((await texts(app.driver, "[data-testid=picker-banner]"))[0]).toBe("已断开该提供商");
  await click(app.driver, "button[aria-label='返回']");
  await until(app, async () => (await pickerView()) === "list", "the list");
  expect(await rowIds()).not.toContain("loop-coder-1");
  expect(await rowIds()).toContain("deepseek-v4-pro");
}, 180_000);

it("looks right at the narrow breakpoint", async () => {
  await press("[data-testid=picker-search]", "Escape");
  await until(app, async () => (await pickerView()) === null, "the picker to close");
  await app.driver
    .manage()
    .window()
    .setRect({ width: 700, height: 760 })
    .catch(() => undefined);
  await openPicker();
  await app.screenshot("picker-list-narrow");
  await click(app.driver, "button[aria-label='连接提供商']");
  await until(app, async () => (await pickerView()) === "providers", "the provider list");
  await click(app.driver, ".provider-row[data-provider='opencode']");
  await until(app, async () => (await pickerView()) === "connect", "the connect form");
  expect((await texts(app.driver, ".picker-box"))[0]).toContain("打开 OpenCode 控制台");
  await app.screenshot("picker-connect-narrow");
}, 60_000);
