// Small page helpers over the WebDriver session: wait for a test id, fill an input the way
// typing does, click by selector or by text.
import type { WebDriver } from "selenium-webdriver";

export async function waitForTestId(driver: WebDriver, id: string, ms = 30000): Promise<void> {
  await driver.wait(
    async () => driver.executeScript<boolean>(`return !!document.querySelector('[data-testid="${id}"]')`),
    ms,
    "waiting for " + id,
  );
}

export async function hasTestId(driver: WebDriver, id: string): Promise<boolean> {
  return driver.executeScript<boolean>(`return !!document.querySelector('[data-testid="${id}"]')`);
}

export async function fill(driver: WebDriver, selector: string, value: string): Promise<void> {
  await driver.executeScript(
    `const input = document.querySelector(arguments[0]);
     input.focus();
     input.value = arguments[1];
     input.dispatchEvent(new Event("input", { bubbles: true }));`,
    selector,
    value,
  );
}

/** Clicks the element once it is there: lazy views and the workbench after sign-in draw a moment late. */
export async function click(driver: WebDriver, selector: string, ms = 10000): Promise<void> {
  await driver.wait(
    async () =>
      driver.executeScript<boolean>(
        `const hit = document.querySelector(arguments[0]);
         hit?.click();
         return !!hit;`,
        selector,
      ),
    ms,
    "waiting for " + selector,
  );
}

/** Clicks a button once it is enabled (a screen keeps its buttons disabled while a request runs). */
export async function clickWhenEnabled(driver: WebDriver, selector: string, ms = 30000): Promise<void> {
  await driver.wait(
    async () =>
      driver.executeScript<boolean>(
        `const button = document.querySelector(arguments[0]);
         if (!button || button.disabled) return false;
         button.click();
         return true;`,
        selector,
      ),
    ms,
    "waiting for " + selector + " to be enabled",
  );
}

export async function clickText(driver: WebDriver, text: string): Promise<void> {
  const clicked = await driver.executeScript<boolean>(
    `const hit = [...document.querySelectorAll("button, a")].find((b) => b.textContent.trim() === arguments[0]);
     hit?.click();
     return !!hit;`,
    text,
  );
  if (!clicked) throw new Error("no button reads " + text);
}

export async function texts(driver: WebDriver, selector: string): Promise<string[]> {
  return driver.executeScript<string[]>(
    `return [...document.querySelectorAll(arguments[0])].map((e) => e.textContent)`,
    selector,
  );
}
