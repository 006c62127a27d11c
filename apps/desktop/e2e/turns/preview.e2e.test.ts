// The preview ("稍后登录") through the real app: a prompt gets the canned reply after its short
// pause, with neither the engine nor the service involved in the answer; its banner's "登录"
// goes back to the sign-in screen.
import { afterAll, beforeAll, expect, it } from "vitest";

import { type AppSession, launchApp, waitForPage } from "../support/harness";
import { click, clickText, texts, waitForTestId } from "../workbench/page";
import { type LocalService, startLocalService } from "../workbench/service";
import { count, idle, lastReply, send, until } from "./turn-page";

let service: LocalService;
let app: AppSession;

beforeAll(async () => {
  service = await startLocalService();
  app = await launchApp({ env: { CORVANE_SERVICE_ORIGIN: service.origin } });
  await waitForPage(app.driver);
});

afterAll(async () => {
  await app?.quit();
  service?.stop();
});

it("answers a prompt with the canned reply", async () => {
  await waitForTestId(app.driver, "signin-screen");
  await clickText(app.driver, "稍后登录");
  await waitForTestId(app.driver, "composer-input");
  await send(app, "帮我整理这周的周报");
  await until(
    app,
    async () => (await lastReply(app)).startsWith("可以。先把材料发我"),
    "the canned reply",
    10_000,
  );
  expect(await lastReply(app)).toMatch(/三段整理/);
  await until(app, () => idle(app), "the end of the preview turn", 10_000);
});

it("says it is a preview, and its 登录 returns to the sign-in screen", async () => {
  expect(await texts(app.driver, "[data-testid=preview-banner]")).toEqual(["离线预览：回复为示例登录"]);
  await app.screenshot("preview-banner");
  await click(app.driver, "[data-testid=preview-banner] button");
  await waitForTestId(app.driver, "signin-screen");
  expect(await count(app, "[data-testid=preview-banner]")).toBe(0);
  // and back again, as often as wanted
  await clickText(app.driver, "稍后登录");
  await waitForTestId(app.driver, "preview-banner");
});
