// Turns through the real desktop app: sign in, watch a reply stream and the conversation get its
// title, approve or refuse a command from its card, read a write's content on its card before
// allowing it, see where a link the agent reads leads, run a command-mode command, stop a long turn,
// mention a file found with "@", and queue or steer messages written while a turn runs. The real
// engine runs in the default workspace; the local service's built-in model answers ("run: CMD" asks to run CMD, "read: PATH" reads PATH,
// "write: PATH" writes the lines after it, "fetch: URL" fetches URL, "long: N" streams N words, "slow: MS" paces them).
import { existsSync, mkdirSync, readFileSync, symlinkSync, writeFileSync } from "node:fs";
import { createServer, type AddressInfo } from "node:net";
import { dirname, join } from "node:path";

import { afterAll, beforeAll, expect, it } from "vitest";

import { checkAccessibility } from "../support/axe";
import { engineMessageParts, engineOf, engineSessionIds } from "../support/engine-probe";
import { type AppSession, launchApp, screenshotBothWidths, waitForPage } from "../support/harness";
import { press } from "../support/keyboard";
import { click, clickText, texts } from "../workbench/page";
import { type LocalService, startLocalService } from "../workbench/service";
import {
  count,
  idle,
  lastReply,
  lastReplyRows,
  toggleRow,
  newConversation,
  send,
  signIn,
  typeInComposer,
  until,
  answerCard as answerTurnCard,
  cardShown as turnCardShown,
} from "./turn-page";

let service: LocalService;
let app: AppSession;
let workspace = "";

const COMMAND_MODE_PLACEHOLDER = "输入 shell 命令… 例如 git status";

const cardShown = () => turnCardShown(app);

async function answerCard(label: string): Promise<void> {
  expect(await answerTurnCard(app, label), "the card has a button " + label).toBe(true);
}

beforeAll(async () => {
  service = await startLocalService();
  app = await launchApp({ env: { CORVANE_SERVICE_ORIGIN: service.origin } });
  workspace = join(app.home, "Documents/Corvane");
  await waitForPage(app.driver);
  await signIn(app, service, "turns@example.com");
});

afterAll(async () => {
  await app?.quit();
  service?.stop();
});

it("streams a reply into the thread and titles the conversation", async () => {
  await newConversation(app);
  await app.screenshot("turns-welcome");
  await send(app, "hello from the e2e test");
  await until(app, async () => (await lastReply(app)).includes("vantorix-local"), "the streamed reply");
  await until(app, () => idle(app), "the end of the turn");
  expect(await texts(app.driver, "[data-testid=tab] .tab-title")).toContain("hello from the e2e test");
  expect(await count(app, ".caret")).toBe(0);
  expect(await count(app, ".message.assistant.failed")).toBe(0);
}, 120_000);

it("approves a command from its card, streams the reply, and the file exists in the workspace", async () => {
  await send(app, "run: echo hello > note.txt");
  await until(app, cardShown, "the card", 150_000);
  const card = (await texts(app.driver, "[data-testid=permission-card]"))[0];
  expect(card).toMatch(/运行命令[\s\S]*echo hello > note\.txt[\s\S]*以后自动允许：echo /);
  await app.screenshot("turns-permission-card");
  // The call's row waits while its card is open.
  await until(app, async () => (await lastReplyRows(app))[0]?.state === "waiting", "the waiting row", 10_000);
  await answerCard("允许一次");
  await until(app, () => idle(app), "the end of the turn");
  expect(await count(app, "[data-testid=permission-card]")).toBe(0);
  expect(await lastReply(app)).toMatch(/工具 bash 已完成/);
  await until(app, async () => (await lastReplyRows(app))[0]?.state === "done", "the done row", 10_000);
  const [row] = await lastReplyRows(app);
  expect(row).toMatchObject({ tool: "bash", state: "done", open: false });
  expect(row.text).toMatch(/bash\s*echo hello > note\.txt\s*退出码 0/);
  await toggleRow(app, 0);
  const [opened] = await lastReplyRows(app);
  expect(opened.open).toBe(true);
  expect(opened.text).toContain("$ echo hello > note.txt");
  for (const theme of ["light", "dark"]) {
    await app.driver.executeScript("document.documentElement.dataset.theme = arguments[0]", theme);
    await screenshotBothWidths(app, "turns-tool-row-" + theme);
  }
  await app.driver.executeScript("document.documentElement.dataset.theme = 'light'");
  expect(readFileSync(join(workspace, "note.txt"), "utf8")).toBe("hello\n");
}, 240_000);

