// Accessibility through the real app: axe-core on every screen (failing on serious or critical
// findings, printing the rest), and the core flow with the keyboard alone: sign in by e-mail
// code, send a prompt, answer its permission card, open and close the palette and a dialog.
// CORVANE_E2E_THEME=dark runs it all again on a dark desktop, which the app follows.
import { afterAll, beforeAll, describe, expect, it } from "vitest";

import { idle, lastReply, until } from "../turns/turn-page";
import { checkAccessibility } from "../support/axe";
import { type AppSession, desktopTheme, launchApp, pageTheme, waitForPage } from "../support/harness";
import { focused, press, tabTo, type } from "../support/keyboard";
import { click, clickText, hasTestId, waitForTestId } from "../workbench/page";
import { type LocalService, startLocalService } from "../workbench/service";

let service: LocalService;
let app: AppSession;

beforeAll(async () => {
  service = await startLocalService();
});

afterAll(() => service?.stop());

/** Each part of the file runs its own copy of the app from a fresh home. */
function withApp(): void {
  beforeAll(async () => {
    app = await launchApp({ env: { CORVANE_SERVICE_ORIGIN: service.origin } });
    await waitForPage(app.driver);
    expect(await pageTheme(app.driver)).toBe(desktopTheme);
  });
  afterAll(async () => app?.quit());
}

/**
 * Checks the screen as it stands, and again in the smallest window (900 × 620), where a side
 * panel leaves the column narrow; leaves screenshots of it at 1180 × 800 and 900 × 620.
 */
async function expectAccessible(screen: string): Promise<void> {
  expect(await checkAccessibility(app.driver, screen), screen).toEqual([]);
  const window = app.driver.manage().window();
  const before = await window.getRect();
  await window.setRect({ width: 1180, height: 800 });
  await app.screenshot(`a11y-${screen}-1180`);
  await window.setRect({ width: 900, height: 620 });
  await until(
    app,
    async () => (await app.driver.executeScript<number>("return innerHeight")) <= 620,
    "resize",
  );
  expect(await checkAccessibility(app.driver, screen + " at 900 × 620"), screen).toEqual([]);
  await app.screenshot(`a11y-${screen}-900`);
  await window.setRect(before);
}

const shown = (testId: string) => () => hasTestId(app.driver, testId);
const gone = (testId: string) => async () => !(await hasTestId(app.driver, testId));

/** A workbench screen: how to get there from the plain workbench, and back. */
interface Visit {
  screen: string;
  open(): Promise<void>;
  close?(): Promise<void>;
}

/** Opens by a button (its title, or a selector) and waits for the test id. */
function byButton(title: string, testId: string): Visit["open"] {
  return async () => {
    await click(app.driver, title.startsWith("[") ? title : `[title="${title}"]`);
    await waitForTestId(app.driver, testId, 10_000);
  };
}

async function escape(testId: string): Promise<void> {
  await press(app.driver, "Escape");
  await until(app, gone(testId), testId + " to close", 10_000);
}

// Side panels and other screens join this list with one line each as they land.
const WORKBENCH_VISITS: Visit[] = [
  { screen: "workbench with welcome", open: byButton("新建对话", "welcome") },
  {
    screen: "search palette",
    open: byButton("搜索", "search-palette"),
    close: () => escape("search-palette"),
  },
  {
    screen: "gateway settings dialog",
    open: byButton("设置", "gateway-settings"),
    close: () => escape("gateway-settings"),
  },
  {
    screen: "model picker",
    open: byButton("选择模型", "model-picker"),
    close: () => escape("model-picker"),
  },
  {
    screen: "project menu",
    open: byButton("[data-testid=project-button]", "project-menu"),
    close: () => click(app.driver, "[data-testid=project-button]"),
  },
  {
    screen: "review panel",
    open: byButton("审查", "review-panel"),
    close: () => click(app.driver, "[data-testid=review-panel] [title='关闭']"),
  },
  {
    screen: "extensions panel",
    open: byButton("拓展", "extensions-panel"),
    close: () => click(app.driver, "[title='拓展']"),
  },
  {
    screen: "inspector",
    open: byButton("[data-testid=usage-chip]", "inspector"),
    close: () => click(app.driver, "[data-testid=usage-chip]"),
  },
  { screen: "home", open: byButton("主页", "home-view") },
];

