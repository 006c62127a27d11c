// Restoring conversations after a restart, in the real desktop app with the real engine: 10 saved
// tabs of 200 messages each come back, then a 2,000-message thread is opened and scrolled.
// Prints the time to the first thread drawn, the longest frame while restoring, the longest and
// mean frame while scrolling (the floor: the same messages as plain markup, all drawn), the page's
// own work per scrolled frame, and the web process's resident memory with the long thread open
// (the floor: with a 200-message one).
// Run from apps/desktop (after building corvane and vantorix-local):
//   CORVANE_BUILD_DIR=<build> npx vite-node ../../bench/history/run.ts [tabs] [per-tab] [long]
import { readFileSync } from "node:fs";
import type { WebElement } from "selenium-webdriver";
import { request } from "node:http";

import {
  descendantsOf,
  launchApp,
  localStorageOf,
  restoreLocalStorage,
  waitForPage,
} from "../../apps/desktop/e2e/support/harness";
import { signIn, until } from "../../apps/desktop/e2e/turns/turn-page";
import { startBenchApp } from "../support/app";

const tabs = Number(process.argv[2] ?? 10);
const perTab = Number(process.argv[3] ?? 200);
const longThread = Number(process.argv[4] ?? 2000);

const began = Date.now();
const log = (text: string) =>
  console.log(`[${((Date.now() - began) / 1000).toFixed(1)} s] ${text}`);

interface EngineConnection {
  url: string;
  password: string;
}

const CONNECTION_SPY = `
  document.addEventListener("corvane:reply", (event) => {
    const reply = JSON.parse(event.detail);
    if (reply.ok && reply.value && reply.value.url && reply.value.password) window.__engine = reply.value;
  });`;

// Frame gaps from a requestAnimationFrame loop, and the time the first message bubble showed.
const RECORDER = `
  window.__frames = { gaps: [], at: [], last: 0, on: true };
  const step = (t) => {
    const f = window.__frames;
    if (f.last) f.gaps.push(t - f.last), f.at.push(t);
    f.last = t;
    if (f.on) requestAnimationFrame(step);
  };
  requestAnimationFrame(step);
  window.__firstDrawn = 0;
  window.__marks = {};
  const seen = () => {
    if (!window.__firstDrawn && document.querySelector(".user-bubble")) window.__firstDrawn = performance.now();
    for (const [name, css] of [["tabs shown", "[data-testid=restore-loading]"], ["engine connected", "[data-testid=engine-dot]"]])
      if (!window.__marks[name] && document.querySelector(css)) window.__marks[name] = Math.round(performance.now());
  };
  new MutationObserver(seen).observe(document.body, { childList: true, subtree: true });
  seen();`;

interface Scrolled {
  ends: string[];
  workMs: number;
}

interface Frames {
  gaps: number[];
  /** When each frame ended, in ms since the page started. */
  at: number[];
}

function longest({ gaps, at }: Frames) {
  const worst = gaps.indexOf(Math.max(...gaps));
  return {
    frames: gaps.length,
    longestMs: Math.round(Math.max(0, ...gaps)),
    longestEndedAtMs: Math.round(at[worst] ?? 0),
    over50ms: gaps.filter((g) => g > 50).length,
    meanMs: Math.round(
      gaps.reduce((a, b) => a + b, 0) / Math.max(1, gaps.length),
    ),
  };
}

const TAKE_FRAMES =
  "const f = window.__frames; const r = { gaps: f.gaps, at: f.at }; f.gaps = []; f.at = []; return r;";

// Scrolls the element from the bottom to the top and back, 300 px a frame. Answers the first
// message drawn at the top, the last at the bottom, and the time the page's own frame callbacks
// took (with the microtasks they queued: renders and their layout effects).
const SCROLL = `
  const done = arguments[arguments.length - 1];
  const el = arguments[0];
  const raf = window.requestAnimationFrame;
  let work = 0;
  window.requestAnimationFrame = (cb) => raf((t) => {
    const started = performance.now();
    cb(t);
    let p = Promise.resolve();
    for (let i = 0; i < 4; i++) p = p.then(() => undefined);
    p.then(() => { work += performance.now() - started; });
  });
  el.scrollTop = el.scrollHeight;
  let dir = -1;
  let first = "";
  const tick = () => {
    if (dir > 0 && !first) first = el.querySelector(".user-bubble")?.textContent ?? "-";
    // As the user's wheel would: the thread follows its end until the user scrolls away.
    el.dispatchEvent(new WheelEvent("wheel", { deltaY: dir * 300, bubbles: true }));
    el.scrollTop += dir * 300;
    if (dir < 0 && el.scrollTop <= 0) dir = 1;
    else if (dir > 0 && el.scrollTop + el.clientHeight >= el.scrollHeight - 2) {
      window.requestAnimationFrame = raf;
      const bubbles = el.querySelectorAll(".user-bubble");
      return done({ ends: [first, bubbles[bubbles.length - 1]?.textContent ?? "-"], workMs: work });
    }
    raf(tick);
  };
  raf(tick);`;

