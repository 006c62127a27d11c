// Event stream benchmark: time per delta through decoding, framing, JSON and dispatch, for 20,000
// and 40,000 deltas, against the floor of plain JSON.parse of the same frames.
// Run: npx vite-node bench/stream.ts   (from apps/desktop)
import { EventStreamReader } from "../src/engine/stream/event-stream";
import { TurnDispatcher } from "../src/engine/stream/turn-dispatcher";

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
