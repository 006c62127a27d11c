// Sign-in, restore, sign-out and the preview through the real app, against the local Vantorix
// service and the real engine.
import { afterAll, beforeAll, describe, expect, it } from "vitest";

import { type AppSession, callBridge, launchApp, waitForPage } from "../support/harness";
import { click, clickText, clickWhenEnabled, fill, hasTestId, texts, waitForTestId } from "./page";
import { type LocalService, startLocalService } from "./service";

let service: LocalService;
let app: AppSession | null = null;
let home = "";

beforeAll(async () => {
  service = await startLocalService();
});

afterAll(async () => {
  await app?.quit();
  service?.stop();
});

async function launch(): Promise<AppSession> {
  app = await launchApp({ env: { CORVANE_SERVICE_ORIGIN: service.origin }, home: home || undefined });
  home = app.home;
  await waitForPage(app.driver);
  return app;
}

/** Waits until the loading card is gone and tells which screen replaced it. */
async function firstScreen(session: AppSession): Promise<"signin-screen" | "workbench"> {
  const { driver } = session;
  await driver.wait(async () => !(await hasTestId(driver, "loading-card")), 30000, "the restore to finish");
  return (await hasTestId(driver, "workbench")) ? "workbench" : "signin-screen";
}

describe("workbench in the desktop app", () => {
  it("signs in with an e-mail code and lands in the default workspace with the engine running", async () => {
    const { driver, screenshot } = await launch();
    expect(await firstScreen(app!)).toBe("signin-screen");
    await screenshot("signin-screen");

    await fill(driver, "input[name=email]", "e2e@example.com");
    await clickText(driver, "发送验证码");
    const code = await service.codeFor("e2e@example.com").catch(async (error) => {
      const status = await driver.executeScript(
        "return document.querySelector('.signin-status')?.textContent",
      );
      throw new Error(error.message + "; the screen says: " + status);
    });
    await fill(driver, "input[name=code]", code);
    // The code can arrive before the app has the reply to its request, which keeps 登录 disabled.
    await clickWhenEnabled(driver, "button[type=submit]");

    await waitForTestId(driver, "workbench");
    await waitForTestId(driver, "engine-dot", 60000);
    const workspace = await driver.executeScript<string>(
      `return document.querySelector('[data-testid="project-button"]').title`,
    );
    expect(workspace).toBe(home + "/Documents/Corvane");
    expect(await driver.executeScript("return localStorage.getItem('corvane.workspace')")).toBe(workspace);
    await screenshot("workbench");

    await click(driver, '[data-testid="project-button"]');
    await waitForTestId(driver, "project-menu");
    await click(driver, '[data-testid="project-menu"] [aria-expanded]');
    await waitForTestId(driver, "project-dir-list");
    expect(await texts(driver, '[data-testid="project-dir-list"] .menu-label')).toEqual([
      "Corvane",
      "选择其他目录…",
    ]);
    await screenshot("project-menu");
  });

  it("restores the sign-in after a relaunch without the sign-in screen", async () => {
    await app!.quit();
    app = null;
    const session = await launch();
    expect(await firstScreen(session)).toBe("workbench");
    await waitForTestId(session.driver, "engine-dot", 60000);
  });

  it("signs out to the sign-in screen and leaves no session in the vault", async () => {
    const { driver } = app!;
    await click(driver, '[title="设置"]');
    await waitForTestId(driver, "gateway-settings");
    await clickText(driver, "退出登录");
    await waitForTestId(driver, "signin-screen");
    for (const account of ["session", "session.expires", "gateway"]) {
      expect(await callBridge(driver, "vault_get", { account })).toEqual({ ok: true, value: null });
    }
    expect(await hasTestId(driver, "engine-dot")).toBe(false);
  });

  it("enters the preview with the demo conversations", async () => {
    const { driver, screenshot } = app!;
    await clickText(driver, "稍后登录");
    await waitForTestId(driver, "workbench");
    expect(await texts(driver, '[data-testid="tab"] .tab-title')).toEqual([
      "把这份周报整理成三条结论",
      "记住：我偏好简短回答",
      "今天有点累",
    ]);
    // The conversation is drawn a frame after the frame around it.
    const reply = "桌面端登录链路打通，下周进内测。";
    const pageText = () => driver.executeScript<string>("return document.body.innerText");
    await driver.wait(async () => (await pageText()).includes(reply), 5000, "the demo conversation");
    await screenshot("preview");
  });
});
