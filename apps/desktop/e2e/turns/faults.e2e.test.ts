// Faults a desktop user meets, in the real app: the engine killed while idle and mid-turn, an
// engine that cannot be started again, and the local service stopped mid-stream or mid-session.
// Each time the app says in Chinese what happened and works again without a restart of its own.
import { chmodSync, readlinkSync, statSync } from "node:fs";
import { join } from "node:path";

import { afterAll, beforeAll, expect, it } from "vitest";

import { engineMessageRoles, engineOf, engineSessionIds, type EngineProcess } from "../support/engine-probe";
import { type AppSession, launchApp, waitForPage } from "../support/harness";
import { texts } from "../workbench/page";
import { type LocalService, startLocalService } from "../workbench/service";
import { count, idle, lastReply, newConversation, send, signIn, until } from "./turn-page";

let service: LocalService;
let app: AppSession;
let workspace = "";

const dotState = () =>
  app.driver.executeScript<string | null>(
    "return document.querySelector('[data-testid=engine-dot]')?.dataset.state ?? null",
  );
const dotTitle = () =>
  app.driver.executeScript<string>("return document.querySelector('[data-testid=engine-dot]')?.title ?? ''");
/** The notices' own texts, without their 详情 and buttons. */
const notices = () =>
  app.driver.executeScript<string[]>(
    "return [...document.querySelectorAll('[data-testid=notice]')].map((n) => { const c = n.cloneNode(true); c.querySelectorAll('.failure-detail, .failure-actions').forEach((e) => e.remove()); return c.textContent; })",
  );
/** How far the thread's content reaches below its visible part, in pixels. */
const threadHiddenBelow = () =>
  app.driver.executeScript<number>(
    "const t = document.querySelector('[data-testid=thread]'); return t.scrollHeight - t.scrollTop - t.clientHeight;",
  );

async function runningEngine(): Promise<EngineProcess> {
  let engine: EngineProcess | null = null;
  await until(app, async () => (engine = engineOf(app.pid)) !== null, "the engine process");
  return engine!;
}

async function answered(prompt: string, what: string): Promise<void> {
  await send(app, prompt);
  await until(app, async () => (await lastReply(app)).includes(prompt.slice(0, 20)), what, 150_000);
  await until(app, () => idle(app), "the end of " + what);
}

/** Sends a prompt whose reply streams slowly, and waits until some of it has arrived. */
async function startLongReply(): Promise<void> {
  await send(app, "slow: 40\nlong: 3000");
  await until(
    app,
    async () => (await lastReply(app)).includes("the local model streams"),
    "streamed text",
    150_000,
  );
}

beforeAll(async () => {
  service = await startLocalService();
  app = await launchApp({ env: { CORVANE_SERVICE_ORIGIN: service.origin } });
  workspace = join(app.home, "Documents/Corvane");
  await waitForPage(app.driver);
  await signIn(app, service, "faults@example.com");
});

afterAll(async () => {
  await app?.quit();
  service?.stop();
});

it("an engine killed while idle is started again and the conversation goes on in its session", async () => {
  await newConversation(app);
  await answered("first prompt before the crash", "the first reply");
  const before = await runningEngine();
  const sessions = await engineSessionIds(before, workspace);
  expect(sessions).toHaveLength(1);

  process.kill(before.pid, "SIGKILL");
  await until(app, async () => (await dotState()) === "restarting", "the restarting dot", 10_000);
  expect(await dotTitle()).toBe("内核意外退出（信号 9），正在重启…");
  await app.screenshot("faults-restarting");

  // Sent at once: the prompt waits for the restart instead of failing.
  await answered("second prompt after the crash", "the reply after the restart");
  expect(await dotState()).toBe("running");
  const after = await runningEngine();
  expect(after.pid).not.toBe(before.pid);
  expect(await engineSessionIds(after, workspace)).toEqual(sessions);
  expect(await engineMessageRoles(after, sessions[0]!, workspace)).toEqual([
    "user",
    "assistant",
    "user",
    "assistant",
  ]);
  expect(await count(app, ".message.assistant.failed")).toBe(0);
}, 300_000);