// The floor for scrolling: the same messages as plain, fully drawn markup in place of the thread
// (a copy of a drawn user message each, its text replaced), so only the engine's own layout and
// painting cost remains.
const STATIC_COPY = `
  const thread = document.querySelector("[data-testid=thread]");
  const slot = [...thread.querySelectorAll(".message-slot")].find((s) => s.querySelector(".user-bubble"));
  const copy = thread.cloneNode(false);
  copy.removeAttribute("data-testid");
  copy.id = "static-copy";
  const column = document.createElement("div");
  column.className = "message-column";
  for (const text of arguments[0]) {
    const s = slot.cloneNode(true);
    s.querySelector(".user-bubble").textContent = text;
    column.appendChild(s);
  }
  copy.appendChild(column);
  thread.style.display = "none";
  thread.after(copy);
  return copy;`;

// Plain node:http rather than fetch, whose 300 s headers timeout cannot be changed without a
// dispatcher. Now and then the engine never answers the first call for a workspace (seen with a
// fresh data folder); a later call does, so a call that has not been answered in a while is
// dropped and made again. A message stored twice that way changes nothing measured here.
const CALL_WAIT_MS = 20_000;
const CALL_TRIES = 5;

function engineCallOnce(
  c: EngineConnection,
  path: string,
  payload: string | undefined,
): Promise<unknown> {
  return new Promise((resolve, reject) => {
    const req = request(
      c.url + path,
      {
        method: payload === undefined ? "GET" : "POST",
        headers: {
          Authorization:
            "Basic " + Buffer.from("opencode:" + c.password).toString("base64"),
          Accept: "application/json",
          "Content-Type": "application/json",
          ...(payload === undefined
            ? {}
            : { "Content-Length": Buffer.byteLength(payload) }),
        },
      },
      (res) => {
        const chunks: Buffer[] = [];
        res.on("data", (chunk: Buffer) => chunks.push(chunk));
        res.on("end", () => {
          const text = Buffer.concat(chunks).toString("utf8");
          if ((res.statusCode ?? 0) >= 300)
            reject(
              new Error(
                `${path}: HTTP ${res.statusCode} ${text.slice(0, 200)}`,
              ),
            );
          else resolve(text ? JSON.parse(text) : null);
        });
        res.on("error", reject);
      },
    );
    req.setTimeout(CALL_WAIT_MS, () =>
      req.destroy(new Error(`${path}: no answer in ${CALL_WAIT_MS / 1000} s`)),
    );
    req.on("error", reject);
    req.end(payload);
  });
}

async function engineCall(
  c: EngineConnection,
  path: string,
  body?: unknown,
): Promise<unknown> {
  const payload = body === undefined ? undefined : JSON.stringify(body);
  for (let attempt = 1; ; attempt++) {
    try {
      return await engineCallOnce(c, path, payload);
    } catch (failure) {
      if (attempt === CALL_TRIES || !String(failure).includes("no answer"))
        throw failure;
      log(`${String(failure)}; asking again`);
    }
  }
}

const slowest = { ms: 0, path: "" };

/** One to five lines, so that messages differ in height. */
function messageText(label: string, i: number): string {
  return Array.from(
    { length: 1 + (i % 5) },
    (_, l) => `${label} 消息 ${i} 第 ${l + 1} 行，some words to wrap`,
  ).join("\n");
}

/** A session of `count` messages, stored without model replies (the engine takes one a call). */
async function fillSession(
  c: EngineConnection,
  workspace: string,
  count: number,
  label: string,
) {
  const dir = "?directory=" + encodeURIComponent(workspace);
  const session = (await engineCall(c, "/session" + dir, { title: label })) as {
    id: string;
  };
  for (let i = 0; i < count; i++) {
    const text = messageText(label, i);
    const started = Date.now();
    await engineCall(c, "/session/" + session.id + "/message" + dir, {
      noReply: true,
      parts: [{ type: "text", text }],
    });
    if (Date.now() - started > slowest.ms)
      Object.assign(slowest, {
        ms: Date.now() - started,
        path: label + " #" + i,
      });
  }
  return session.id;
}