describe("every screen passes axe", () => {
  withApp();

  it("the sign-in screen passes axe on each tab", async () => {
    await waitForTestId(app.driver, "signin-screen");
    await expectAccessible("sign-in e-mail code");
    await clickText(app.driver, "密码");
    await expectAccessible("sign-in password");
    await clickText(app.driver, "邮箱验证码");
  });

  it("the preview passes axe", async () => {
    await clickText(app.driver, "稍后登录");
    await waitForTestId(app.driver, "workbench");
    // the conversation comes a frame after the frame around it
    await waitForTestId(app.driver, "composer-input");
    await expectAccessible("preview");
  });

  it.each(WORKBENCH_VISITS.map((v) => [v.screen, v] as const))("%s passes axe", async (_screen, visit) => {
    await visit.open();
    await expectAccessible(visit.screen);
    await visit.close?.();
  });

  it("the settings dialog fits the smallest window, and passes axe there", async () => {
    const window = app.driver.manage().window();
    const before = await window.getRect();
    await window.setRect({ width: 900, height: 620 });
    await until(
      app,
      async () => (await app.driver.executeScript<number>("return innerHeight")) <= 620,
      "resize",
    );
    await byButton("设置", "gateway-settings")();
    // Head and footer stay inside the window; the body between them scrolls.
    const seen = await app.driver.executeScript<Record<string, boolean>>(
      `const d = document.querySelector("[data-testid=gateway-settings]");
       const inside = (e) => { const r = e.getBoundingClientRect(); return r.top >= 0 && r.bottom <= innerHeight; };
       const body = d.querySelector(".dialog-body");
       return {
         title: inside(d.querySelector("h2")),
         close: inside(d.querySelector("[aria-label='关闭']")),
         save: inside([...d.querySelectorAll("button")].find((b) => b.textContent.trim() === "保存")),
         scrolls: body.scrollHeight > body.clientHeight,
       };`,
    );
    expect(seen).toEqual({ title: true, close: true, save: true, scrolls: true });
    expect(await checkAccessibility(app.driver, "settings at 900 × 620")).toEqual([]);
    await app.screenshot("a11y-settings-900x620");
    await escape("gateway-settings");
    await window.setRect(before);
  });

  it("the welcome opens at its top in the smallest window", async () => {
    const window = app.driver.manage().window();
    const before = await window.getRect();
    await window.setRect({ width: 900, height: 620 });
    await until(
      app,
      async () => (await app.driver.executeScript<number>("return innerHeight")) <= 620,
      "resize",
    );
    await byButton("新建对话", "welcome")();
    // Past the frames in which the thread would follow its end.
    await new Promise((r) => setTimeout(r, 500));
    const seen = await app.driver.executeScript<{ scrollTop: number; taller: boolean }>(
      `const t = document.querySelector("[data-testid=thread]");
       return { scrollTop: t.scrollTop, taller: t.scrollHeight > t.clientHeight };`,
    );
    // Taller than the thread at this height, or the check would prove nothing.
    expect(seen).toEqual({ scrollTop: 0, taller: true });
    await app.screenshot("a11y-welcome-900x620");
    await window.setRect(before);
  });
});

