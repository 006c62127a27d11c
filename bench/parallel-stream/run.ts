// Frame time while two long replies stream at once in two tabs: the real desktop app, the real
// engine and the local service's built-in model ("long: N" streams N words, "piece: K" K words per
// delta, "slow: MS" paces them). The first tab's reply streams in the background while the second
// tab is open and streams in view; halfway the first tab is opened again. Prints the frame gaps
// idle and while both stream.
// Run from apps/desktop (after building corvane and vantorix-local):
//   CORVANE_BUILD_DIR=<build> npx vite-node ../../bench/parallel-stream/run.ts [words] [per-delta] [slow-ms] [stay]
// (defaults 200000 words in deltas of 10, about 1 MB each, and 1 ms; "stay" keeps the second tab open)
import {
  lastReply,
  newConversation,
  send,
  signIn,
  until,
} from "../../apps/desktop/e2e/turns/turn-page";
import { frameSummary as summary, startBenchApp } from "../support/app";

const words = Number(process.argv[2] ?? 200_000);
const perDelta = Number(process.argv[3] ?? 10);
const slowMs = Number(process.argv[4] ?? 1);
const switchTabs = process.argv[5] !== "stay";

// Frame gaps from a requestAnimationFrame loop.
const RECORDER = `
  window.__frames = { gaps: [], last: 0, on: true };
  const step = (t) => {
    const f = window.__frames;
    if (f.last) f.gaps.push(t - f.last);
    f.last = t;
    if (f.on) requestAnimationFrame(step);
  };
  requestAnimationFrame(step);`;

const tabStates = `return [...document.querySelectorAll("[data-testid=tab]")].map((t) => t.dataset.state ?? "")`;

const { service, app } = await startBenchApp();
const { driver } = app;
try {
  await signIn(app, service, "bench-parallel@example.com");
  // One short turn first, so the figures leave out the engine's first session and model load.
  await send(app, "hello");
  await until(
    app,
    async () => (await lastReply(app)).includes("vantorix-local"),
    "the warm-up reply",
    240_000,
  );
  await until(
    app,
    async () =>
      (await driver.executeScript<string[]>(tabStates)).every((s) => s === ""),
    "the end of the warm-up turn",
  );

  await driver.executeScript(RECORDER);
  await new Promise((r) => setTimeout(r, 3000));
  const idleGaps = await driver.executeScript<number[]>(
    "const g = window.__frames.gaps; window.__frames.gaps = []; return g;",
  );

  const long = `slow: ${slowMs}\npiece: ${perDelta}\nlong: ${words}`;
  const started = Date.now();
  await newConversation(app);
  await send(app, long);
  await until(
    app,
    async () => (await lastReply(app)).includes("the local model streams"),
    "the first stream",
  );
  await newConversation(app);
  await send(app, long);
  await until(
    app,
    async () =>
      (await driver.executeScript<string[]>(tabStates)).filter(
        (s) => s === "running",
      ).length === 2,
    "two running tabs",
    30_000,
  );
  const both = Date.now();
  // Halfway through, the first tab is opened: its reply has grown in the background.
  await new Promise((r) => setTimeout(r, 5000));
  let switchMs = 0;
  if (switchTabs) {
    const t0 = Date.now();
    await driver.executeScript(
      `document.querySelectorAll("[data-testid=tab]")[1].click()`,
    );
    await driver.executeScript("return 1");
    switchMs = Date.now() - t0;
  }
  let overlapSeconds = 0;
  await until(
    app,
    async () => {
      const states = await driver.executeScript<string[]>(tabStates);
      if (!overlapSeconds && states.filter((s) => s === "running").length < 2)
        overlapSeconds = (Date.now() - both) / 1000;
      return states.every((s) => s !== "running");
    },
    "the end of both turns",
    30 * 60_000,
  );
  const seconds = (Date.now() - started) / 1000;
  const streaming = await driver.executeScript<number[]>(
    "window.__frames.on = false; return window.__frames.gaps;",
  );
  const lengths = await driver.executeScript<number[]>(
    `return [...document.querySelectorAll('[data-testid=assistant-message]')].map((m) => m.textContent.length)`,
  );
  console.log(
    `two replies over ${seconds.toFixed(1)} s, both streaming for ${overlapSeconds.toFixed(1)} s; ` +
      `open thread's reply ${lengths.at(-1) ?? 0} characters; opening the other tab took ${switchMs} ms`,
  );
  console.log("idle     ", JSON.stringify(summary(idleGaps)));
  console.log("streaming", JSON.stringify(summary(streaming)));
  console.log(
    `BENCH\tframe p99 while two 1 MB replies stream in two tabs (idle floor)\t${summary(streaming).p99Ms}\t${summary(idleGaps).p99Ms}\tms`,
  );
} finally {
  await app.quit();
  service.stop();
}
