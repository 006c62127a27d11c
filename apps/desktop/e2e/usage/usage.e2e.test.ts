// The usage chip, the Tallyscope section and the home view in the real app, against the local
// service (which meters the engine's calls) and the real engine.
import { afterAll, beforeAll, expect, it } from "vitest";

import { type AppSession, launchApp, waitForPage } from "../support/harness";
import { count, idle, newConversation, send, signIn, until } from "../turns/turn-page";
import { click, texts } from "../workbench/page";
import { type LocalService, startLocalService } from "../workbench/service";

let service: LocalService;
let app: AppSession;

const PROMPT = "usage figures please";

async function setWindowWidth(width: number): Promise<void> {
  await app.driver.manage().window().setRect({ width, height: 820 });
  await until(
    app,
    async () => (await app.driver.executeScript<number>("return window.innerWidth")) <= width,
    "resize",
  );
}

const text = async (selector: string) => (await texts(app.driver, selector)).join("\n");

/** Label → value of the figures under a selector (the inspector's rows or the section's cells). */
function figures(rows: string, label: string, value: string): Promise<Record<string, string>> {
  return app.driver.executeScript(
    `return Object.fromEntries([...document.querySelectorAll(arguments[0])].map((r) =>
       [r.querySelector(arguments[1]).textContent.trim(), r.querySelector(arguments[2]).textContent.trim()]));`,
    rows,
    label,
    value,
  );
}

// The chip's K and M, as the test reads the inspector's whole numbers.
const inK = (n: number) => (n >= 1000 ? (Math.round(n / 100) / 10).toFixed(1) + "K" : String(n));

beforeAll(async () => {
  service = await startLocalService();
  app = await launchApp({ env: { CORVANE_SERVICE_ORIGIN: service.origin } });
  await waitForPage(app.driver);
  await setWindowWidth(1180);
  await signIn(app, service, "usage@example.com");
  await newConversation(app);
  await send(app, PROMPT);
  await until(app, () => idle(app), "the end of the turn", 120_000);
}, 240_000);

afterAll(async () => {
  await app?.quit();
  service?.stop();
});

it("the chip shows the conversation's context tokens and its tooltip the three lines", async () => {
  await until(app, async () => !["", "0"].includes(await text("[data-testid=usage-chip-tokens]")), "tokens");
  await app.driver.executeScript("document.querySelector('[data-testid=usage-chip]').focus()");
  const lines = await texts(app.driver, "[data-testid=usage-chip-tooltip] > div");
  expect(lines[0]).toMatch(/^本会话上下文 [\d,]+ tokens · 已用 \d+%$/);
  expect(lines[1]).toMatch(/^本会话花费 \$\d/);
  expect(lines[2]).toMatch(/^近 30 天 tokens \S+ · 近 30 天花费 \$\d/);
  await app.screenshot("usage-chip-tooltip");
  await app.driver.executeScript("document.activeElement.blur()");
});

it("the chip, the inspector and the Tallyscope section agree on the conversation's figures", async () => {
  const chipCost = (await text("[data-testid=usage-chip]")).split("·")[1].trim();
  // The engine is told no prices; the reply's counts are priced at the catalogue's rates.
  expect(chipCost).toMatch(/^\$0\.0\d*[1-9]/);
  await click(app.driver, "[data-testid=usage-chip]");
  await until(app, async () => (await count(app, "[data-testid=inspector-stats]")) === 1, "the figures");
  const stats = await figures("[data-testid=inspector-stats] .stat", "dt", "dd");
  expect(stats["总成本"]).toBe(chipCost);
  expect(stats["上下文限制"]).toBe("128K");
  // One conversation of one account: the service metered what the inspector counts, and the
  // section shows it without "刷新", as does the chip's 30-day line.
  const total = Number(stats["词元总数"].replace(/,/g, ""));
  await until(
    app,
    async () =>
      (await figures("[data-testid=usage-grid] .usage-cell", ".usage-cell-label", ".usage-cell-value"))[
        "总 tokens"
      ] === inK(total),
    "the section's figures",
  );
  const cells = await figures(
    "[data-testid=usage-grid] .usage-cell",
    ".usage-cell-label",
    ".usage-cell-value",
  );
  const recent = (await texts(app.driver, "[data-testid=usage-chip-tooltip] > div"))[2];
  expect(recent).toBe(`近 30 天 tokens ${inK(total)} · 近 30 天花费 ${cells["花费"]}`);
  await app.screenshot("usage-figures");
  await click(app.driver, "[data-testid=usage-chip]");
});

it("上下文 shows the Tallyscope section with the model's row, its speed and error columns", async () => {
  await click(app.driver, "[data-testid=usage-chip]");
  await until(app, async () => (await count(app, "[data-testid=tallyscope]")) === 1, "the section");
  // The panel has two "刷新" buttons (the inspector's and this section's): press the section's,
  // once the load that opening the panel started is done.
  await until(
    app,
    async () => (await texts(app.driver, "[data-testid=tallyscope] button")).some((t) => t.trim() === "刷新"),
    "the section's load",
  );
  await app.driver.executeScript(
    `[...document.querySelectorAll("[data-testid=tallyscope] button")].find((b) => b.textContent.trim() === "刷新").click();`,
  );
  await until(app, async () => (await count(app, "[data-testid=model-usage-row]")) > 0, "the model rows");
  expect(await texts(app.driver, "[data-testid=model-usage] th")).toEqual([
    "模型",
    "请求",
    "tokens",
    "花费",
    "首字中位",
    "首字 P95",
    "错误率",
  ]);
  const grid = await text("[data-testid=usage-grid]");
  expect(grid).toMatch(/请求数[1-9]/);
  expect(grid).not.toMatch(/NaN|undefined/);
  const section = await text("[data-testid=tallyscope]");
  expect(section).toContain("usage@example.com");
  expect(section).toContain("还没有连接提供商密钥。");
  expect(section).toContain("管理密钥");
  await app.screenshot("usage-tallyscope");
  await click(app.driver, "[data-testid=usage-chip]");
});

it("the home view shows both market cards from the service and the recent conversation", async () => {
  await click(app.driver, "button[title='主页']");
  await until(
    app,
    async () =>
      (await count(app, "[data-testid=ranking-card] [data-testid=market-row]")) > 0 &&
      (await count(app, "[data-testid=token-market-card] [data-testid=market-row]")) > 0,
    "the market rows",
  );
  expect(await text("[data-testid=ranking-card]")).toMatch(/¥[\d.]+\/M/);
  expect(await text("[data-testid=token-market-card]")).toMatch(/占 [\d.]+%/);
  expect(await texts(app.driver, "[data-testid=recent-conversation] .recent-title")).toContain(PROMPT);
  // Let the rows be painted before the picture is taken.
  await app.driver.sleep(500);
  await app.screenshot("usage-home");

  await click(app.driver, "[data-testid=recent-conversation]");
  expect(await count(app, "[data-testid=home-view]")).toBe(0);
});
