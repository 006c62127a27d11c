// A reply in Markdown through the real app: the local model's "say:" line answers with the lines
// after it, which the thread draws formatted (heading, list, table, highlighted code with
// "复制"), keeps raw HTML as text, and shows as its source under the plain setting. Wide blocks
// pass axe: they scroll from the keyboard.
import { afterAll, beforeAll, expect, it } from "vitest";

import { checkAccessibility } from "../support/axe";
import { type AppSession, launchApp, waitForPage } from "../support/harness";
import { click, clickText, waitForTestId } from "../workbench/page";
import { type LocalService, startLocalService } from "../workbench/service";
import { count, idle, lastReply, send, signIn, until } from "./turn-page";

const CODE = 'function greet(name: string): string {\n  return "hi " + name;\n}';
const REPLY = [
  "## 结构",
  "",
  "- **src/**：源代码",
  "- `tests/`：测试",
  "",
  "| 目录 | 用途 |",
  "|---|---|",
  "| `src` | 代码 |",
  "",
  "```ts",
  CODE,
  "```",
  "",
  'Raw <img src="https://tracker.example/p.png" onerror="window.__ran = 1"> stays text.',
  "",
  "![logo](https://tracker.example/logo.png)",
].join("\n");

let service: LocalService;
let app: AppSession;

/** What the last reply draws, read in the page. */
interface Drawn {
  heading: string;
  items: string[];
  cells: string[];
  language: string;
  keywords: number;
  images: number;
  imageLink: string;
}

const LAST_REPLY = "const m = [...document.querySelectorAll('[data-testid=assistant-message]')].pop();";

function drawn(): Promise<Drawn> {
  return app.driver.executeScript<Drawn>(
    `${LAST_REPLY}
     const all = (s) => [...m.querySelectorAll(s)].map((e) => e.textContent.trim());
     return {
       heading: all("h2").join(),
       items: all("li"),
       cells: all("th, td"),
       language: all(".md-code-lang").join(),
       keywords: m.querySelectorAll(".code-block .hljs-keyword").length,
       images: m.querySelectorAll("img").length,
       imageLink: all(".md-image-link").join(),
     };`,
  );
}

/** A screenshot once the web view has drawn what just changed (it paints a moment later). */
async function look(name: string): Promise<void> {
  await new Promise((r) => setTimeout(r, 500));
  await app.screenshot(name);
}

async function setWindowWidth(width: number): Promise<void> {
  await app.driver.manage().window().setRect({ width, height: 820 });
  await until(
    app,
    async () => (await app.driver.executeScript<number>("return window.innerWidth")) <= width,
    "resize",
  );
}

beforeAll(async () => {
  service = await startLocalService();
  app = await launchApp({ env: { CORVANE_SERVICE_ORIGIN: service.origin } });
  await waitForPage(app.driver);
  await signIn(app, service, "markdown@example.com");
});

afterAll(async () => {
  await app?.quit();
  service?.stop();
});

it("draws a Markdown reply formatted, its code highlighted and copyable, raw HTML as text", async () => {
  await send(app, "say:\n" + REPLY);
  await until(app, async () => (await lastReply(app)).includes("logo"), "the formatted reply", 240_000);
  await until(app, () => idle(app), "the end of the turn");
  await until(app, async () => (await drawn()).keywords > 0, "the code's colours", 10_000);

  const shown = await drawn();
  expect(shown).toMatchObject({
    heading: "结构",
    items: ["src/：源代码", "tests/：测试"],
    cells: ["目录", "用途", "src", "代码"],
    language: "ts",
    images: 0,
    imageLink: "图片：logo",
  });
  const text = await lastReply(app);
  expect(text).toContain(
    'Raw <img src="https://tracker.example/p.png" onerror="window.__ran = 1"> stays text.',
  );
  expect(text).not.toContain("##");
  expect(await app.driver.executeScript("return window.__ran ?? null")).toBeNull();

  await app.driver.executeScript(
    `${LAST_REPLY} [...m.querySelectorAll(".md-copy")].find((b) => b.textContent === "复制").click();`,
  );
  await until(app, async () => (await lastReply(app)).includes("已复制"), "已复制", 5_000);
  const copied = await app.driver.executeAsyncScript<string>(
    `const done = arguments[0];
     navigator.clipboard.readText().then(done, (e) => done("error: " + e));`,
  );
  expect(copied).toBe(CODE);

  // The reply's own "复制" copies its Markdown source.
  await app.driver.executeScript(`${LAST_REPLY} m.querySelector(".reply-copy").click();`);
  const source = await app.driver.executeAsyncScript<string>(
    `const done = arguments[0];
     setTimeout(() => navigator.clipboard.readText().then(done, (e) => done("error: " + e)), 100);`,
  );
  expect(source).toBe(REPLY);

  await setWindowWidth(1180);
  await look("markdown-reply-1180");
  // The window cannot be narrower than 900 px; the narrowest it gets is the look to check.
  await app.driver.manage().window().setRect({ width: 900, height: 820 });
  await look("markdown-reply-900");
  await setWindowWidth(1180);
}, 300_000);

