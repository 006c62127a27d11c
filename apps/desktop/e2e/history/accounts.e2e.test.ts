// Conversations stay with the account that held them. A signs out and the app restarts: B then
// sees none of A's conversations in the tabs, the palette or the home view, although the engine
// keeps them all; A, signing back in, finds its own again and none of B's.
import { afterAll, beforeAll, expect, it } from "vitest";

import {
  type AppSession,
  launchApp,
  localStorageOf,
  restoreLocalStorage,
  waitForPage,
} from "../support/harness";
import { count, idle, newConversation, send, signIn, until } from "../turns/turn-page";
import { click, clickText, hasTestId, texts, waitForTestId } from "../workbench/page";
import { type LocalService, startLocalService } from "../workbench/service";

let service: LocalService;
let app: AppSession | null = null;

const ALPHA = "alpha keeps this conversation to herself";
const BETA = "beta talks about something else";
const titleOf = (prompt: string) => prompt.slice(0, 28);

async function launch(home?: string): Promise<AppSession> {
  app = await launchApp({ env: { CORVANE_SERVICE_ORIGIN: service.origin }, home });
  await waitForPage(app.driver);
  return app;
}

async function converse(a: AppSession, prompt: string): Promise<void> {
  await newConversation(a);
  await send(a, prompt);
  // the engine's first turn also loads its provider, which can take minutes on a busy machine
  await until(a, () => idle(a), "the end of the turn", 300_000);
  await until(a, async () => (await count(a, "[data-testid=assistant-message]")) === 1, "the reply");
}

async function signOut(a: AppSession): Promise<void> {
  await click(a.driver, '[title="设置"]');
  await waitForTestId(a.driver, "gateway-settings");
  await clickText(a.driver, "退出登录");
  await waitForTestId(a.driver, "signin-screen");
}

const tabTitles = async (a: AppSession) => (await texts(a.driver, "[data-testid=tab] .tab-title")).join("\n");

/** The palette's text once the engine's history lists `expected`. */
async function paletteOnceListed(a: AppSession, expected: string): Promise<string> {
  await click(a.driver, "button[title='搜索']");
  await waitForTestId(a.driver, "search-palette");
  const rows = async () => (await texts(a.driver, "[data-testid=history-row]")).join("\n");
  await until(a, async () => (await rows()).includes(expected), "the history row " + expected, 60_000);
  const text = (await texts(a.driver, "[data-testid=search-palette]"))[0];
  await a.driver.executeScript(
    `document.querySelector(".palette-input").dispatchEvent(new KeyboardEvent("keydown", { key: "Escape", bubbles: true, cancelable: true }));`,
  );
  await until(a, async () => !(await hasTestId(a.driver, "search-palette")), "the palette to close", 10_000);
  return text;
}

async function homeText(a: AppSession): Promise<string> {
  await click(a.driver, "button[title='主页']");
  await waitForTestId(a.driver, "home-view");
  return (await texts(a.driver, "[data-testid=recent-conversation]")).join("\n");
}

beforeAll(async () => {
  service = await startLocalService();
});

afterAll(async () => {
  await app?.quit();
  service?.stop();
});

it("shows each account only its own conversations, across sign-out and a restart", async () => {
  const first = await launch();
  await signIn(first, service, "alpha@example.com");
  const alphaCodeSent = Date.now();
  await converse(first, ALPHA);
  await signOut(first);
  // A web view under the driver keeps local storage in memory only: carried over by hand.
  const stored = await localStorageOf(first.driver);
  expect(Object.keys(stored)).not.toContain("corvane.tabs");
  const home = first.home;
  await first.quit();
  app = null;

  const second = await launch(home);
  await restoreLocalStorage(second.driver, stored);
  await signIn(second, service, "beta@example.com");
  expect(await tabTitles(second)).not.toContain(titleOf(ALPHA));
  await converse(second, BETA);
  expect(await paletteOnceListed(second, titleOf(BETA))).not.toContain(titleOf(ALPHA));
  expect(await tabTitles(second)).not.toContain(titleOf(ALPHA));
  const recent = await homeText(second);
  expect(recent).toContain(titleOf(BETA));
  expect(recent).not.toContain(titleOf(ALPHA));

  await signOut(second);
  // The service sends an address one code a minute.
  await new Promise((r) => setTimeout(r, Math.max(0, alphaCodeSent + 61_000 - Date.now())));
  await signIn(second, service, "alpha@example.com");
  expect(await tabTitles(second)).not.toContain(titleOf(BETA));
  expect(await paletteOnceListed(second, titleOf(ALPHA))).not.toContain(titleOf(BETA));
  expect(await homeText(second)).not.toContain(titleOf(BETA));
}, 900_000);
