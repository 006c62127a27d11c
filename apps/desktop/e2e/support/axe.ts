// Runs axe-core inside the app's page: the library is injected as a script through the driver,
// every finding is printed, and the serious and critical ones are handed back to fail a test.
import { readFileSync } from "node:fs";
import { createRequire } from "node:module";

import type { WebDriver } from "selenium-webdriver";

const axeSource = readFileSync(createRequire(import.meta.url).resolve("axe-core/axe.min.js"), "utf8");

export interface AxeFinding {
  rule: string;
  impact: string;
  help: string;
  targets: string[];
}

const BLOCKING = new Set(["serious", "critical"]);

async function findings(driver: WebDriver): Promise<AxeFinding[]> {
  if (!(await driver.executeScript<boolean>("return typeof window.axe === 'object'"))) {
    await driver.executeScript(axeSource);
  }
  // The screen as it settles: a fade-in still running would be measured at part opacity.
  await driver.executeAsyncScript(
    `const done = arguments[arguments.length - 1];
     const finite = document.getAnimations().filter((a) => a.effect?.getComputedTiming().endTime !== Infinity);
     Promise.all(finite.map((a) => a.finished)).then(() => done(), () => done());`,
  );
  const reply = await driver.executeAsyncScript<AxeFinding[] | { error: string }>(
    `const done = arguments[arguments.length - 1];
     window.axe
       .run(document, { resultTypes: ["violations"] })
       .then(
         (r) => done(r.violations.map((v) => ({
           rule: v.id,
           impact: v.impact || "minor",
           help: v.help,
           targets: v.nodes.map((n) => n.target.join(" ")),
         }))),
         (e) => done({ error: String(e) }),
       );`,
  );
  if (!Array.isArray(reply)) throw new Error("axe-core failed: " + reply.error);
  return reply;
}

/** Checks the page as it is now; prints every finding and returns the serious and critical ones. */
export async function checkAccessibility(driver: WebDriver, screen: string): Promise<AxeFinding[]> {
  const all = await findings(driver);
  for (const f of all) {
    console.log(
      `[axe] ${screen}: ${f.impact} ${f.rule} — ${f.help}\n        ${f.targets.slice(0, 5).join("\n        ")}`,
    );
  }
  return all.filter((f) => BLOCKING.has(f.impact));
}
