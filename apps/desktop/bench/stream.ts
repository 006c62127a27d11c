// Event stream benchmark: time per delta through decoding, framing, JSON and dispatch, for 20,000
// and 40,000 deltas, against the floor of plain JSON.parse of the same frames.
// Then the thread's drawing per frame, Markdown against plain text (see below).
// Run: npx vite-node bench/stream.ts   (from apps/desktop)
import { EventStreamReader } from "../src/engine/stream/event-stream";
import { TurnDispatcher } from "../src/engine/stream/turn-dispatcher";
import { renderMarkdown } from "../src/views/thread/markdown/blocks";
import { replyBlocks, stableChunks } from "../src/views/thread/reply-blocks";
import { parseMarkdown } from "../src/workbench/markdown/parse";
import { ReplyUnits } from "../src/workbench/markdown/units";

const SESSION = "ses_d90227fbdffedCdschJDhsM974";
const MESSAGE = "msg_26fdd869b001HAddVgemqQUu08";
const CHUNK_BYTES = 16 * 1024;
const RUNS = 15;

// About 50 bytes of reply text per delta, some of it Chinese, as a model streams it.
const WORDS = [
  "the ",
  "engine ",
  "reads ",
  "files ",
  "在工作区里",
  "修改代码，",
  "then ",
  "runs ",
  "tests ",
  "and ",
];

function deltaText(i: number): string {
  let text = "";
  for (let w = 0; text.length < 48; w++) text += WORDS[(i * 7 + w) % WORDS.length];
  return text;
}

/** JSON texts of one turn: a reasoning part, then three text parts, each filled by deltas. */
function turnPayloads(deltas: number): string[] {
  const payloads: string[] = [
    JSON.stringify({
      type: "message.updated",
      properties: { sessionID: SESSION, info: { id: MESSAGE, role: "assistant" } },
    }),
  ];
  const parts = [
    { id: "prt_reasoning000000000000000", type: "reasoning" },
    { id: "prt_text_a000000000000000000", type: "text" },
    { id: "prt_text_b000000000000000000", type: "text" },
    { id: "prt_text_c000000000000000000", type: "text" },
  ];
  const perPart = Math.ceil(deltas / parts.length);
  let emitted = 0;
  for (const part of parts) {
    payloads.push(
      JSON.stringify({
        type: "message.part.updated",
        properties: {
          sessionID: SESSION,
          part: { id: part.id, messageID: MESSAGE, sessionID: SESSION, type: part.type, text: "" },
        },
      }),
    );
    for (let i = 0; i < perPart && emitted < deltas; i++, emitted++) {
      payloads.push(
        JSON.stringify({
          id: "evt_" + emitted.toString(36).padStart(12, "0"),
          type: "message.part.delta",
          properties: {
            sessionID: SESSION,
            messageID: MESSAGE,
            partID: part.id,
            field: "text",
            delta: deltaText(emitted),
          },
        }),
      );
    }
  }
  return payloads;
}

function chunked(bytes: Uint8Array): Uint8Array[] {
  const chunks: Uint8Array[] = [];
  for (let at = 0; at < bytes.length; at += CHUNK_BYTES) chunks.push(bytes.subarray(at, at + CHUNK_BYTES));
  return chunks;
}

/** CPU milliseconds of one run: on a shared machine wall time mostly measures the neighbours. */
function timed(run: () => void): number {
  const start = process.cpuUsage();
  run();
  const used = process.cpuUsage(start);
  return (used.user + used.system) / 1000;
}

/** Best of interleaved runs: the least disturbed run of each. */
function measurePair(a: () => void, b: () => void): [number, number] {
  a();
  b();
  let bestA = Infinity;
  let bestB = Infinity;
  for (let r = 0; r < RUNS; r++) {
    bestA = Math.min(bestA, timed(a));
    bestB = Math.min(bestB, timed(b));
  }
  return [bestA, bestB];
}

function bench(deltas: number) {
  const payloads = turnPayloads(deltas);
  const bytes = new TextEncoder().encode(payloads.map((p) => "data: " + p + "\n\n").join(""));
  const chunks = chunked(bytes);

  let textLength = 0;
  let reasoningLength = 0;
  const pipeline = () => {
    const dispatcher = new TurnDispatcher(SESSION, {
      onText: (text) => (textLength = text.length),
      onReasoning: (text) => (reasoningLength = text.length),
    });
    const reader = new EventStreamReader(
      (event) => dispatcher.dispatch(event),
      () => dispatcher.flush(),
    );
    for (const chunk of chunks) reader.push(chunk);
    reader.end();
  };

  let sink = 0;
  const floor = () => {
    for (const payload of payloads) sink += (JSON.parse(payload) as { type: string }).type.length;
  };
  const [pipelineMs, floorMs] = measurePair(pipeline, floor);
  if (sink < 0) console.log(sink);

  const perDelta = (ms: number) => (ms * 1e6) / deltas;
  return {
    deltas,
    mb: bytes.length / 1e6,
    textMb: (textLength + reasoningLength) / 1e6,
    chunks: chunks.length,
    pipelineNs: perDelta(pipelineMs),
    floorNs: perDelta(floorMs),
  };
}

