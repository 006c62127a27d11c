// Memory of the app idle after sign-in, with the engine running: the app's own processes (host,
// web and network processes) and the engine with whatever it started, each as proportional and
// private set size, the median of samples taken once the workbench has settled.
// Run from apps/desktop (after building corvane and vantorix-local):
//   CORVANE_BUILD_DIR=<build> npx vite-node ../../bench/idle-memory/run.ts
// Prints figures only; nothing is asserted.
import { readFileSync, readdirSync, readlinkSync } from "node:fs";
import { basename } from "node:path";

import { signIn } from "../../apps/desktop/e2e/turns/turn-page";
import { startBenchApp } from "../support/app";

const SETTLE_MS = 10_000;
const SAMPLES = 10;
const SAMPLE_GAP_MS = 500;

interface Memory {
  pss: number;
  private: number;
}

function parentOf(pid: number): number {
  const stat = readFileSync(`/proc/${pid}/stat`, "utf8");
  return Number(stat.slice(stat.lastIndexOf(")") + 2).split(" ")[1]);
}

/** The process tree under `root`, each process with its executable's file name. */
function treeOf(root: number): { pid: number; parent: number; exe: string }[] {
  const all = new Map<number, { parent: number; exe: string }>();
  for (const entry of readdirSync("/proc")) {
    if (!/^\d+$/.test(entry)) continue;
    try {
      all.set(Number(entry), {
        parent: parentOf(Number(entry)),
        exe: basename(readlinkSync(`/proc/${entry}/exe`)),
      });
    } catch {
      // Ended while we looked, or not ours to read.
    }
  }
  const tree = [{ pid: root, parent: 0, exe: all.get(root)?.exe ?? "?" }];
  for (let i = 0; i < tree.length; i++) {
    for (const [pid, info] of all)
      if (info.parent === tree[i].pid) tree.push({ pid, ...info });
  }
  return tree;
}

function memoryKiB(pid: number): Memory {
  try {
    const rollup = readFileSync(`/proc/${pid}/smaps_rollup`, "utf8");
    const field = (name: string) =>
      Number(new RegExp(`^${name}:\\s+(\\d+) kB`, "m").exec(rollup)?.[1] ?? 0);
    return {
      pss: field("Pss"),
      private: field("Private_Clean") + field("Private_Dirty"),
    };
  } catch {
    return { pss: 0, private: 0 };
  }
}

/** One sample: the app's processes and the engine's (the engine and everything under it). */
function sample(appPid: number): {
  app: Memory;
  engine: Memory;
  engineProcesses: number;
  processes: { exe: string; memory: Memory }[];
} {
  const tree = treeOf(appPid);
  const engine = new Set<number>();
  for (const p of tree) {
    if (p.exe.startsWith("opencode") || engine.has(p.parent)) engine.add(p.pid);
  }
  const app = { pss: 0, private: 0 };
  const engineMemory = { pss: 0, private: 0 };
  const processes = [];
  for (const p of tree) {
    const memory = memoryKiB(p.pid);
    processes.push({ exe: p.exe, memory });
    const into = engine.has(p.pid) ? engineMemory : app;
    into.pss += memory.pss;
    into.private += memory.private;
  }
  return { app, engine: engineMemory, engineProcesses: engine.size, processes };
}

const median = (values: number[]) =>
  [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];
const mib = (kib: number) => (kib / 1024).toFixed(1);

const { service, app } = await startBenchApp();
try {
  await signIn(app, service, "bench@example.com");
  await new Promise((r) => setTimeout(r, SETTLE_MS));
  const samples = [];
  for (let i = 0; i < SAMPLES; i++) {
    samples.push(sample(app.pid));
    await new Promise((r) => setTimeout(r, SAMPLE_GAP_MS));
  }
  const figure = (pick: (s: (typeof samples)[number]) => number) =>
    median(samples.map(pick));
  const appPss = figure((s) => s.app.pss);
  const appPrivate = figure((s) => s.app.private);
  const enginePss = figure((s) => s.engine.pss);
  const enginePrivate = figure((s) => s.engine.private);
  const engineProcesses = figure((s) => s.engineProcesses);
  if (engineProcesses === 0) throw new Error("no engine process under the app");
  console.log(
    `idle after sign-in (median of ${SAMPLES} samples, ${SETTLE_MS / 1000} s after the engine came up):`,
  );
  console.log(
    `  app (host, web and network processes)  ${mib(appPss)} MiB, private ${mib(appPrivate)} MiB`,
  );
  console.log(
    `  engine (${engineProcesses} processes)  ${mib(enginePss)} MiB, private ${mib(enginePrivate)} MiB`,
  );
  const last = samples[samples.length - 1].processes.filter(
    (p) => p.memory.pss >= 1024,
  );
  console.log(
    "  by process: " +
      last
        .map(
          (p) =>
            `${p.exe} ${mib(p.memory.pss)} (private ${mib(p.memory.private)})`,
        )
        .join(", "),
  );
  console.log(
    `BENCH\tmemory idle after sign-in, app without the engine\t${mib(appPss)}\t\tMiB`,
  );
  console.log(
    `BENCH\tmemory idle after sign-in, the engine\t${mib(enginePss)}\t\tMiB`,
  );
} finally {
  await app.quit();
  service.stop();
}