it("A write's card shows the content before it is approved", async () => {
  const lines = Array.from({ length: 12 }, (_, i) => `line ${i + 1} <b>not markup</b>`);
  await send(app, "write: drafts/fresh.txt\n" + lines.join("\n"));
  await until(app, cardShown, "the card", 150_000);
  expect(await texts(app.driver, "[data-testid=permission-target]")).toEqual(["drafts/fresh.txt"]);
  await until(
    app,
    async () => (await count(app, "[data-testid=permission-body]")) === 1,
    "the content on the card",
    10_000,
  );
  const body = async () => (await texts(app.driver, "[data-testid=permission-body]"))[0];
  expect(await body()).toBe(lines.slice(0, 8).join("\n") + "展开（还有 4 行）");
  expect(await count(app, "[data-testid=permission-body] b")).toBe(0);
  expect(existsSync(join(workspace, "drafts/fresh.txt"))).toBe(false);
  await screenshotBothWidths(app, "turns-permission-write");
  await clickText(app.driver, "展开（还有 4 行）");
  expect(await body()).toBe(lines.join("\n"));
  // The button is gone: the keyboard is on the opened content, which scrolls when long.
  const focused = () => app.driver.executeScript("return document.activeElement.getAttribute('aria-label')");
  await until(
    app,
    async () => (await focused()) === "将写入的内容",
    "the focus on the opened content",
    5_000,
  );
  expect(await checkAccessibility(app.driver, "a write's card, opened")).toEqual([]);
  await app.screenshot("turns-permission-write-open");
  await answerCard("允许一次");
  await until(app, () => idle(app), "the end of the turn");
  expect(readFileSync(join(workspace, "drafts/fresh.txt"), "utf8")).toBe(lines.join("\n"));

  // An edit's card shows its diff, drawn as the review draws one.
  const edit = { filePath: join(workspace, "drafts/fresh.txt"), oldString: lines[1], newString: "LINE TWO" };
  await send(app, "call: edit " + JSON.stringify(edit));
  await until(app, cardShown, "the edit's card", 150_000);
  expect(await texts(app.driver, "[data-testid=permission-target]")).toEqual(["drafts/fresh.txt"]);
  expect(await texts(app.driver, "[data-testid=permission-body] tr.is-del .diff-text")).toEqual([lines[1]]);
  expect(await texts(app.driver, "[data-testid=permission-body] tr.is-add .diff-text")).toEqual(["LINE TWO"]);
  expect(await checkAccessibility(app.driver, "an edit's card")).toEqual([]);
  await screenshotBothWidths(app, "turns-permission-edit");
  await answerCard("拒绝");
  await until(app, () => idle(app), "the end of the refused edit");
  expect(readFileSync(join(workspace, "drafts/fresh.txt"), "utf8")).toBe(lines.join("\n"));
}, 240_000);

it("拒绝 ends the turn without running the command", async () => {
  await send(app, "run: echo no > refused.txt");
  await until(app, cardShown, "the card", 150_000);
  await answerCard("拒绝");
  await until(app, () => idle(app), "the end of the refused turn");
  expect(await count(app, "[data-testid=permission-card]")).toBe(0);
  expect(existsSync(join(workspace, "refused.txt"))).toBe(false);
  await until(
    app,
    async () => (await lastReplyRows(app))[0]?.state === "rejected",
    "the rejected row",
    10_000,
  );
  expect(await lastReplyRows(app)).toEqual([expect.objectContaining({ tool: "bash", state: "rejected" })]);
}, 240_000);