/** Runs `jobs` with at most `width` at a time, results in order. */
async function pooled<T>(
  jobs: (() => Promise<T>)[],
  width: number,
): Promise<T[]> {
  const results = new Array<T>(jobs.length);
  let next = 0;
  const worker = async () => {
    while (next < jobs.length) {
      const i = next++;
      results[i] = await jobs[i]();
    }
  };
  await Promise.all(
    Array.from({ length: Math.min(width, jobs.length) }, worker),
  );
  return results;
}

function webProcessRss(appPid: number): number {
  let rss = 0;
  for (const web of descendantsOf(appPid).filter((p) =>
    p.exe.includes("WebKitWebProcess"),
  )) {
    try {
      const m = /VmRSS:\s+(\d+) kB/.exec(
        readFileSync(`/proc/${web.pid}/status`, "utf8"),
      );
      rss += m ? Number(m[1]) : 0;
    } catch {
      // gone while we looked
    }
  }
  return rss;
}

const started = await startBenchApp();
const { service } = started;
let { app } = started;
try {
  await app.driver.executeScript(CONNECTION_SPY);
  await signIn(app, service, "history-bench@example.com");
  const connection = (await app.driver.wait(
    () =>
      app.driver.executeScript<EngineConnection | null>(
        "return window.__engine ?? null",
      ),
    30_000,
  ))!;
  const workspace = await app.driver.executeScript<string>(
    `return document.querySelector('[data-testid="project-button"]').title`,
  );
  log(`signed in; engine at ${connection.url}, workspace ${workspace}`);
  const filling = Date.now();
  // The engine sets a workspace up on its first call for it (seconds): that happens once, before
  // the sessions fill, a few at a time with the long one alongside.
  await engineCall(
    connection,
    "/session?directory=" + encodeURIComponent(workspace),
  );
  const [long, ...sessions] = await pooled(
    [
      () => fillSession(connection, workspace, longThread, "long"),
      ...Array.from(
        { length: tabs },
        (_, i) => () => fillSession(connection, workspace, perTab, "tab" + i),
      ),
    ],
    4,
  );
  console.log(
    `stored ${tabs} × ${perTab} + ${longThread} messages in ${((Date.now() - filling) / 1000).toFixed(0)} s` +
      ` (slowest call ${slowest.ms} ms, ${slowest.path})`,
  );

  // Tabs come back only for the account that saved them: the app's own record names it.
  const before = await localStorageOf(app.driver);
  const account = (
    JSON.parse(before["corvane.tabs"] ?? "{}") as { account?: string }
  ).account;
  if (!account)
    throw new Error("the app saved no tabs record naming the account");
  const saved = {
    format: 1,
    account,
    open: "local-t0",
    tabs: [...sessions, long].map((session, i) => ({
      id: i < tabs ? "local-t" + i : "local-long",
      title: i < tabs ? "tab" + i : "long",
      workspace,
      session,
      model: "deepseek-v4-pro",
      effort: "default",
      agent: "build",
    })),
  };
  // A view under the driver keeps local storage in memory only: what a normal start would find
  // is carried over to the relaunched app by hand, the saved tabs replaced by the ones above.
  const stored = {
    ...before,
    "corvane.tabs": JSON.stringify(saved),
  };
  const home = app.home;
  await app.quit();

  app = await launchApp({
    appDrawing: true,
    env: { CORVANE_SERVICE_ORIGIN: service.origin },
    home,
  });
  await waitForPage(app.driver);
  await restoreLocalStorage(app.driver, stored);
  await app.driver.executeScript(RECORDER);
  await until(
    app,
    async () =>
      (await app.driver.executeScript<number>("return window.__firstDrawn")) >
      0,
    "the first thread",
    120_000,
  );
  await until(
    app,
    async () =>
      (await app.driver.findElements({ css: "[data-testid=restore-loading]" }))
        .length === 0,
    "the restore",
    120_000,
  );
  log("restored");
  // all tabs read: the engine was asked for each; give the last ones a moment to land
  await new Promise((r) => setTimeout(r, 3000));
  const firstDrawn = await app.driver.executeScript<number>(
    "return window.__firstDrawn",
  );
  const restoring = await app.driver.executeScript<Frames>(TAKE_FRAMES);
  // the floor for memory: the same app with a 200-message thread open
  const shortRssKb = webProcessRss(app.pid);

  await app.driver.executeScript(
    `[...document.querySelectorAll("[data-testid=tab]")].find((t) => t.textContent.includes("long")).click();`,
  );
  await until(
    app,
    async () =>
      (await app.driver.executeScript<boolean>(
        "return [...document.querySelectorAll('.user-bubble')].some((b) => b.textContent.includes('long 消息'))",
      )) === true,
    "the long thread",
    120_000,
  );
  await new Promise((r) => setTimeout(r, 1500));
  const rssKb = webProcessRss(app.pid);
  log("long thread open; scrolling");
  // top and back at 300 px a frame is well over a thousand frames
  await app.driver.manage().setTimeouts({ script: 600_000 });
  const thread = await app.driver.findElement({ css: "[data-testid=thread]" });
  await app.driver.executeScript(TAKE_FRAMES);
  const ours = await app.driver.executeAsyncScript<Scrolled>(SCROLL, thread);
  const scrolling = await app.driver.executeScript<Frames>(TAKE_FRAMES);
  const drawn = await app.driver.executeScript<number>(
    "return document.querySelectorAll('.message-slot').length",
  );

  const texts = Array.from({ length: longThread }, (_, i) =>
    messageText("long", i),
  );
  const copy = await app.driver.executeScript<WebElement>(STATIC_COPY, texts);
  await new Promise((r) => setTimeout(r, 1500));
  await app.driver.executeScript(TAKE_FRAMES);
  const plain = await app.driver.executeAsyncScript<Scrolled>(SCROLL, copy);
  const floor = await app.driver.executeScript<Frames>(TAKE_FRAMES);
  log("scrolled");

  const endOf = (t: string[]) =>
    t.map((x) => x.split("\n")[0].slice(0, 12)).join(" … ");
  console.log(
    `thread scrolled from ${endOf(ours.ends)}; the plain copy from ${endOf(plain.ends)}`,
  );
  const r = longest(restoring);
  const sc = longest(scrolling);
  const fl = longest(floor);
  const mb = (kb: number) => (kb / 1024).toFixed(0);
  console.log(
    `first thread drawn ${Math.round(firstDrawn)} ms after the page started (sign-in restore and engine start included)`,
  );
  const marks = await app.driver.executeScript<Record<string, number>>(
    "return window.__marks",
  );
  console.log(
    `  on the way (ms after the page started): ${JSON.stringify(marks)}`,
  );
  console.log("restoring          ", JSON.stringify(r));
  const afterFirst = restoring.at.map((t, i) =>
    t >= firstDrawn ? restoring.gaps[i] : 0,
  );
  const longFrames = restoring.gaps.flatMap((gap, i) =>
    gap > 50
      ? [`${Math.round(gap)} ms ending at ${Math.round(restoring.at[i])}`]
      : [],
  );
  console.log(
    `  frames over 50 ms (ms after the page started): ${longFrames.join(", ") || "none"}`,
  );
  console.log(
    `  of which from the first thread drawn on (threads filling in): longest ${Math.round(Math.max(0, ...afterFirst))} ms`,
  );
  console.log(
    "scrolling          ",
    JSON.stringify(sc),
    `(${drawn} of ${longThread} messages in the page)`,
  );
  console.log(
    "scrolling, all drawn",
    JSON.stringify(fl),
    "(plain markup, the floor)",
  );
  console.log(
    `web process memory: ${mb(rssKb)} MB resident with the long thread open, ${mb(shortRssKb)} MB with a ${perTab}-message one`,
  );
  console.log(
    `BENCH\thistory: restore to the first thread drawn\t${Math.round(firstDrawn)}\t\tms`,
  );
  console.log(
    `BENCH\thistory: longest frame restoring ${tabs} × ${perTab} messages\t${r.longestMs}\t\tms`,
  );
  console.log(
    `BENCH\thistory: longest frame scrolling ${longThread} messages (floor: all drawn, plain)\t${sc.longestMs}\t${fl.longestMs}\tms`,
  );
  console.log(
    `BENCH\thistory: mean frame scrolling ${longThread} messages (floor: all drawn, plain)\t${sc.meanMs}\t${fl.meanMs}\tms`,
  );
  console.log(
    `BENCH\thistory: the page's own work per scrolled frame (renders, layout effects)\t${(ours.workMs / Math.max(1, sc.frames)).toFixed(1)}\t\tms`,
  );
  console.log(
    `BENCH\thistory: web process memory, ${longThread}-message thread open (floor: ${perTab})\t${mb(rssKb)}\t${mb(shortRssKb)}\tMB`,
  );
} finally {
  await app.quit();
  service.stop();
}
