// Frame time while a long reply streams into the thread: the real page in WebKitGTK, the real
// engine and the local service's built-in model ("long: N" streams N words, one per delta; "slow:
// MS" paces them, so the engine passes them on as they come instead of in one burst at the end).
// Prints the longest frame and the count of frames over 50 ms, idle and while streaming.
// Run from the repo root: xvfb-run -a node bench/thread-stream/run.mjs [words] [slow-ms]
// (defaults 200000 words, about 1 MB, and 1 ms)
import {
  startApp,
  waitForEngine,
} from "../../apps/desktop/e2e/turns/fixture.mjs";

const words = Number(process.argv[2] ?? 200_000);
const slowMs = Number(process.argv[3] ?? 1);
const LONG_FRAME_MS = 50;

// Frame gaps from a requestAnimationFrame loop, and the script time of every other frame
// callback (the live reply's flush) up to the end of the redraw it queued.
const RECORDER = `
  window.__frames = { gaps: [], last: 0, on: true, script: [] };
  const raf = window.requestAnimationFrame.bind(window);
  window.requestAnimationFrame = (cb) => raf((t) => {
    const t0 = performance.now();
    cb(t);
    queueMicrotask(() => queueMicrotask(() => window.__frames.script.push(performance.now() - t0)));
  });
  const step = (t) => {
    const f = window.__frames;
    if (f.last) f.gaps.push(t - f.last);
    f.last = t;
    if (f.on) raf(step);
  };
  raf(step);`;

function summary(gaps) {
  const sorted = [...gaps].sort((a, b) => a - b);
  const pick = (q) =>
    sorted[Math.min(sorted.length - 1, Math.floor(q * sorted.length))] ?? 0;
  return {
    frames: gaps.length,
    longestMs: Math.round(sorted[sorted.length - 1] ?? 0),
    over50ms: gaps.filter((g) => g > LONG_FRAME_MS).length,
    p50Ms: Math.round(pick(0.5) * 10) / 10,
    p99Ms: Math.round(pick(0.99) * 10) / 10,
  };
}

async function countDeltas(connection, workspace, onDelta, signal) {
  const auth =
    "Basic " +
    Buffer.from("opencode:" + connection.password).toString("base64");
  const response = await fetch(
    connection.url + "/event?directory=" + encodeURIComponent(workspace),
    {
      headers: { Authorization: auth, Accept: "text/event-stream" },
      signal,
    },
  );
  const decoder = new TextDecoder();
  try {
    for await (const chunk of response.body) {
      const text = decoder.decode(chunk, { stream: true });
      for (
        let i = text.indexOf("message.part.delta");
        i >= 0;
        i = text.indexOf("message.part.delta", i + 1)
      )
        onDelta();
    }
  } catch {
    // aborted at the end
  }
}

const app = await startApp();
const { driver, host, workspace } = app;
try {
  await driver.wait(
    async () =>
      (await driver.findElements({ css: "[data-testid=engine-dot]" }))
        .length === 1,
    60_000,
  );
  await waitForEngine(host);

  await driver.executeScript(RECORDER);
  await new Promise((r) => setTimeout(r, 3000));
  const idle = await driver.executeScript(
    "const g = window.__frames.gaps; window.__frames.gaps = []; window.__frames.script = []; return g;",
  );

  let deltas = 0;
  const stop = new AbortController();
  void countDeltas(host.connection(), workspace, () => deltas++, stop.signal);
  const started = Date.now();
  await driver.executeScript(
    `const el = document.querySelector("[data-testid=composer-input]");
     el.value = arguments[0];
     el.dispatchEvent(new InputEvent("input", { bubbles: true }));
     el.dispatchEvent(new KeyboardEvent("keydown", { key: "Enter", bubbles: true, cancelable: true }));`,
    `slow: ${slowMs}\nlong: ${words}`,
  );
  await driver.wait(
    async () =>
      (await driver.findElements({ css: "[data-testid=stop-button]" }))
        .length === 1,
    30_000,
  );
  await driver.wait(
    async () =>
      (await driver.findElements({ css: "[data-testid=send-button]" }))
        .length === 1,
    30 * 60_000,
  );
  const seconds = (Date.now() - started) / 1000;
  stop.abort();
  const streaming = await driver.executeScript(
    "window.__frames.on = false; return window.__frames.gaps;",
  );
  const script = await driver.executeScript("return window.__frames.script;");
  const replyChars = await driver.executeScript(
    "const m = [...document.querySelectorAll('[data-testid=assistant-message]')].pop(); return m ? m.textContent.length : 0;",
  );
  console.log(
    `reply: ${replyChars} characters in ${deltas} deltas over ${seconds.toFixed(1)} s`,
  );
  console.log("idle     ", JSON.stringify(summary(idle)));
  console.log("streaming", JSON.stringify(summary(streaming)));
  console.log(
    "redraw   ",
    JSON.stringify(summary(script)),
    "(script time of the thread's frame callbacks)",
  );
} finally {
  await app.close();
}