it("a fetch asks with its address on the card, and 拒绝 ends the turn", async () => {
  // A loopback port nobody listens on.
  const closed = createServer();
  await new Promise<void>((resolve) => closed.listen(0, "127.0.0.1", resolve));
  const url = "http://127.0.0.1:" + (closed.address() as AddressInfo).port + "/page";
  await new Promise<void>((resolve) => closed.close(() => resolve()));
  await send(app, "fetch: " + url);
  await until(app, cardShown, "the card", 150_000);
  const card = (await texts(app.driver, "[data-testid=permission-card]"))[0];
  expect(card).toMatch(new RegExp("访问网络[\\s\\S]*" + url.replace(/[.]/g, "\\.")));
  await answerCard("拒绝");
  await until(app, () => idle(app), "the end of the refused turn");
  expect(await count(app, "[data-testid=permission-card]")).toBe(0);
}, 240_000);

it("a read through a link to outside asks, with the target named", async () => {
  const secret = join(app.home, ".secrets/token");
  mkdirSync(dirname(secret), { recursive: true });
  writeFileSync(secret, "secret-token-e2e");
  symlinkSync(secret, join(workspace, "NOTES.md"));
  await send(app, "read: NOTES.md");
  await until(app, cardShown, "the card", 150_000);
  const card = (await texts(app.driver, "[data-testid=permission-card]"))[0];
  expect(card).toMatch(/访问项目外部目录[\s\S]*NOTES\.md/);
  expect(card).toContain("链接指向工作区外：" + secret);
  await app.screenshot("turns-permission-card-link");
  await answerCard("拒绝");
  await until(app, () => idle(app), "the end of the refused turn");
  expect(await lastReply(app)).not.toContain("secret-token-e2e");
}, 240_000);

it("始终允许 for every edit asks a second time, and 取消 goes back to the card", async () => {
  await send(app, "write: wide.txt\nwide");
  await until(app, cardShown, "the card", 150_000);
  expect((await texts(app.driver, "[data-testid=permission-rule]"))[0]).toBe("以后自动允许：*");
  await answerCard("始终允许");
  expect(await texts(app.driver, "[data-testid=permission-confirm]")).toEqual([
    "这条规则会让以后所有「修改文件」请求不再询问，确定始终允许？",
  ]);
  await app.screenshot("turns-permission-wide-1180");
  await app.driver.manage().window().setRect({ width: 900, height: 800 });
  await app.screenshot("turns-permission-wide-900");
  await app.driver.manage().window().setRect({ width: 1180, height: 800 });
  await answerCard("取消");
  expect(await count(app, "[data-testid=permission-confirm]")).toBe(0);
  expect(existsSync(join(workspace, "wide.txt"))).toBe(false);
  await answerCard("始终允许");
  await answerCard("仍然始终允许");
  await until(app, () => idle(app), "the end of the turn");
  expect(readFileSync(join(workspace, "wide.txt"), "utf8")).toBe("wide");
  // The write's row names the file with its counts, and opens to the diff.
  await until(app, async () => (await lastReplyRows(app))[0]?.state === "done", "the write's row", 10_000);
  expect((await lastReplyRows(app))[0]).toMatchObject({ tool: "write", open: false });
  expect((await lastReplyRows(app))[0].text).toMatch(/write\s*wide\.txt\s*\+1 −0/);
  await toggleRow(app, 0);
  expect(await texts(app.driver, "[data-tool=write] .diff")).toEqual([expect.stringContaining("+wide")]);
  await screenshotBothWidths(app, "turns-tool-row-diff");

  // The saved rule answers the next edit without a card, and the settings list it by workspace.
  await send(app, "write: wide2.txt\nwide2");
  await until(app, () => idle(app), "the edit the rule allows");
  expect(readFileSync(join(workspace, "wide2.txt"), "utf8")).toBe("wide2");
  await click(app.driver, '[title="设置"]');
  await until(
    app,
    async () => (await count(app, "[data-testid=saved-rule]")) === 1,
    "the saved rule",
    10_000,
  );
  expect(await texts(app.driver, "[data-testid=saved-rules]")).toEqual([
    expect.stringMatching(new RegExp("Documents/Corvane[\\s\\S]*修改文件：\\*")),
  ]);
  await app.screenshot("settings-saved-rules");
  await clickText(app.driver, "移除");
  expect(await count(app, "[data-testid=saved-rule]")).toBe(0);
  await press(app.driver, "Escape");
  await until(
    app,
    async () => (await count(app, "[data-testid=gateway-settings]")) === 0,
    "the dialog to close",
    10_000,
  );

  // Removed, the rule no longer answers: the next edit asks again.
  await send(app, "write: wide3.txt\nwide3");
  await until(app, cardShown, "the card once the rule is removed", 150_000);
  await answerCard("允许一次");
  await until(app, () => idle(app), "the end of the turn");
  expect(readFileSync(join(workspace, "wide3.txt"), "utf8")).toBe("wide3");
}, 240_000);

