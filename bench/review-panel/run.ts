// The review panel with 1,000 changed files in the real desktop app: the time from pressing the
// header button to the rows being drawn, and the frames while the 3-second review runs with the
// list open (longest frame, frames over 50 ms), beside the host's own review time for the same
// repository (the floor the panel cannot beat).
// Run from apps/desktop (after building corvane, corvane-invoke and vantorix-local):
//   CORVANE_BUILD_DIR=<build> npx vite-node ../../bench/review-panel/run.ts [files] [seconds]
import { execFileSync } from "node:child_process";
import { mkdirSync, writeFileSync } from "node:fs";
import { join } from "node:path";

import {
  callBridge,
  launchApp,
  waitForPage,
} from "../../apps/desktop/e2e/support/harness";
import { signIn, until } from "../../apps/desktop/e2e/turns/turn-page";
import { startLocalService } from "../../apps/desktop/e2e/workbench/service";

const files = Number(process.argv[2] ?? 1000);
const seconds = Number(process.argv[3] ?? 10);

const RECORDER = `
  window.__frames = { gaps: [], last: 0, on: true };
  const step = (t) => {
    const f = window.__frames;
    if (f.last) f.gaps.push(t - f.last);
    f.last = t;
    if (f.on) requestAnimationFrame(step);
  };
  requestAnimationFrame(step);`;

// 1,000 changed files in 20 folders of a committed repository: every one modified.
function buildRepository(folder: string): void {
  mkdirSync(folder, { recursive: true });
  const git = (...args: string[]) =>
    execFileSync("git", ["-C", folder, ...args], {
      env: {
        ...process.env,
        GIT_CONFIG_NOSYSTEM: "1",
        GIT_CONFIG_GLOBAL: "/dev/null",
      },
    });
  git("init", "-q");
  const paths: string[] = [];
  for (let i = 0; i < files; i++) {
    const dir = join(folder, "src", "m" + (i % 20));
    mkdirSync(dir, { recursive: true });
    const path = join(dir, `f${i}.txt`);
    writeFileSync(
      path,
      Array.from({ length: 40 }, (_, k) => `line ${k}`).join("\n") + "\n",
    );
    paths.push(path);
  }
  git("add", "-A");
  git(
    "-c",
    "user.name=b",
    "-c",
    "user.email=b@example.com",
    "commit",
    "-qm",
    "base",
  );
  for (const path of paths) writeFileSync(path, "changed\n", { flag: "a" });
}

async function main() {
  const service = await startLocalService();
  const app = await launchApp({
    appDrawing: true,
    env: { CORVANE_SERVICE_ORIGIN: service.origin },
  });
  try {
    const workspace = join(app.home, "Documents/Corvane");
    buildRepository(workspace);
    await waitForPage(app.driver);
    await signIn(app, service, "bench@example.com");
    await app.driver.manage().window().setRect({ width: 1180, height: 820 });

    // The floor: the host's own review of the same repository, through the same bridge.
    const hostRuns: number[] = [];
    for (let i = 0; i < 3; i++) {
      const t0 = Date.now();
      await callBridge(app.driver, "workspace_review", { path: workspace });
      hostRuns.push(Date.now() - t0);
    }
    hostRuns.sort((a, b) => a - b);

    // Where the open time goes: the review asked for, answered, and the rows in the page.
    await app.driver.executeScript(`
      window.__open = {};
      document.addEventListener("corvane:call", (e) => {
        if (JSON.parse(e.detail).name === "workspace_review") window.__open.asked ??= performance.now();
      });
      document.addEventListener("corvane:reply", () => {
        if (window.__open.asked !== undefined) window.__open.answered ??= performance.now();
      });
      new MutationObserver((list, observer) => {
        if (!document.querySelector("[data-testid=review-rows] .review-row")) return;
        window.__open.rows = performance.now();
        observer.disconnect();
      }).observe(document.body, { childList: true, subtree: true });`);
    const openMs = await app.driver.executeAsyncScript<number>(`
      const done = arguments[0];
      const t0 = performance.now();
      window.__open.t0 = t0;
      document.querySelector("button[title='审查']").click();
      const check = () => {
        if (document.querySelectorAll("[data-testid=review-rows] .review-row").length > 0) {
          requestAnimationFrame(() => done(performance.now() - t0));
        } else requestAnimationFrame(check);
      };
      check();`);
    const stages = await app.driver.executeScript<Record<string, number>>(
      "const o = window.__open; return { asked: o.asked - o.t0, answered: o.answered - o.t0, rows: o.rows - o.t0 }",
    );
    const round = (ms: number) => Math.round(ms);
    console.log(
      `open: review asked at ${round(stages.asked)} ms, answered at ${round(stages.answered)} ms, ` +
        `rows in the page at ${round(stages.rows)} ms, drawn at ${round(openMs)} ms`,
    );
    const rows = await app.driver.executeScript<number>(
      "return document.querySelectorAll('[data-testid=review-rows] .review-row').length",
    );
    await app.driver.executeScript(RECORDER);
    await new Promise((r) => setTimeout(r, seconds * 1000));
    const gaps = await app.driver.executeScript<number[]>(
      "window.__frames.on = false; return window.__frames.gaps",
    );
    const longest = Math.round(Math.max(...gaps));
    await until(app, async () => true, "done");
    console.log(
      JSON.stringify(
        {
          changedFiles: files,
          rowsDrawn: rows,
          openToRowsMs: Math.round(openMs),
          hostReviewMedianMs: hostRuns[1],
          ratioOpenToHost: Math.round((openMs / hostRuns[1]) * 100) / 100,
          frames: gaps.length,
          longestFrameMs: longest,
          framesOver50ms: gaps.filter((g) => g > 50).length,
        },
        null,
        2,
      ),
    );
    console.log(
      `BENCH\treview panel, ${files} changed files: open to rows drawn (host review floor)\t${Math.round(openMs)}\t${hostRuns[1]}\tms`,
    );
    console.log(
      `BENCH\treview panel: longest frame while the review repeats\t${longest}\t\tms`,
    );
  } finally {
    await app.quit();
    service.stop();
  }
}

void main();