it("an engine killed mid-turn ends the turn with the Chinese error, keeping the text, and the next prompt works", async () => {
  await startLongReply();
  process.kill((await runningEngine()).pid, "SIGKILL");
  await until(app, () => idle(app), "the turn to end");
  expect((await notices()).at(-1)).toBe("内核意外退出，正在重启…");
  expect(await lastReply(app)).toContain("the local model streams");
  expect(await count(app, "[data-testid=permission-card]")).toBe(0);

  await answered("prompt after the mid-turn crash", "the reply after the mid-turn crash");
  expect(await dotState()).toBe("running");
}, 300_000);

it("an engine that cannot be started again shows 内核无法启动 with the reason, and 重启内核 brings it back", async () => {
  const engine = await runningEngine();
  // The program itself, as the host starts it: not executable for a while.
  const program = readlinkSync(`/proc/${engine.pid}/exe`);
  const mode = statSync(program).mode;
  chmodSync(program, mode & ~0o111);
  try {
    process.kill(engine.pid, "SIGKILL");
    // Three failed starts, after 1, 2 and 4 s.
    await until(app, async () => (await dotState()) === "failed", "the failed dot", 60_000);
    const bar = await texts(app.driver, "[data-testid=engine-failed]");
    expect(bar[0] ?? "").toContain("内核无法启动");
    expect(bar[0] ?? "").toContain("Permission denied");
    // The bar takes room from the thread, which still shows its last line.
    await until(app, async () => (await threadHiddenBelow()) <= 2, "the thread's end above the bar");
    await app.screenshot("faults-engine-failed");
    // The narrow breakpoint, as far as the window's own minimum size allows.
    const wide = await app.driver.manage().window().getRect();
    await app.driver.manage().window().setRect({ width: 860, height: wide.height });
    await app.screenshot("faults-engine-failed-narrow");
    await app.driver.manage().window().setRect({ width: wide.width, height: wide.height });
  } finally {
    chmodSync(program, mode);
  }

  await app.driver.executeScript("document.querySelector('[data-testid=engine-failed] button').click()");
  await until(app, async () => (await dotState()) === "running", "the engine running again", 150_000);
  expect(await count(app, "[data-testid=engine-failed]")).toBe(0);
  await answered("prompt after the manual restart", "the reply after the manual restart");
}, 300_000);

it("a service stopped mid-stream gives a clear error; once it is back the next prompt works", async () => {
  await startLongReply();
  service.stop();
  await until(app, () => idle(app), "the turn to end", 150_000);
  const shown = [...(await notices()), ...(await texts(app.driver, ".message.assistant.failed"))];
  await app.screenshot("faults-service-stopped");
  expect(shown.at(-1) ?? "", "a failure in the thread").toMatch(/[\u4e00-\u9fff]/);
  expect(await lastReply(app)).toContain("the local model streams");
  expect(await dotState()).toBe("running");

  const port = Number(new URL(service.origin).port);
  service = await startLocalService({ port, data: service.data });
  await answered("prompt once the service is back", "the reply once the service is back");
}, 300_000);