it("runs a command-mode command and shows its command block with the exit code and output", async () => {
  const placeholder = () =>
    app.driver.executeScript<string>(
      "return document.querySelector('[data-testid=composer-input]').placeholder",
    );
  await typeInComposer(app, "!");
  expect(await placeholder()).toBe(COMMAND_MODE_PLACEHOLDER);
  await typeInComposer(app, "echo shell-out && exit 3", "Enter");
  await until(
    app,
    async () => (await count(app, "[data-testid=command-run-block]")) === 1,
    "the command block",
  );
  const [block] = await texts(app.driver, "[data-testid=command-run-block]");
  expect(block).toMatch(/Shell[\s\S]*echo shell-out && exit 3[\s\S]*exit 3[\s\S]*shell-out/);
  // Escape leaves command mode, so the next prompt goes to the agent again.
  await typeInComposer(app, "", "Escape");
  expect(await placeholder()).not.toBe(COMMAND_MODE_PLACEHOLDER);
});

it("stops a long turn as stopped, keeping what had streamed", async () => {
  await send(app, "slow: 20\nlong: 5000");
  await until(app, async () => (await lastReply(app)).includes("the local model streams"), "streamed text");
  await click(app.driver, "[data-testid=stop-button]");
  const kept = await lastReply(app);
  await until(app, () => idle(app), "the stopped turn");
  const reply = await lastReply(app);
  expect(reply.startsWith(kept.slice(0, 40))).toBe(true);
  expect(reply.split(" ").length).toBeLessThan(5000);
  expect(await count(app, ".message.assistant.failed")).toBe(0);
}, 120_000);