describe("keyboard only", () => {
  withApp();

  it("keyboard only: signs in by e-mail code, sends a prompt, answers its card, opens and closes the palette and a dialog", async () => {
    const { driver } = app;
    await waitForTestId(driver, "signin-screen");
    await tabTo(driver, "email");
    await type(driver, "keys@example.com");
    await tabTo(driver, "发送验证码");
    expect(await press(driver, "Enter")).toBe("pressed");
    const code = await service.codeFor("keys@example.com");
    await tabTo(driver, "code", { back: true });
    await type(driver, code);
    // The code can arrive before the app has the reply to its request, which keeps 登录 disabled.
    await driver.wait(
      () => driver.executeScript("return !document.querySelector('button[type=submit]').disabled"),
      30_000,
    );
    expect(await press(driver, "Enter")).toBe("submitted");
    await until(app, shown("workbench"), "the workbench after signing in", 90_000);
    await waitForTestId(driver, "engine-dot", 60_000);

    // "/" puts focus into the composer; Enter sends.
    await driver.executeScript("document.activeElement?.blur()");
    expect(await press(driver, "/")).toBe("taken");
    expect(await focused(driver)).toBe("消息");
    await type(driver, "run: echo keys > keys.txt");
    expect(await press(driver, "Enter")).toBe("taken");
    await until(app, shown("permission-card"), "the permission card", 150_000);
    const announced = await driver.executeScript<string>(
      "return document.querySelector('[data-testid=permission-announcer]').textContent",
    );
    expect(announced).toBe("需要你的许可：运行命令 echo keys > keys.txt");
    await expectAccessible("thread with a permission card");

    // The card's buttons come just before the composer in tab order.
    await tabTo(driver, "允许一次", { back: true });
    expect(await press(driver, "Enter")).toBe("pressed");
    await until(app, () => idle(app), "the end of the turn", 120_000);
    expect(await lastReply(app)).toMatch(/工具 bash 已完成/);
    const reply = await driver.executeScript<string>(
      "return document.querySelector('[data-testid=reply-announcer]').textContent",
    );
    expect(reply).toMatch(/^回复完成：/);
    // The reply's tool row opens with Enter, and the thread with it open passes axe too.
    await driver.executeScript("document.querySelector('[data-tool=bash] > button').focus()");
    expect(await press(driver, "Enter")).toBe("pressed");
    expect(
      await driver.executeScript(
        "return document.querySelector('[data-tool=bash] > button').getAttribute('aria-expanded')",
      ),
    ).toBe("true");
    await expectAccessible("thread with a tool row open");

    // The palette: Ctrl K opens it with focus in its input, arrows pick a row, Escape closes it
    // and focus goes back to the composer.
    await driver.executeScript("document.querySelector('[data-testid=composer-input]').focus()");
    expect(await press(driver, "k", { ctrl: true })).toBe("taken");
    await waitForTestId(driver, "search-palette", 10_000);
    expect(await focused(driver)).toBe("搜索会话、模型");
    await press(driver, "ArrowDown");
    expect(
      await driver.executeScript(
        "return document.querySelector('.palette-input').getAttribute('aria-activedescendant')",
      ),
    ).toBe("palette-option-1");
    expect(await press(driver, "Escape")).toBe("taken");
    await until(app, gone("search-palette"), "the palette to close", 10_000);
    expect(await focused(driver)).toBe("消息");

    // A dialog: focus moves in, Tab stays inside, Escape closes it and focus returns.
    await tabTo(driver, "设置");
    expect(await press(driver, "Enter")).toBe("pressed");
    await waitForTestId(driver, "gateway-settings", 10_000);
    const focusInside = () =>
      driver.executeScript<boolean>(
        "return !!document.activeElement.closest('[data-testid=gateway-settings]')",
      );
    await until(app, focusInside, "focus to move into the dialog", 10_000);
    for (let i = 0; i < 12; i++) {
      await press(driver, "Tab");
      expect(await focusInside(), "focus after " + (i + 1) + " Tab presses").toBe(true);
    }
    expect(await press(driver, "Escape")).toBe("taken");
    await until(app, gone("gateway-settings"), "the dialog to close", 10_000);
    expect(await focused(driver)).toBe("设置");
  }, 360_000);

  // Goes on from the conversation above.
  it("keyboard only: the model picker holds the keyboard, and a Ctrl+F handled inside acts once", async () => {
    const { driver } = app;
    const active = (selector: string) =>
      driver.executeScript<boolean>("return !!document.activeElement?.matches(arguments[0])", selector);
    const findBarShown = () => hasTestId(driver, "find-bar");

    // The review panel's Ctrl+F goes to its filter, and stays there.
    await tabTo(driver, "审查", { back: true });
    expect(await press(driver, "Enter")).toBe("pressed");
    await waitForTestId(driver, "review-panel", 10_000);
    await tabTo(driver, "review-tab-files");
    expect(await press(driver, "Enter")).toBe("pressed");
    expect(await press(driver, "f", { ctrl: true })).toBe("taken");
    expect(await active("[data-panel-search]")).toBe(true);
    expect(await findBarShown()).toBe(false);
    await driver.executeScript("document.querySelector('[data-testid=review-panel] [title=关闭]').click()");

    // The picker opens from the composer's chip with focus in its search.
    await driver.executeScript("document.querySelector('[data-testid=composer-input]').focus()");
    for (let i = 0; i < 10 && !(await active("[title=选择模型]")); i++) await press(driver, "Tab");
    expect(await press(driver, "Enter")).toBe("pressed");
    await waitForTestId(driver, "model-picker", 10_000);
    await until(app, () => active("[data-testid=picker-search]"), "focus in the picker's search", 10_000);

    // Ctrl+F stars the active row and nothing else: the find bar stays shut, arrows still move.
    expect(await press(driver, "ArrowDown")).toBe("taken");
    expect(await press(driver, "f", { ctrl: true })).toBe("taken");
    const starred = await driver.executeScript<string[]>(
      "return [...new Set([...document.querySelectorAll('.model-row.is-starred')].map((r) => r.dataset.modelId))]",
    );
    expect(starred).toHaveLength(1);
    expect(await findBarShown()).toBe(false);
    expect(await active("[data-testid=picker-search]")).toBe(true);
    // with a highlighted row, a starred one and the current model's effort chip
    expect(await checkAccessibility(driver, "model picker from the keyboard")).toEqual([]);
    // The highlight is the search's active descendant; only the checked current model is selected.
    const marks = await driver.executeScript<{ highlight: boolean; selected: boolean[] }>(
      `const search = document.querySelector("[data-testid=picker-search]");
       const rows = [...document.querySelectorAll(".model-row[data-model-id]")];
       return {
         highlight: search.getAttribute("aria-activedescendant") === document.querySelector(".model-row.is-active").id,
         selected: rows.filter((r) => r.getAttribute("aria-selected") === "true" || r.querySelector(".model-check svg"))
           .map((r) => r.getAttribute("aria-selected") === "true" && !!r.querySelector(".model-check svg")),
       };`,
    );
    expect(marks.highlight).toBe(true);
    expect(marks.selected.length).toBeGreaterThan(0);
    expect(marks.selected.every(Boolean)).toBe(true);
    expect(await press(driver, "ArrowDown")).toBe("taken");

    // With focus lost to the page, the workbench's shortcuts stay off and Tab comes back inside.
    const inPicker = () =>
      driver.executeScript<boolean>("return !!document.activeElement.closest('[data-testid=model-picker]')");
    const tabs = () =>
      driver.executeScript<number>("return document.querySelectorAll('[data-testid=tab]').length");
    const tabCount = await tabs();
    await driver.executeScript("document.activeElement?.blur()");
    expect(await press(driver, "/")).not.toBe("taken");
    expect(await press(driver, "n", { ctrl: true })).not.toBe("taken");
    expect(await press(driver, "k", { ctrl: true })).not.toBe("taken");
    expect([await hasTestId(driver, "search-palette"), await tabs()]).toEqual([false, tabCount]);
    for (let i = 0; i < 12; i++) {
      await press(driver, "Tab");
      expect(await inPicker(), "focus after " + (i + 1) + " Tab presses").toBe(true);
    }

    // Enter in the search chooses the active row; the picker closes and focus goes back to the chip.
    await driver.executeScript("document.querySelector('[data-testid=picker-search]').focus()");
    expect(await press(driver, "Enter")).toBe("taken");
    await until(app, gone("model-picker"), "the picker to close", 10_000);
    expect(await active("[title=选择模型]")).toBe(true);
  }, 120_000);
});
