// Turn helpers over the real app's page: sign in with an e-mail code, type into the composer,
// read the thread. Input goes through the page: WebKitGTK's driver refuses pointer and keyboard
// actions under Xvfb.
import { join } from "node:path";

import {
  type AppSession,
  launchApp,
  localStorageOf,
  restoreLocalStorage,
  waitForPage,
} from "../support/harness";
import { click, clickText, clickWhenEnabled, fill, waitForTestId } from "../workbench/page";
import { type LocalService, startLocalService } from "../workbench/service";

/** The local service and the app on it, signed in as `email`, with its default workspace. */
export async function startSignedIn(
  email: string,
): Promise<{ service: LocalService; app: AppSession; workspace: string }> {
  const service = await startLocalService();
  const app = await launchApp({ env: { CORVANE_SERVICE_ORIGIN: service.origin } });
  await waitForPage(app.driver);
  await signIn(app, service, email);
  return { service, app, workspace: join(app.home, "Documents/Corvane") };
}

/**
 * Quits `app` and starts it again on the same home, with the page's local storage carried by hand
 * (the web view under the driver keeps it in memory only); resolves once the workbench shows.
 */
export async function restartApp(app: AppSession, service: LocalService): Promise<AppSession> {
  const stored = await localStorageOf(app.driver);
  const home = app.home;
  await app.quit();
  const next = await launchApp({ env: { CORVANE_SERVICE_ORIGIN: service.origin }, home });
  await waitForPage(next.driver);
  await restoreLocalStorage(next.driver, stored);
  await waitForTestId(next.driver, "workbench", 60_000);
  return next;
}

/** Signs in through the sign-in screen and waits until the engine runs. */
export async function signIn(app: AppSession, service: LocalService, email: string): Promise<void> {
  const { driver } = app;
  await waitForTestId(driver, "signin-screen", 30_000);
  await fill(driver, "input[name=email]", email);
  // A second sign-in of the address waits for its new code.
  const earlier = await service.codeFor(email, 0).catch(() => "");
  await clickText(driver, "发送验证码");
  let code = "";
  await until(app, async () => (code = await service.codeFor(email)) !== earlier, "a sign-in code", 30_000);
  await fill(driver, "input[name=code]", code);
  // The code can arrive before the app has the reply to its request, which keeps 登录 disabled.
  await clickWhenEnabled(driver, "button[type=submit]");
  await until(
    app,
    async () => (await count(app, "[data-testid=engine-dot]")) === 1,
    "the engine dot after sign-in",
  );
}

/** Puts `text` into the composer at once and presses Enter. */
export async function send(app: AppSession, text: string): Promise<void> {
  // Right after sign-in the engine dot can show before the workbench has drawn the composer.
  await waitForTestId(app.driver, "composer-input");
  await app.driver.executeScript(
    `const el = document.querySelector("[data-testid=composer-input]");
     el.value = arguments[0];
     el.dispatchEvent(new InputEvent("input", { bubbles: true }));
     el.dispatchEvent(new KeyboardEvent("keydown", { key: "Enter", bubbles: true, cancelable: true }));`,
    text,
  );
}

/** Types `text` character by character (so "!" can switch modes), then presses `key` if given. */
export async function typeInComposer(app: AppSession, text: string, key = ""): Promise<void> {
  await waitForTestId(app.driver, "composer-input");
  await app.driver.executeScript(
    `const el = document.querySelector("[data-testid=composer-input]");
     el.focus();
     for (const ch of arguments[0]) {
       el.value += ch;
       el.dispatchEvent(new InputEvent("input", { bubbles: true, data: ch }));
     }
     if (arguments[1]) el.dispatchEvent(new KeyboardEvent("keydown", { key: arguments[1], bubbles: true, cancelable: true }));`,
    text,
    key,
  );
}

/** The text of the last assistant message, "" when there is none. */
export function lastReply(app: AppSession): Promise<string> {
  return app.driver.executeScript<string>(
    "const m = [...document.querySelectorAll('[data-testid=assistant-message]')].pop(); return m ? m.textContent : '';",
  );
}

export async function count(app: AppSession, selector: string): Promise<number> {
  return (await app.driver.findElements({ css: selector })).length;
}

/** No turn is running: the send button is back in place of the stop mark. */
export async function idle(app: AppSession): Promise<boolean> {
  return (await count(app, "[data-testid=send-button]")) === 1;
}

/** Waits for `check`, leaving a screenshot named after `what` when the time runs out. */
export async function until(
  app: AppSession,
  check: () => Promise<boolean>,
  what: string,
  ms = 60_000,
): Promise<void> {
  try {
    await app.driver.wait(check, ms, "timed out waiting for " + what);
  } catch (error) {
    await app.screenshot("turns-timeout-" + what.replace(/\W+/g, "-"));
    throw error;
  }
}

export async function newConversation(app: AppSession): Promise<void> {
  await click(app.driver, "button[title='新建对话']");
  await until(app, async () => (await count(app, "[data-testid=welcome]")) === 1, "the welcome", 10_000);
}

/** One permission card is shown. */
export async function cardShown(app: AppSession): Promise<boolean> {
  return (await count(app, "[data-testid=permission-card]")) === 1;
}

/** Presses one of the card's three replies by its label; whether the card had that button. */
export function answerCard(app: AppSession, label: string): Promise<boolean> {
  return app.driver.executeScript<boolean>(
    `const hit = [...document.querySelectorAll("[data-testid=permission-card] button")]
       .find((b) => b.textContent.trim() === arguments[0]);
     hit?.click();
     return !!hit;`,
    label,
  );
}

export interface ShownRow {
  tool: string;
  state: string;
  open: boolean;
  text: string;
}

/** The tool rows of the last assistant message, as shown. */
export function lastReplyRows(app: AppSession): Promise<ShownRow[]> {
  return app.driver.executeScript<ShownRow[]>(
    `const m = [...document.querySelectorAll('[data-testid=assistant-message]')].pop();
     return m ? [...m.querySelectorAll('[data-testid=tool-row]')].map((r) => ({
       tool: r.dataset.tool, state: r.dataset.state,
       open: r.querySelector('button').getAttribute('aria-expanded') === 'true',
       text: r.textContent })) : [];`,
  );
}

/** Opens or closes the last reply's n-th tool row, pressing its button through the page. */
export async function toggleRow(app: AppSession, index: number): Promise<void> {
  await app.driver.executeScript(
    `const m = [...document.querySelectorAll('[data-testid=assistant-message]')].pop();
     m.querySelectorAll('[data-testid=tool-row] > button')[arguments[0]].click();`,
    index,
  );
}
