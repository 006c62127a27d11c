// Restoring conversations after a restart, in the real desktop app with the real engine: 10 saved
// tabs of 200 messages each come back, then a 2,000-message thread is opened and scrolled.
// Prints the time to the first thread drawn, the longest frame while restoring and while
// scrolling, and the web process's resident memory with the long thread open.
// Run from apps/desktop (after building corvane and vantorix-local):
//   CORVANE_BUILD_DIR=<build> npx vite-node ../../bench/history/run.ts [tabs] [per-tab] [long]
import { readdirSync, readFileSync, readlinkSync } from "node:fs";
import { request } from "node:http";

import {
  launchApp,
  localStorageOf,
  restoreLocalStorage,
  waitForPage,
} from "../../apps/desktop/e2e/support/harness";
import { signIn, until } from "../../apps/desktop/e2e/turns/turn-page";
import { startLocalService } from "../../apps/desktop/e2e/workbench/service";

const tabs = Number(process.argv[2] ?? 10);
const perTab = Number(process.argv[3] ?? 200);
const longThread = Number(process.argv[4] ?? 2000);

const began = Date.now();
const log = (text: string) => console.log(`[${((Date.now() - began) / 1000).toFixed(1)} s] ${text}`);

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
  window.__frames = { gaps: [], last: 0, on: true };
  const step = (t) => {
    const f = window.__frames;
    if (f.last) f.gaps.push(t - f.last);
    f.last = t;
    if (f.on) requestAnimationFrame(step);
  };
  requestAnimationFrame(step);
  window.__firstDrawn = 0;
  const seen = () => {
    if (!window.__firstDrawn && document.querySelector(".user-bubble")) window.__firstDrawn = performance.now();
  };
  new MutationObserver(seen).observe(document.body, { childList: true, subtree: true });
  seen();`;

function longest(gaps: number[]) {
  return {
    frames: gaps.length,
    longestMs: Math.round(Math.max(0, ...gaps)),
    over50ms: gaps.filter((g) => g > 50).length,
  };
}

// Plain node:http rather than fetch, whose 300 s headers timeout cannot be changed without a
// dispatcher. Now and then the engine never answers the first call for a workspace (seen with a
// fresh data folder); a later call does, so a call that has not been answered in a while is
// dropped and made again. A message stored twice that way changes nothing measured here.
const CALL_WAIT_MS = 20_000;
const CALL_TRIES = 5;

function engineCallOnce(c: EngineConnection, path: string, payload: string | undefined): Promise<unknown> {
  return new Promise((resolve, reject) => {
    const req = request(
      c.url + path,
      {
        method: payload === undefined ? "GET" : "POST",
        headers: {
          Authorization: "Basic " + Buffer.from("opencode:" + c.password).toString("base64"),
          Accept: "application/json",
          "Content-Type": "application/json",
          ...(payload === undefined ? {} : { "Content-Length": Buffer.byteLength(payload) }),
        },
      },
      (res) => {
        const chunks: Buffer[] = [];
        res.on("data", (chunk: Buffer) => chunks.push(chunk));
        res.on("end", () => {
          const text = Buffer.concat(chunks).toString("utf8");
          if ((res.statusCode ?? 0) >= 300)
            reject(new Error(`${path}: HTTP ${res.statusCode} ${text.slice(0, 200)}`));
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

async function engineCall(c: EngineConnection, path: string, body?: unknown): Promise<unknown> {
  const payload = body === undefined ? undefined : JSON.stringify(body);
  for (let attempt = 1; ; attempt++) {
    try {
      return await engineCallOnce(c, path, payload);
    } catch (failure) {
      if (attempt === CALL_TRIES || !String(failure).includes("no answer")) throw failure;
      log(`${String(failure)}; asking again`);
    }
  }
}

const slowest = { ms: 0, path: "" };

/** A session of `count` messages, stored without model replies (the engine takes one a call). */
async function fillSession(c: EngineConnection, workspace: string, count: number, label: string) {
  const dir = "?directory=" + encodeURIComponent(workspace);
  const session = (await engineCall(c, "/session" + dir, { title: label })) as {
    id: string;
  };
  for (let i = 0; i < count; i++) {
    const lines = 1 + (i % 5);
    const text = Array.from(
      { length: lines },
      (_, l) => `${label} 消息 ${i} 第 ${l + 1} 行，some words to wrap`,
    ).join("\n");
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
async function pooled<T>(jobs: (() => Promise<T>)[], width: number): Promise<T[]> {
  const results = new Array<T>(jobs.length);
  let next = 0;
  const worker = async () => {
    while (next < jobs.length) {
      const i = next++;
      results[i] = await jobs[i]();
    }
  };
  await Promise.all(Array.from({ length: Math.min(width, jobs.length) }, worker));
  return results;
}

function webProcessRss(appPid: number): number {
  const parent = (pid: string) => {
    const stat = readFileSync(`/proc/${pid}/stat`, "utf8");
    return Number(stat.slice(stat.lastIndexOf(")") + 2).split(" ")[1]);
  };
  let rss = 0;
  for (const entry of readdirSync("/proc")) {
    if (!/^\d+$/.test(entry)) continue;
    try {
      if (!readlinkSync(`/proc/${entry}/exe`).includes("WebKitWebProcess")) continue;
      let p = Number(entry);
      while (p > 1 && p !== appPid) p = parent(String(p));
      if (p !== appPid) continue;
      const m = /VmRSS:\s+(\d+) kB/.exec(readFileSync(`/proc/${entry}/status`, "utf8"));
      rss += m ? Number(m[1]) : 0;
    } catch {
      // gone while we looked
    }
  }
  return rss;
}

const service = await startLocalService();
let app = await launchApp({ env: { CORVANE_SERVICE_ORIGIN: service.origin } });
try {
  await waitForPage(app.driver);
  await app.driver.executeScript(CONNECTION_SPY);
  await signIn(app, service, "history-bench@example.com");
  const connection = (await app.driver.wait(
    () => app.driver.executeScript<EngineConnection | null>("return window.__engine ?? null"),
    30_000,
  ))!;
  const workspace = await app.driver.executeScript<string>(
    `return document.querySelector('[data-testid="project-button"]').title`,
  );
  log(`signed in; engine at ${connection.url}, workspace ${workspace}`);
  const filling = Date.now();
  // The engine sets a workspace up on its first call for it (seconds): that happens once, before
  // the sessions fill, a few at a time with the long one alongside.
  await engineCall(connection, "/session?directory=" + encodeURIComponent(workspace));
  const [long, ...sessions] = await pooled(
    [
      () => fillSession(connection, workspace, longThread, "long"),
      ...Array.from({ length: tabs }, (_, i) => () => fillSession(connection, workspace, perTab, "tab" + i)),
    ],
    4,
  );
  console.log(
    `stored ${tabs} × ${perTab} + ${longThread} messages in ${((Date.now() - filling) / 1000).toFixed(0)} s` +
      ` (slowest call ${slowest.ms} ms, ${slowest.path})`,
  );

  const saved = {
    format: 1,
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
    ...(await localStorageOf(app.driver)),
    "corvane.tabs": JSON.stringify(saved),
  };
  const home = app.home;
  await app.quit();

  app = await launchApp({
    env: { CORVANE_SERVICE_ORIGIN: service.origin },
    home,
  });
  await waitForPage(app.driver);
  await restoreLocalStorage(app.driver, stored);
  await app.driver.executeScript(RECORDER);
  await until(
    app,
    async () => (await app.driver.executeScript<number>("return window.__firstDrawn")) > 0,
    "the first thread",
    120_000,
  );
  await until(
    app,
    async () => (await app.driver.findElements({ css: "[data-testid=restore-loading]" })).length === 0,
    "the restore",
    120_000,
  );
  log("restored");
  // all tabs read: the engine was asked for each; give the last ones a moment to land
  await new Promise((r) => setTimeout(r, 3000));
  const firstDrawn = await app.driver.executeScript<number>("return window.__firstDrawn");
  const restoring = await app.driver.executeScript<number[]>(
    "const g = window.__frames.gaps; window.__frames.gaps = []; return g;",
  );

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
  log("long thread open; scrolling");
  await app.driver.executeScript("window.__frames.gaps = [];");
  // top and back at 300 px a frame is well over a thousand frames
  await app.driver.manage().setTimeouts({ script: 600_000 });
  // Scroll from the bottom to the top and back, 300 px per frame.
  await app.driver.executeAsyncScript(`
    const done = arguments[arguments.length - 1];
    const el = document.querySelector("[data-testid=thread]");
    let dir = -1;
    const tick = () => {
      el.scrollTop += dir * 300;
      if (dir < 0 && el.scrollTop <= 0) dir = 1;
      else if (dir > 0 && el.scrollTop + el.clientHeight >= el.scrollHeight - 2) return done();
      requestAnimationFrame(tick);
    };
    requestAnimationFrame(tick);`);
  const scrolling = await app.driver.executeScript<number[]>(
    "window.__frames.on = false; return window.__frames.gaps;",
  );
  const drawn = await app.driver.executeScript<number>(
    "return document.querySelectorAll('.message-slot').length",
  );
  const rssKb = webProcessRss(app.pid);

  console.log(
    `first thread drawn ${Math.round(firstDrawn)} ms after the page started (sign-in restore and engine start included)`,
  );
  console.log("restoring ", JSON.stringify(longest(restoring)));
  console.log(
    "scrolling ",
    JSON.stringify(longest(scrolling)),
    `(${drawn} of ${longThread} messages in the page)`,
  );
  console.log(`web process memory with the long thread open: ${(rssKb / 1024).toFixed(0)} MB resident`);
  console.log(`BENCH\thistory: restore to the first thread drawn\t${Math.round(firstDrawn)}\t\tms`);
  console.log(
    `BENCH\thistory: longest frame restoring / scrolling ${longThread} messages\t${longest(restoring).longestMs} / ${longest(scrolling).longestMs}\t\tms`,
  );
  console.log(
    `BENCH\thistory: web process memory with the long thread open\t${(rssKb / 1024).toFixed(0)}\t\tMB`,
  );
} finally {
  await app.quit();
  service.stop();
}
