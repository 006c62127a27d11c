// The preview ("稍后登录") through the real app: a prompt gets the canned reply after its short
// pause, with neither the engine nor the service involved in the answer.
import { afterAll, beforeAll, expect, it } from "vitest";

import { type AppSession, launchApp, waitForPage } from "../support/harness";
import { clickText, waitForTestId } from "../workbench/page";
import { type LocalService, startLocalService } from "../workbench/service";
import { idle, lastReply, send, until } from "./turn-page";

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