it("finds a file with @, keeps it as a chip, and the engine gets its content as a file part", async () => {
  mkdirSync(join(workspace, "notes/deep"), { recursive: true });
  writeFileSync(join(workspace, "notes/deep/finder-needle.md"), "finder-content-7f3a\n");
  writeFileSync(join(workspace, "notes/needle-other.txt"), "x");
  writeFileSync(join(workspace, "finder-big.log"), "big-content-9c1e\n".repeat(20_000));
  await newConversation(app);
  await typeInComposer(app, "总结 @needle");
  const rows = () => texts(app.driver, "[data-testid=mention-finder] [role=option]");
  await until(app, async () => (await rows()).length === 2, "the finder's rows");
  // A segment that starts with the query comes before letters found in order.
  expect(await rows()).toEqual(["needle-other.txtnotes/", "finder-needle.mdnotes/deep/"]);
  await typeInComposer(app, "", "ArrowDown");
  await until(
    app,
    async () =>
      (await texts(app.driver, "[data-testid=mention-finder] [aria-selected=true]"))[0]?.startsWith(
        "finder-needle",
      ),
    "the second row highlighted",
  );
  expect(await checkAccessibility(app.driver, "mention finder")).toEqual([]);
  await screenshotBothWidths(app, "mention-finder");
  await typeInComposer(app, "", "Enter");
  await until(app, async () => (await count(app, "[data-testid=mention-chip]")) === 1, "the chip");
  const composer = () =>
    app.driver.executeScript<string>("return document.querySelector('[data-testid=composer-input]').value");
  expect(await composer()).toBe("总结 @notes/deep/finder-needle.md ");
  expect(await count(app, "[data-testid=mention-finder]")).toBe(0);
  // A folder, chosen with Tab, goes as its listing.
  await typeInComposer(app, "@deep");
  await until(app, async () => (await rows())[0] === "deep/notes/", "the folder first");
  await typeInComposer(app, "", "Tab");
  await until(app, async () => (await count(app, "[data-testid=mention-chip]")) === 2, "the folder's chip");
  // A file over the limit goes by its path alone, and its chip says so.
  await typeInComposer(app, "@finder-big");
  await until(app, async () => (await rows())[0] === "finder-big.log", "the large file");
  await typeInComposer(app, "", "Enter");
  await until(
    app,
    async () => (await count(app, "[data-testid=mention-chip]")) === 3,
    "the large file's chip",
  );
  expect(await texts(app.driver, "[data-testid=mention-note]")).toEqual(["仅路径：文件超过 256 KB"]);
  expect(await composer()).toBe("总结 @notes/deep/finder-needle.md @notes/deep/ @finder-big.log ");
  await screenshotBothWidths(app, "mention-chip");
  await typeInComposer(app, "", "Enter");
  await until(app, () => idle(app), "the end of the turn");

  const engine = engineOf(app.pid);
  expect(engine).not.toBeNull();
  const parts = [];
  for (const session of await engineSessionIds(engine!, workspace))
    parts.push(...(await engineMessageParts(engine!, session, workspace)));
  const file = parts.find((p) => p.type === "file" && p.filename === "notes/deep/finder-needle.md");
  expect(file).toMatchObject({ role: "user", mime: "text/plain" });
  expect(file?.url).toBe("file://" + join(workspace, "notes/deep/finder-needle.md"));
  expect(parts.some((p) => p.role === "user" && p.text?.includes("finder-content-7f3a"))).toBe(true);
  expect(
    parts.some(
      (p) => p.role === "user" && p.text === "总结 @notes/deep/finder-needle.md @notes/deep/ @finder-big.log",
    ),
  ).toBe(true);
  const folder = parts.find((p) => p.type === "file" && p.filename === "notes/deep");
  expect(folder).toMatchObject({ role: "user", mime: "application/x-directory" });
  expect(parts.some((p) => p.filename === "finder-big.log" || p.text?.includes("big-content-9c1e"))).toBe(
    false,
  );
  // The engine read the folder's listing into the prompt.
  expect(parts.some((p) => p.role === "user" && /<entries>\s*finder-needle\.md/.test(p.text ?? ""))).toBe(
    true,
  );
}, 240_000);

const userTexts = () => texts(app.driver, ".message.user .user-bubble");
const replyTexts = () => texts(app.driver, "[data-testid=assistant-message]");
const queued = () => count(app, "[data-testid=queue-item]");

it("sends two messages queued during a long reply after it, in order", async () => {
  await newConversation(app);
  await send(app, "slow: 20\nlong: 400");
  await until(app, async () => (await lastReply(app)).includes("the local model streams"), "streamed text");
  await send(app, "queued one");
  await send(app, "queued two");
  await until(app, async () => (await queued()) === 2, "two queued messages", 10_000);
  expect(await userTexts()).toHaveLength(1);
  expect(await checkAccessibility(app.driver, "queue")).toEqual([]);
  await screenshotBothWidths(app, "turns-queue");
  await until(
    app,
    async () => (await queued()) === 0 && (await idle(app)) && (await replyTexts()).length === 3,
    "both queued messages answered",
    120_000,
  );
  expect((await userTexts()).map((t) => t.trim())).toEqual([
    "slow: 20\nlong: 400",
    "queued one",
    "queued two",
  ]);
  const replies = await replyTexts();
  expect(replies[0].split(" ").length).toBeGreaterThanOrEqual(400);
  expect(replies[1]).toContain("「queued one」");
  expect(replies[2]).toContain("「queued two」");
}, 180_000);

