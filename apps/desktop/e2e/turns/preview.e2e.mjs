// The offline preview answers a prompt with its canned reply after its short pause.
// Run: xvfb-run -a node --test e2e/turns/preview.e2e.mjs   (from apps/desktop)
import assert from "node:assert/strict";
import { after, before, it } from "node:test";
import { By } from "selenium-webdriver";

import { startApp } from "./fixture.mjs";

let app;

before(async () => {
  app = await startApp({ signedIn: false });
});

after(async () => {
  await app?.close();
});

it("answers from the preview with the canned reply", async () => {
  const { driver } = app;
  const later = await driver.wait(async () => {
    const buttons = await driver.findElements(By.xpath("//button[text()='稍后登录']"));
    return buttons[0] ?? false;
  }, 30_000);
  await driver.executeScript("arguments[0].click()", later);
  await driver.wait(
    async () => (await driver.findElements(By.css("[data-testid=composer-input]"))).length === 1,
    10_000,
  );
  await driver.executeScript(
    `const el = document.querySelector("[data-testid=composer-input]");
     el.value = arguments[0];
     el.dispatchEvent(new InputEvent("input", { bubbles: true }));
     el.dispatchEvent(new KeyboardEvent("keydown", { key: "Enter", bubbles: true, cancelable: true }));`,
    "帮我整理这周的周报",
  );
  const reply = await driver.wait(async () => {
    const texts = await driver.executeScript(
      "return [...document.querySelectorAll('[data-testid=assistant-message]')].map((m) => m.textContent)",
    );
    return texts.find((t) => t.startsWith("可以。先把材料发我")) ?? false;
  }, 10_000);
  assert.match(reply, /三段整理/);
});
