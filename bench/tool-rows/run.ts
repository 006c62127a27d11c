// Tool rows in the real desktop app with the real engine and the built-in model: a turn of 200
// tool calls streams into the thread (frame p99 against the idle window's), then ten such turns
// (2,000 rows) come back after a restart and the thread is scrolled top and back (mean and
// longest frame against the same rows as plain markup, all drawn). Prints figures; asserts nothing.
// Run from apps/desktop (after building corvane and vantorix-local):
//   CORVANE_BUILD_DIR=<build> npx vite-node ../../bench/tool-rows/run.ts [calls-per-turn] [turns]
import type { WebElement } from "selenium-webdriver";

import {
  launchApp,
  localStorageOf,
  restoreLocalStorage,
  waitForPage,
} from "../../apps/desktop/e2e/support/harness";
import {
  idle,
  lastReply,
  newConversation,
  send,
  signIn,
  until,
} from "../../apps/desktop/e2e/turns/turn-page";
import { waitForTestId } from "../../apps/desktop/e2e/workbench/page";
import { startBenchApp } from "../support/app";

const perTurn = Number(process.argv[2] ?? 200);
const turns = Number(process.argv[3] ?? 10);
const rows = perTurn * turns;

const began = Date.now();
const log = (text: string) =>
  console.log(`[${((Date.now() - began) / 1000).toFixed(1)} s] ${text}`);

// Frame gaps from a requestAnimationFrame loop, and the page's own work in each other frame
// callback (the live reply's flush and the redraw it queued, with its layout forced to time it).
const RECORDER = `
  window.__work = [];
  const raf = window.requestAnimationFrame.bind(window);
  window.requestAnimationFrame = (cb) => raf((t) => {
    const t0 = performance.now();
    cb(t);
    queueMicrotask(() => queueMicrotask(() => {
      void document.body.offsetHeight;
      window.__work.push(performance.now() - t0);
    }));
  });
  window.__frames = { gaps: [], last: 0, on: true };
  const step = (t) => {
    const f = window.__frames;
    if (f.last) f.gaps.push(t - f.last);
    f.last = t;
    if (f.on) raf(step);
  };
  raf(step);`;
const TAKE_FRAMES =
  "const g = window.__frames.gaps; window.__frames.gaps = []; window.__work = []; return g;";
const TAKE_WORK = "const w = window.__work; window.__work = []; return w;";

// Scrolls the element from the bottom to the top and back, 300 px a frame, as a wheel would.
const SCROLL = `
  const done = arguments[arguments.length - 1];
  const el = arguments[0];
  el.scrollTop = el.scrollHeight;
  let dir = -1;
  const tick = () => {
    el.dispatchEvent(new WheelEvent("wheel", { deltaY: dir * 300, bubbles: true }));
    el.scrollTop += dir * 300;
    if (dir < 0 && el.scrollTop <= 0) dir = 1;
    else if (dir > 0 && el.scrollTop + el.clientHeight >= el.scrollHeight - 2) return done(el.querySelectorAll("[data-testid=tool-row]").length);
    requestAnimationFrame(tick);
  };
  requestAnimationFrame(tick);`;

// The floor for scrolling: the thread's messages as plain, fully drawn markup in its place. A
// reply's rows are copied from one drawn reply for every reply of the thread, so the same rows
// are all in the page at once and only the engine's own layout and painting cost remains.
const STATIC_COPY = `
  const [turns] = arguments;
  const thread = document.querySelector("[data-testid=thread]");
  const slots = [...thread.querySelectorAll(".message-slot")];
  const user = slots.find((s) => s.querySelector(".user-bubble"));
  const reply = slots.find((s) => s.querySelectorAll("[data-testid=tool-row]").length > 0);
  const copy = thread.cloneNode(false);
  copy.removeAttribute("data-testid");
  const column = document.createElement("div");
  column.className = "message-column";
  for (let i = 0; i < turns; i++) column.append(user.cloneNode(true), reply.cloneNode(true));
  copy.appendChild(column);
  thread.style.display = "none";
  thread.after(copy);
  return copy;`;

function figures(gaps: number[]) {
  const sorted = [...gaps].sort((a, b) => a - b);
  const pick = (q: number) =>
    sorted[Math.min(sorted.length - 1, Math.floor(q * sorted.length))] ?? 0;
  const round = (ms: number) => Math.round(ms * 10) / 10;
  return {
    frames: gaps.length,
    meanMs: round(gaps.reduce((a, b) => a + b, 0) / Math.max(1, gaps.length)),
    p99Ms: round(pick(0.99)),
    longestMs: round(sorted[sorted.length - 1] ?? 0),
    over50ms: gaps.filter((g) => g > 50).length,
  };
}

/** One turn's prompt: `count` searches the engine runs without asking, each its own row. */
const prompt = (turn: number, count: number) =>
  Array.from(
    { length: count },
    (_, i) => `call: glob {"pattern":"t${turn}-c${i}-*.none"}`,
  ).join("\n");