it("asks before opening a link that reads as something else; diffs, tasks and wide tables", async () => {
  const wide = Array.from({ length: 14 }, (_, i) => "列" + i);
  await send(
    app,
    [
      "say:",
      "> 注意：先看 [发布说明](https://example.com/releases/v2)。",
      "",
      "1. 第一步",
      "2. 第二步",
      "",
      "- [x] 已完成",
      "- [ ] 未完成",
      "",
      "```diff",
      "@@ -1,2 +1,2 @@",
      " keep",
      "-old line",
      "+new line",
      "```",
      "",
      "```",
      'const wide = "' + "wide ".repeat(60) + '";',
      "```",
      "",
      "| " + wide.join(" | ") + " |",
      "|" + wide.map(() => "---").join("|") + "|",
      "| " + wide.map((c) => c + " 的一段较长的说明").join(" | ") + " |",
    ].join("\n"),
  );
  await until(
    app,
    async () => (await lastReply(app)).includes("列13 的一段较长的说明"),
    "the second reply",
    120_000,
  );
  await until(app, () => idle(app), "the end of the turn");
  const shown = await app.driver.executeScript<{ boxes: boolean[]; diff: string[]; scrolls: boolean }>(
    `${LAST_REPLY}
     const table = m.querySelector(".md-table-scroll");
     return {
       boxes: [...m.querySelectorAll(".md-task input")].map((b) => b.checked && b.disabled),
       diff: [...m.querySelectorAll(".md-diff-line")].map((l) => l.className.replace("md-diff-line is-", "")),
       scrolls: table.scrollWidth > table.clientWidth,
     };`,
  );
  expect(shown).toEqual({ boxes: [true, false], diff: ["hunk", "same", "del", "add"], scrolls: true });
  // A code block and a table wider than the reply both scroll from the keyboard.
  expect(await checkAccessibility(app.driver, "wide reply blocks")).toEqual([]);

  await app.driver.executeScript(`${LAST_REPLY} m.querySelector(".md-quote a").click();`);
  await waitForTestId(app.driver, "link-ask", 5_000);
  expect((await lastReply(app)).includes("将在浏览器中打开：https://example.com/releases/v2")).toBe(true);
  await look("markdown-link-ask");
  await clickText(app.driver, "取消");
  expect(await count(app, "[data-testid=link-ask]")).toBe(0);
  await app.driver.manage().window().setRect({ width: 900, height: 820 });
  await look("markdown-blocks-900");
  await setWindowWidth(1180);
}, 180_000);

it("the plain setting shows the reply's marks", async () => {
  const choose = async (label: string) => {
    await click(app.driver, '[title="设置"]');
    await waitForTestId(app.driver, "reply-format-settings");
    await clickText(app.driver, label);
    await look("markdown-setting-" + (label === "纯文本" ? "plain" : "markdown"));
    await app.driver.executeScript(
      `document.querySelector("[data-testid=gateway-settings] [aria-label='关闭']")?.click();`,
    );
  };
  await choose("纯文本");
  await until(app, async () => (await lastReply(app)).includes("- [x] 已完成"), "the plain reply", 5_000);
  expect(await lastReply(app)).toContain("> 注意：先看 [发布说明](https://example.com/releases/v2)。");
  expect(await count(app, "[data-testid=assistant-message] table")).toBe(0);
  await choose("Markdown");
  await until(
    app,
    async () => (await count(app, "[data-testid=assistant-message] table")) === 2,
    "the tables again",
  );
}, 60_000);
