// Turns end to end: the real page in WebKitGTK, the real engine in a temporary workspace, the
// local service's built-in model ("run: CMD", "long: N", "slow: MS").
// Run: xvfb-run -a node --test e2e/turns/turns.e2e.mjs   (from apps/desktop; SCREENSHOTS=dir keeps PNGs)
import assert from "node:assert/strict";
import { existsSync, mkdirSync, readFileSync, writeFileSync } from "node:fs";
import { join } from "node:path";
import { after, before, describe, it } from "node:test";
import { By } from "selenium-webdriver";

import { startApp, waitForEngine } from "./fixture.mjs";

const SHOTS = process.env.SCREENSHOTS;
let app;
let driver;

async function shot(name) {
  if (!SHOTS) return;
  mkdirSync(SHOTS, { recursive: true });
  writeFileSync(join(SHOTS, name + ".png"), await driver.takeScreenshot(), "base64");
}

const $ = (css) => driver.findElement(By.css(css));
// The driver's visible-text reading leaves out some styled text; the DOM text is what is drawn.
const textOf = (element) => driver.executeScript("return arguments[0].textContent", element);
const all = (css) => driver.findElements(By.css(css));

async function waitFor(check, what, ms = 30_000) {
  try {
    await driver.wait(
      async () => {
        try {
          return await check();
        } catch {
          return false;
        }
      },
      ms,
      "timed out waiting for " + what,
    );
  } catch (error) {
    await shot("timeout-" + what.replace(/\W+/g, "-"));
    throw error;
  }
}

// Pointer and keyboard input go through the page: WebKitGTK's driver refuses them under Xvfb.
const click = (element) => driver.executeScript("arguments[0].click()", element);

/** Types into the composer as the input event would, then presses `key` (if any) on it. */
async function typeInComposer(text, key) {
  await driver.executeScript(
    `const el = document.querySelector("[data-testid=composer-input]");
     el.focus();
     for (const ch of arguments[0]) {
       el.value += ch;
       el.dispatchEvent(new InputEvent("input", { bubbles: true, data: ch }));
     }
     if (arguments[1]) el.dispatchEvent(new KeyboardEvent("keydown", { key: arguments[1], bubbles: true, cancelable: true }));`,
    text,
    key ?? "",
  );
}

async function newConversation() {
  await click(await $("button[title='新建对话']"));
  await waitFor(async () => (await all("[data-testid=welcome]")).length === 1, "the welcome");
}

async function prompt(text) {
  await typeInComposer(text, "Enter");
}

const lastReply = async () => {
  const replies = await all("[data-testid=assistant-message]");
  return replies.length ? textOf(replies[replies.length - 1]) : "";
};
const notBusy = async () => (await all("[data-testid=send-button]")).length === 1;

before(async () => {
  app = await startApp();
  driver = app.driver;
  await waitFor(async () => (await all("[data-testid=engine-dot]")).length === 1, "the engine", 60_000);
  await waitForEngine(app.host);
});

after(async () => {
  await app?.close();
});

describe("turns through the engine", () => {
  it("shows the welcome, streams a reply into the thread and titles the conversation", async () => {
    await newConversation();
    await shot("welcome");
    await prompt("hello from the e2e test");
    await waitFor(async () => (await lastReply()).includes("vantorix-local"), "the streamed reply");
    await waitFor(notBusy, "the end of the turn");
    const tabs = await Promise.all((await all("[data-testid=tab]")).map(textOf));
    assert.ok(
      tabs.some((t) => t.includes("hello from the e2e test".slice(0, 20))),
      "tab titled: " + tabs.join(" | "),
    );
    assert.equal((await all(".caret")).length, 0);
  });

  it("asks before running a command; 允许一次 lets the turn finish and the file exists", async () => {
    await newConversation();
    await prompt("run: echo hello > note.txt");
    await waitFor(
      async () => (await all("[data-testid=permission-card]")).length === 1,
      "the permission card",
    );
    const card = await $("[data-testid=permission-card]");
    await shot("permission-card");
    assert.match(await textOf(card), /运行命令[\s\S]*echo hello > note\.txt/);
    await click(await card.findElement(By.xpath(".//button[text()='允许一次']")));
    await waitFor(notBusy, "the end of the turn");
    assert.equal((await all("[data-testid=permission-card]")).length, 0);
    assert.match(await lastReply(), /工具 bash 已完成/);
    assert.equal(readFileSync(join(app.workspace, "note.txt"), "utf8"), "hello\n");
  });

  it("拒绝 ends the turn without running the command", async () => {
    await newConversation();
    await prompt("run: echo no > refused.txt");
    await waitFor(
      async () => (await all("[data-testid=permission-card]")).length === 1,
      "the permission card",
    );
    await click(await $("[data-testid=permission-card]").findElement(By.xpath(".//button[text()='拒绝']")));
    await waitFor(notBusy, "the end of the turn", 60_000);
    assert.equal(existsSync(join(app.workspace, "refused.txt")), false);
  });

  it("the stop button ends a long turn as stopped, keeping what had streamed", async () => {
    await newConversation();
    await prompt("slow: 20\nlong: 5000");
    await waitFor(async () => (await lastReply()).includes("the local model streams"), "streamed text");
    await click(await $("[data-testid=stop-button]"));
    const kept = await lastReply();
    await waitFor(notBusy, "the stopped turn to clear busy", 60_000);
    const after = await lastReply();
    assert.ok(after.startsWith(kept.slice(0, 40)), "the reply keeps its streamed text");
    assert.equal((await all(".message.assistant.failed")).length, 0, "a stopped turn is not a failure");
    assert.ok(after.split(" ").length < 5000, "the reply stopped early");
  });

  it("runs a shell-mode command and shows its shell block", async () => {
    await newConversation();
    await typeInComposer("!");
    assert.equal(
      await $("[data-testid=composer-input]").getAttribute("placeholder"),
      "输入 shell 命令… 例如 git status",
    );
    await typeInComposer("echo shell-out && exit 3", "Enter");
    await waitFor(async () => (await all("[data-testid=shell-block]")).length === 1, "the shell block");
    const block = await textOf(await $("[data-testid=shell-block]"));
    assert.match(block, /Shell[\s\S]*echo shell-out && exit 3[\s\S]*exit 3[\s\S]*shell-out/);
  });
});