it("a service that dies mid-stream: the thread says the request is being retried, and 停止 ends the turn", async () => {
  await startLongReply();
  service.kill();
  // The broken stream makes the engine try the model again; the thread says so below the text.
  await until(
    app,
    async () => (await texts(app.driver, "[data-testid=working-line]")).some((t) => t.includes("次重试")),
    "the retry notice",
  );
  await app.screenshot("faults-service-retrying");
  const wide = await app.driver.manage().window().getRect();
  await app.driver.manage().window().setRect({ width: 860, height: wide.height });
  await app.screenshot("faults-service-retrying-narrow");
  await app.driver.manage().window().setRect({ width: wide.width, height: wide.height });
  await app.driver.executeScript("document.querySelector('[data-testid=stop-button]').click()");
  await until(app, () => idle(app), "the stopped turn");
  expect(await count(app, "[data-testid=working-line]")).toBe(0);
  expect(await lastReply(app)).toContain("the local model streams");

  const port = Number(new URL(service.origin).port);
  service = await startLocalService({ port, data: service.data });
  await answered("prompt once the service is up again", "the reply once the service is up again");
}, 300_000);

it("a service stopped mid-session: the retry line and the dot say the gateway cannot be reached, 停止 ends the turn, and 重试 works once it is back", async () => {
  const gatewayDown = "无法连接到 Vantorix 网关";
  // As shown: the text of a closed 详情 is not.
  const workingLine = () =>
    app.driver.executeScript<string>(
      "return document.querySelector('[data-testid=working-line]')?.innerText ?? ''",
    );
  await newConversation(app);
  service.stop();
  await send(app, "prompt while the service is down");
  await until(app, async () => (await workingLine()).includes(gatewayDown), "the retry line", 60_000);
  expect(await workingLine()).toMatch(/正在第 \d+ 次重试…/);
  // The engine's own words are folded away behind 详情.
  expect(await workingLine()).not.toMatch(/Cannot|ECONNREFUSED|Is the/);
  expect(await dotState()).toBe("gateway-unreachable");
  expect(await dotTitle()).toBe("OpenCode 内核已启动，但无法连接到 Vantorix 网关");
  await app.screenshot("faults-gateway-retrying");
  const wide = await app.driver.manage().window().getRect();
  await app.driver.manage().window().setRect({ width: 900, height: 620 });
  await app.screenshot("faults-gateway-retrying-narrow");
  await app.driver.manage().window().setRect({ width: wide.width, height: wide.height });

  await app.driver.executeScript("document.querySelector('[data-testid=stop-button]').click()");
  await until(app, () => idle(app), "the stopped turn");
  expect(await count(app, "[data-testid=working-line]")).toBe(0);

  // A turn that runs out of tries says the same in the reply and in the error bar, with the ways on.
  await send(app, "second prompt while the service is down");
  await until(
    app,
    async () => (await count(app, "[data-testid=retry-turn]")) === 1,
    "the failed turn",
    150_000,
  );
  expect((await texts(app.driver, ".message.assistant.failed")).at(-1)).toContain(gatewayDown);
  for (const bar of await texts(app.driver, ".error-bar")) expect(bar).toContain(gatewayDown);
  expect(await count(app, "[data-testid=open-settings]")).toBe(1);
  await app.screenshot("faults-gateway-failed");
  await app.driver.manage().window().setRect({ width: 900, height: 620 });
  await app.screenshot("faults-gateway-failed-narrow");
  await app.driver.manage().window().setRect({ width: wide.width, height: wide.height });
  await app.driver.executeScript("document.querySelector('[data-testid=open-settings]').click()");
  await until(app, async () => (await count(app, "[role=dialog]")) > 0, "the settings dialog");
  await app.driver.executeScript("document.querySelector('[role=dialog] [aria-label=关闭]')?.click()");
  await until(app, async () => (await count(app, "[role=dialog]")) === 0, "the dialog closed");

  const port = Number(new URL(service.origin).port);
  service = await startLocalService({ port, data: service.data });
  await app.driver.executeScript("document.querySelector('[data-testid=retry-turn]').click()");
  await until(
    app,
    async () => (await lastReply(app)).includes("second prompt while"),
    "the reply to the prompt sent again",
    150_000,
  );
  await until(app, () => idle(app), "the end of the retried turn");
  expect(await dotState()).toBe("running");
  expect(await count(app, "[data-testid=retry-turn]")).toBe(0);
}, 300_000);