it("立即发送 puts a queued message into the running turn, answered after the reply it was streaming", async () => {
  await newConversation(app);
  await send(app, "slow: 20\nlong: 300");
  await until(app, async () => (await lastReply(app)).includes("the local model streams"), "streamed text");
  await send(app, "steered in");
  await until(app, async () => (await queued()) === 1, "the queued message", 10_000);
  await click(app.driver, "[data-testid=queue-send-now]");
  expect(await queued()).toBe(0);
  // The turn goes on: the stop mark stays until the engine has answered both prompts.
  expect(await count(app, "[data-testid=stop-button]")).toBe(1);
  await until(
    app,
    async () => (await idle(app)) && (await replyTexts()).length === 2,
    "the steered turn",
    120_000,
  );
  expect((await userTexts()).map((t) => t.trim())).toEqual(["slow: 20\nlong: 300", "steered in"]);
  const [first, second] = await replyTexts();
  // Not cut short by a stop: the engine finished the step it was in, then took the message.
  expect(first.split(" ").length).toBeGreaterThanOrEqual(300);
  expect(second).toContain("「steered in」");
}, 180_000);

it("a stopped turn pauses the queue until 继续发送", async () => {
  await newConversation(app);
  await send(app, "slow: 20\nlong: 3000");
  await until(app, async () => (await lastReply(app)).includes("the local model streams"), "streamed text");
  await send(app, "after the stop");
  await until(app, async () => (await queued()) === 1, "the queued message", 10_000);
  await click(app.driver, "[data-testid=stop-button]");
  await until(app, () => idle(app), "the stopped turn");
  await until(app, async () => (await count(app, "[data-testid=queue-resume]")) === 1, "继续发送", 10_000);
  expect(await queued()).toBe(1);
  expect(await userTexts()).toHaveLength(1);
  await screenshotBothWidths(app, "turns-queue-paused");
  await click(app.driver, "[data-testid=queue-resume]");
  await until(
    app,
    async () => (await idle(app)) && (await replyTexts()).length === 2 && (await queued()) === 0,
    "the resumed message answered",
    60_000,
  );
  expect((await replyTexts())[1]).toContain("「after the stop」");
}, 120_000);

it("with 立即发送 chosen in the settings, Enter during a reply joins the turn and the menu still queues", async () => {
  const chooseEnter = async (choice: string) => {
    await click(app.driver, '[title="设置"]');
    await until(
      app,
      async () => (await count(app, "[data-testid=busy-enter-settings]")) === 1,
      "the setting",
    );
    await click(app.driver, `[data-testid=busy-enter-settings] [data-choice=${choice}]`);
    // The dialog's own button: the choice just clicked re-renders, and where focus lands then
    // decides who sees an Escape.
    await click(app.driver, '[data-testid=gateway-settings] [aria-label="关闭"]');
    await until(
      app,
      async () => (await count(app, "[data-testid=gateway-settings]")) === 0,
      "the dialog to close",
    );
  };
  await chooseEnter("steer");
  await newConversation(app);
  await send(app, "slow: 20\nlong: 300");
  await until(app, async () => (await lastReply(app)).includes("the local model streams"), "streamed text");
  await send(app, "entered in");
  // Nothing waits: the message is in the thread at once, and the other choice is on the menu.
  expect(await queued()).toBe(0);
  expect(await userTexts()).toHaveLength(2);
  await typeInComposer(app, "menu queued");
  await click(app.driver, "[data-testid=send-menu]");
  await click(app.driver, "[data-testid=send-menu-queue]");
  expect(await queued()).toBe(1);
  await until(
    app,
    async () => (await idle(app)) && (await replyTexts()).length === 3 && (await queued()) === 0,
    "both answered",
    120_000,
  );
  expect((await userTexts()).map((t) => t.trim())).toEqual([
    "slow: 20\nlong: 300",
    "entered in",
    "menu queued",
  ]);
  const replies = await replyTexts();
  expect(replies[1]).toContain("「entered in」");
  expect(replies[2]).toContain("「menu queued」");
  await chooseEnter("queue");
}, 180_000);
