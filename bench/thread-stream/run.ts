// Frame time while a long reply streams into the thread: the real desktop app, the real engine
// and the local service's built-in model ("long: N" streams N words, "piece: K" K words per delta;
// "slow: MS" paces them, so the engine passes them on as they come instead of in one burst at the
// end). Prints the longest frame and the count of frames over 50 ms, idle and while streaming.
// Run from apps/desktop (after building corvane and vantorix-local):
//   CORVANE_BUILD_DIR=<build> npx vite-node ../../bench/thread-stream/run.ts [words] [per-delta] [slow-ms] [format]
// (defaults 200000 words in deltas of 10, about 1 MB in 20,000 deltas, and 1 ms; format "markdown",
// the default reply format, or "plain", chosen in the settings dialog before the long turn)
import {
  idle,
  lastReply,
  send,
  signIn,
  until,
} from "../../apps/desktop/e2e/turns/turn-page";
import {
  click,
  clickText,
  waitForTestId,
} from "../../apps/desktop/e2e/workbench/page";
import { frameSummary, startBenchApp } from "../support/app";

const words = Number(process.argv[2] ?? 200_000);
const perDelta = Number(process.argv[3] ?? 10);
const slowMs = Number(process.argv[4] ?? 1);
const format = process.argv[5] === "plain" ? "plain" : "markdown";
/** The figures keep their names for the default format, so runs of two commits compare. */
const named = format === "plain" ? ", plain text" : "";
const LONG_FRAME_MS = 50;

interface EngineConnection {
  url: string;
  password: string;
}

// Frame gaps from a requestAnimationFrame loop, and the script time of every other frame
// callback (the live reply's flush) up to the end of the redraw it queued.
const RECORDER = `
  window.__frames = { gaps: [], last: 0, on: true, script: [], layout: [] };
  const raf = window.requestAnimationFrame.bind(window);
  window.requestAnimationFrame = (cb) => raf((t) => {
    const t0 = performance.now();
    cb(t);
    queueMicrotask(() => queueMicrotask(() => {
      const t1 = performance.now();
      window.__frames.script.push(t1 - t0);
      void document.body.offsetHeight; // the layout the redraw needs, forced here to time it
      window.__frames.layout.push(performance.now() - t1);
    }));
  });
  const step = (t) => {
    const f = window.__frames;
    if (f.last) f.gaps.push(t - f.last);
    f.last = t;
    if (f.on) raf(step);
  };
  raf(step);`;

// The engine's address and password come back to the page in the host's answer to the start;
// the benchmark listens for it to count the deltas the engine sends.
const CONNECTION_SPY = `
  document.addEventListener("corvane:reply", (event) => {
    const reply = JSON.parse(event.detail);
    if (reply.ok && reply.value && reply.value.url && reply.value.password) window.__engine = reply.value;
  });`;

const summary = (gaps: number[]) => frameSummary(gaps, LONG_FRAME_MS);

async function countDeltas(
  connection: EngineConnection,
  workspace: string,
  onDelta: () => void,
  onBytes: (count: number) => void,
  signal: AbortSignal,
): Promise<void> {
  const auth =
    "Basic " +
    Buffer.from("opencode:" + connection.password).toString("base64");
  try {
    const response = await fetch(
      connection.url + "/event?directory=" + encodeURIComponent(workspace),
      {
        headers: { Authorization: auth, Accept: "text/event-stream" },
        signal,
      },
    );
    const decoder = new TextDecoder();
    for await (const chunk of response.body as unknown as AsyncIterable<Uint8Array>) {
      onBytes(chunk.length);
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

const { service, app } = await startBenchApp();
const { driver } = app;
try {
  await driver.executeScript(CONNECTION_SPY);
  await signIn(app, service, "bench@example.com");
  const connection = await driver.wait(
    () =>
      driver.executeScript<EngineConnection | null>(
        "return window.__engine ?? null",
      ),
    30_000,
    "the engine's connection",
  );
  const workspace = await driver.executeScript<string>(
    `return document.querySelector('[data-testid="project-button"]').title`,
  );

  // One short turn first, so the figures leave out the engine's first session and model load.
  await send(app, "hello");
  await until(
    app,
    async () => (await lastReply(app)).includes("vantorix-local"),
    "the warm-up reply",
    240_000,
  );
  await until(app, () => idle(app), "the end of the warm-up turn");

  if (format === "plain") {
    await click(driver, '[title="设置"]');
    await waitForTestId(driver, "reply-format-settings");
    await clickText(driver, "纯文本");
    await click(driver, "[data-testid=gateway-settings] [aria-label='关闭']");
  }

  await driver.executeScript(RECORDER);
  await new Promise((r) => setTimeout(r, 3000));
  const idleGaps = await driver.executeScript<number[]>(
    "const g = window.__frames.gaps; window.__frames.gaps = []; window.__frames.script = []; window.__frames.layout = []; return g;",
  );

  let deltas = 0;
  let eventBytes = 0;
  const stop = new AbortController();
  void countDeltas(
    connection!,
    workspace,
    () => deltas++,
    (n) => (eventBytes += n),
    stop.signal,
  );
  const started = Date.now();
  await send(app, `slow: ${slowMs}\npiece: ${perDelta}\nlong: ${words}`);
  await until(app, async () => !(await idle(app)), "the turn to start", 30_000);
  await until(app, () => idle(app), "the end of the long turn", 30 * 60_000);
  const seconds = (Date.now() - started) / 1000;
  stop.abort();
  const streaming = await driver.executeScript<number[]>(
    "window.__frames.on = false; return window.__frames.gaps;",
  );
  const script = await driver.executeScript<number[]>(
    "return window.__frames.script;",
  );
  const layout = await driver.executeScript<number[]>(
    "return window.__frames.layout;",
  );
  const replyChars = await driver.executeScript<number>(
    "const m = [...document.querySelectorAll('[data-testid=assistant-message]')].pop(); return m ? m.textContent.length : 0;",
  );
  console.log(
    `reply: ${replyChars} characters in ${deltas} deltas over ${seconds.toFixed(1)} s; ` +
      `event stream ${(eventBytes / 1e6).toFixed(1)} MB`,
  );
  console.log("idle     ", JSON.stringify(summary(idleGaps)));
  console.log("streaming", JSON.stringify(summary(streaming)));
  console.log(
    "redraw   ",
    JSON.stringify(summary(script)),
    "(script time of the thread's frame callbacks)",
  );
  console.log(
    "layout   ",
    JSON.stringify(summary(layout)),
    "(the layout each of those redraws needs)",
  );
  console.log(
    `BENCH\tframe p99 while a 1 MB reply streams${named} (idle floor)\t${summary(streaming).p99Ms}\t${summary(idleGaps).p99Ms}\tms`,
  );
  console.log(
    `BENCH\tthread script p99 per streamed frame${named}\t${summary(script).p99Ms}\t\tms`,
  );
} finally {
  await app.quit();
  service.stop();
}