const started = await startBenchApp();
const { service } = started;
let { app } = started;
try {
  await signIn(app, service, "tool-rows-bench@example.com");
  await newConversation(app);
  // The engine's first session and model load stay out of the figures.
  await send(app, "hello");
  await until(
    app,
    async () => (await lastReply(app)).includes("vantorix-local"),
    "the warm-up reply",
    240_000,
  );
  await until(app, () => idle(app), "the end of the warm-up turn");

  await app.driver.executeScript(RECORDER);
  await new Promise((r) => setTimeout(r, 3000));
  const idleGaps = await app.driver.executeScript<number[]>(TAKE_FRAMES);

  let streaming: number[] = [];
  let work: number[] = [];
  for (let turn = 0; turn < turns; turn++) {
    const started = Date.now();
    await send(app, prompt(turn, perTurn));
    await until(app, () => idle(app), "the end of turn " + turn, 600_000);
    const shown = await app.driver.executeScript<number>(
      "return [...document.querySelectorAll('[data-testid=assistant-message]')].pop().querySelectorAll('[data-testid=tool-row]').length",
    );
    if (turn === 0) work = await app.driver.executeScript<number[]>(TAKE_WORK);
    const gaps = await app.driver.executeScript<number[]>(TAKE_FRAMES);
    if (turn === 0) streaming = gaps;
    log(
      `turn ${turn}: ${shown} rows in ${((Date.now() - started) / 1000).toFixed(1)} s`,
    );
  }

  const home = app.home;
  const stored = await localStorageOf(app.driver);
  await app.quit();
  app = await launchApp({
    appDrawing: true,
    env: { CORVANE_SERVICE_ORIGIN: service.origin },
    home,
  });
  await waitForPage(app.driver);
  await restoreLocalStorage(app.driver, stored);
  await waitForTestId(app.driver, "workbench", 60_000);
  await until(
    app,
    async () =>
      (
        await app.driver.executeScript<string[]>(
          "return [...document.querySelectorAll('.tool-count')].map((e) => e.textContent)",
        )
      ).includes(`使用了 ${perTurn} 个工具`),
    "the restored thread",
    180_000,
  );
  await new Promise((r) => setTimeout(r, 2000));
  log("restored; scrolling");
  await app.driver.manage().setTimeouts({ script: 600_000 });
  await app.driver.executeScript(RECORDER);
  const thread = await app.driver.findElement({ css: "[data-testid=thread]" });
  await app.driver.executeScript(TAKE_FRAMES);
  const drawnRows = await app.driver.executeAsyncScript<number>(SCROLL, thread);
  const scrolling = await app.driver.executeScript<number[]>(TAKE_FRAMES);

  const copy = await app.driver.executeScript<WebElement>(STATIC_COPY, turns);
  await new Promise((r) => setTimeout(r, 1500));
  await app.driver.executeScript(TAKE_FRAMES);
  const plainRows = await app.driver.executeAsyncScript<number>(SCROLL, copy);
  const floor = await app.driver.executeScript<number[]>(TAKE_FRAMES);

  const idleF = figures(idleGaps);
  const streamF = figures(streaming);
  const scrollF = figures(scrolling);
  const floorF = figures(floor);
  console.log("idle window            ", JSON.stringify(idleF));
  console.log(`a turn of ${perTurn} calls  `, JSON.stringify(streamF));
  console.log(
    "scrolling the thread   ",
    JSON.stringify(scrollF),
    `(${drawnRows} of ${rows} rows in the page at the end)`,
  );
  console.log(
    "scrolling, all drawn   ",
    JSON.stringify(floorF),
    `(${plainRows} rows, plain markup, the floor)`,
  );
  console.log(
    `BENCH\ttool rows: frame p99 while a turn of ${perTurn} calls streams (floor: idle)\t${streamF.p99Ms}\t${idleF.p99Ms}\tms`,
  );
  console.log(
    `BENCH\ttool rows: longest frame while a turn of ${perTurn} calls streams\t${streamF.longestMs}\t\tms`,
  );
  // Long frames with little work of the page's own are the engine's calls sharing the machine.
  const workF = figures(work);
  console.log(
    `BENCH\ttool rows: the page's own work per redraw while a turn of ${perTurn} calls streams (mean; longest ${workF.longestMs} ms)\t${workF.meanMs}\t\tms`,
  );
  console.log(
    `BENCH\ttool rows: mean frame scrolling ${rows} restored rows (floor: plain markup)\t${scrollF.meanMs}\t${floorF.meanMs}\tms`,
  );
  console.log(
    `BENCH\ttool rows: longest frame scrolling ${rows} restored rows (floor: plain markup)\t${scrollF.longestMs}\t${floorF.longestMs}\tms`,
  );
} finally {
  await app.quit();
  service.stop();
}