const results = [bench(20_000), bench(40_000)];
for (const r of results) {
  console.log(
    `${r.deltas} deltas (${r.mb.toFixed(2)} MB stream, ${r.textMb.toFixed(2)} MB text, ${r.chunks} chunks): ` +
      `${r.pipelineNs.toFixed(0)} ns/delta, floor ${r.floorNs.toFixed(0)} ns/delta, ` +
      `${(r.pipelineNs / r.floorNs).toFixed(2)}× floor`,
  );
}
for (const r of results) {
  console.log(
    `BENCH\tevent stream, ${r.deltas} deltas (per delta)\t${r.pipelineNs.toFixed(0)}\t${r.floorNs.toFixed(0)}\tns`,
  );
}
console.log(
  `per-delta time 40k / 20k: ${(results[1].pipelineNs / results[0].pipelineNs).toFixed(2)} (flat = 1.00)`,
);

// What the thread does per frame while a reply streams: the Markdown units, the tail parsed and
// turned into elements, against the plain drawing of the same text (split at fences, cut into
// stable pieces) as the floor. A formatted reply of about 200 KB and 1 MB of words on one line.
const FRAME_BYTES = 500;
const SECTION = [
  "## 第 N 部分",
  "",
  "这一部分说明 **模块** 的结构，见 `src/mod.ts` 和 [文档](https://example.com/docs)。",
  "",
  "- 第一项：读取 *配置*",
  "- 第二项：写入 ~~旧的~~ 新的结果",
  "  1. 嵌套的步骤",
  "",
  "| 名称 | 说明 |",
  "|---|---|",
  "| `a` | 第一 |",
  "| `b` | 第二 |",
  "",
  "```ts",
  "export function run(input: string): number {",
  "  return input.length * 2;",
  "}",
  "```",
  "",
  "> 注意：这里的改动需要测试。",
  "",
].join("\n");

function perFrame(text: string, draw: (shown: string) => void): number[] {
  const times: number[] = [];
  for (let at = FRAME_BYTES; at < text.length + FRAME_BYTES; at += FRAME_BYTES) {
    const start = performance.now();
    draw(text.slice(0, at));
    times.push(performance.now() - start);
  }
  return times;
}

function p99(times: number[]): number {
  const sorted = [...times].sort((a, b) => a - b);
  return sorted[Math.min(sorted.length - 1, Math.floor(0.99 * sorted.length))];
}

function drawingBench(name: string, text: string) {
  const markdownRun = () => {
    const units = new ReplyUnits((unit) => renderMarkdown(parseMarkdown(unit)));
    return perFrame(text, (shown) => {
      const split = units.update(shown);
      renderMarkdown(parseMarkdown(split.tail), true);
    });
  };
  const plainRun = () =>
    perFrame(text, (shown) => {
      for (const block of replyBlocks(shown)) stableChunks(block.text);
    });
  // Warm both up, then keep each frame's best of three runs.
  markdownRun();
  plainRun();
  const best = (run: () => number[]) => {
    const runs = [run(), run(), run()];
    return runs[0].map((_, i) => Math.min(...runs.map((r) => r[i])));
  };
  const markdown = best(markdownRun);
  const plain = best(plainRun);
  const sum = (times: number[]) => times.reduce((a, b) => a + b, 0);
  console.log(
    `${name} (${(text.length / 1e3).toFixed(0)} k characters, ${markdown.length} frames): ` +
      `Markdown p99 ${p99(markdown).toFixed(3)} ms, total ${sum(markdown).toFixed(0)} ms; ` +
      `plain p99 ${p99(plain).toFixed(3)} ms, total ${sum(plain).toFixed(0)} ms`,
  );
  console.log(
    `BENCH\treply drawing p99 per frame, ${name} (plain floor)\t${p99(markdown).toFixed(3)}\t${p99(plain).toFixed(3)}\tms`,
  );
}

drawingBench("formatted reply", SECTION.repeat(Math.ceil(200_000 / SECTION.length)));
drawingBench("1 MB of words", "the engine reads files ".repeat(Math.ceil(1_000_000 / 23)));
