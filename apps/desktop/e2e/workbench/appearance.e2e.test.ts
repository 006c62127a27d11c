// Light and dark through the real app: a dark desktop makes the page dark from its first frame,
// and the 外观 setting overrides the desktop in the page and in the window (whose GTK settings
// WebKit's prefers-color-scheme follows), across a reload.
import { afterAll, beforeAll, expect, it } from "vitest";

import { until } from "../turns/turn-page";
import {
  type AppSession,
  launchApp,
  localStorageOf,
  pageTheme,
  restoreLocalStorage,
  screenshotBothWidths,
  waitForPage,
} from "../support/harness";
import { click, clickText, waitForTestId } from "./page";
import { type LocalService, startLocalService } from "./service";

let service: LocalService;
const apps: AppSession[] = [];

beforeAll(async () => {
  service = await startLocalService();
});

afterAll(async () => {
  for (const app of apps) await app.quit();
  service?.stop();
});

async function launch(theme: "light" | "dark"): Promise<AppSession> {
  const app = await launchApp({ env: { CORVANE_SERVICE_ORIGIN: service.origin }, theme });
  apps.push(app);
  await waitForPage(app.driver);
  return app;
}

/** What the page shows and what WebKit says the window prefers. */
async function looks(app: AppSession) {
  return {
    page: await pageTheme(app.driver),
    media: await app.driver.executeScript<boolean>(
      "return matchMedia('(prefers-color-scheme: dark)').matches",
    ),
    background: await app.driver.executeScript<string>(
      "return getComputedStyle(document.body).backgroundColor",
    ),
  };
}

const DARK = { page: "dark", media: true, background: "rgb(24, 23, 22)" };
const LIGHT = { page: "light", media: false, background: "rgb(251, 251, 251)" };

async function choose(app: AppSession, appearance: string, expected: typeof DARK): Promise<void> {
  await click(app.driver, `[data-testid=appearance-settings] [data-appearance=${appearance}]`);
  await until(
    app,
    async () => JSON.stringify(await looks(app)) === JSON.stringify(expected),
    appearance,
    10_000,
  );
}

async function openSettings(app: AppSession): Promise<void> {
  await waitForTestId(app.driver, "signin-screen");
  await clickText(app.driver, "稍后登录");
  await waitForTestId(app.driver, "workbench");
  await click(app.driver, "[title='设置']");
  await waitForTestId(app.driver, "appearance-settings", 10_000);
}

it("a dark desktop gives a dark page from the start, and the setting overrides it, also after a reload", async () => {
  const app = await launch("dark");
  expect(await looks(app)).toEqual(DARK);
  await openSettings(app);
  await screenshotBothWidths(app, "appearance-settings");

  await choose(app, "light", LIGHT);
  await restoreLocalStorage(app.driver, await localStorageOf(app.driver));
  expect(await looks(app)).toEqual(LIGHT);

  await openSettings(app);
  await choose(app, "system", DARK);
}, 120_000);

it("on a light desktop 深色 makes the page and the window dark", async () => {
  const app = await launch("light");
  expect(await looks(app)).toEqual(LIGHT);
  await openSettings(app);
  await choose(app, "dark", DARK);
  await choose(app, "system", LIGHT);
}, 120_000);
