// Keyboard-only input through the page. WebKitGTK's driver refuses key and pointer actions under
// Xvfb, so keys are dispatched to the focused element as the browser would see them, and where
// the page leaves a key alone the browser's own default follows: Tab moves focus in tab order,
// Enter or Space presses a focused button, Enter submits a form from its field. No pointer event
// is ever sent.
import type { WebDriver } from "selenium-webdriver";

export interface Mods {
  ctrl?: boolean;
  shift?: boolean;
}

const PRESS = `
const [key, mods] = arguments;
const target = document.activeElement || document.body;
const init = { key, bubbles: true, cancelable: true, composed: true, ctrlKey: !!mods.ctrl, shiftKey: !!mods.shift };
const taken = !target.dispatchEvent(new KeyboardEvent("keydown", init));
target.dispatchEvent(new KeyboardEvent("keyup", init));
if (taken) return "taken";
const focusable = () =>
  [...document.querySelectorAll("a[href], button, input, textarea, select, [tabindex]")].filter(
    (el) => !el.disabled && el.tabIndex >= 0 && el.getClientRects().length > 0 && !el.closest("[inert]"),
  );
if (key === "Tab") {
  const all = focusable();
  const order = [...all.filter((el) => el.tabIndex > 0).sort((a, b) => a.tabIndex - b.tabIndex), ...all.filter((el) => el.tabIndex === 0)];
  const at = order.indexOf(document.activeElement);
  const next = mods.shift ? (at <= 0 ? order.length - 1 : at - 1) : (at + 1) % order.length;
  order[next]?.focus();
  return "moved";
}
const isButton = target.tagName === "BUTTON" || (target.tagName === "INPUT" && ["checkbox", "submit", "button"].includes(target.type));
if ((key === "Enter" || key === " ") && isButton) {
  target.click();
  return "pressed";
}
if (key === "Enter" && target.tagName === "INPUT" && target.form) {
  target.form.requestSubmit();
  return "submitted";
}
return "ignored";`;

/** Presses a key on the focused element; tells what happened ("taken" when the page handled it). */
export function press(driver: WebDriver, key: string, mods: Mods = {}): Promise<string> {
  return driver.executeScript<string>(PRESS, key, mods);
}

/** Types text into the focused field one character at a time. */
export async function type(driver: WebDriver, text: string): Promise<void> {
  await driver.executeScript(
    `const el = document.activeElement;
     if (!el || !("value" in el)) throw new Error("no field has focus");
     for (const ch of arguments[0]) {
       el.value += ch;
       el.dispatchEvent(new InputEvent("input", { bubbles: true, data: ch, inputType: "insertText" }));
     }`,
    text,
  );
}

/** A short description of the focused element: its label, text or test id. */
export function focused(driver: WebDriver): Promise<string> {
  return driver.executeScript<string>(
    `const el = document.activeElement;
     if (!el || el === document.body) return "";
     return el.getAttribute("aria-label") || el.getAttribute("name") || el.dataset.testid || el.textContent.trim();`,
  );
}

/** Presses Tab (or Shift+Tab) until the focused element reads `label`; fails after `limit` presses. */
export async function tabTo(driver: WebDriver, label: string, opts: { back?: boolean; limit?: number } = {}) {
  const limit = opts.limit ?? 40;
  for (let i = 0; i < limit; i++) {
    if ((await focused(driver)) === label) return;
    await press(driver, "Tab", { shift: opts.back });
  }
  throw new Error(`Tab never reached "${label}" (focus is on "${await focused(driver)}")`);
}
