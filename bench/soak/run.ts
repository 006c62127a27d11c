// Soak: many turns in one conversation and many conversations opened and closed, in the real app
// with the real engine and the local service's built-in model. Every other turn asks to run a
// command, and its permission card is answered. Prints, at the start, after turn 50, after the
// last turn and after the conversations: memory (proportional set size) of the host and of its
// web process, once it has stopped falling (garbage the page made last is not what it keeps), the
// host's open file descriptors and child processes; and turns per minute. Nothing is asserted.
// Run from apps/desktop (after building corvane and vantorix-local):
//   CORVANE_BUILD_DIR=<build> npx vite-node ../../bench/soak/run.ts [turns] [conversations]
// (defaults 200 turns and 50 conversations)
import { readFileSync, readdirSync } from "node:fs";
import { basename } from "node:path";

import {
  type AppSession,
  childrenOf,
  descendantsOf,
} from "../../apps/desktop/e2e/support/harness";
import {
  count,
  idle,
  lastReply,
  newConversation,
  send,
  signIn,
  until,
} from "../../apps/desktop/e2e/turns/turn-page";
import { startBenchApp } from "../support/app";

const turns = Number(process.argv[2] ?? 200);
const conversations = Number(process.argv[3] ?? 50);

function pssKiB(pid: number): number {
  const rollup = readFileSync(`/proc/${pid}/smaps_rollup`, "utf8");
  return Number(/^Pss:\s+(\d+)/m.exec(rollup)?.[1] ?? 0);
}

interface Sample {
  label: string;
  hostMiB: number;
  webMiB: number;
  fds: number;
  children: string[];
}

function webMiB(app: AppSession): number {
  const web = descendantsOf(app.pid).filter((c) =>
    basename(c.exe).startsWith("WebKitWebProcess"),
  );
  return web.reduce((sum, c) => sum + pssKiB(c.pid), 0) / 1024;
}

// The page's garbage goes on the collector's schedule, seconds after the work that made it: a
// sample waits (at most 30 s) until the web process has not shrunk for 3 s.
async function settled(app: AppSession): Promise<void> {
  const deadline = Date.now() + 30_000;
  let lowest = webMiB(app);
  let steadySince = Date.now();
  while (Date.now() < deadline && Date.now() - steadySince < 3_000) {
    await new Promise((r) => setTimeout(r, 500));
    const now = webMiB(app);
    if (now < lowest - 0.5) steadySince = Date.now();
    lowest = Math.min(lowest, now);
  }
}

async function sample(app: AppSession, label: string): Promise<Sample> {
  await settled(app);
  return {
    label,
    hostMiB: pssKiB(app.pid) / 1024,
    webMiB: webMiB(app),
    fds: readdirSync(`/proc/${app.pid}/fd`).length,
    children: childrenOf(app.pid)
      .map((c) => basename(c.exe))
      .sort(),
  };
}

function print(s: Sample): void {
  console.log(
    `${s.label.padEnd(22)} host ${s.hostMiB.toFixed(1)} MiB  web ${s.webMiB.toFixed(1)} MiB  ` +
      `fds ${s.fds}  children ${s.children.length} (${s.children.join(", ")})`,
  );
}

async function answerCard(app: AppSession): Promise<void> {
  await app.driver.executeScript(
    `[...document.querySelectorAll("[data-testid=permission-card] button")]
       .find((b) => b.textContent.trim() === "允许一次")?.click();`,
  );
}

// One turn; odd turns run a command behind a permission card.
async function turn(app: AppSession, n: number): Promise<void> {
  const withCard = n % 2 === 1;
  await send(app, withCard ? `run: echo soak ${n}` : `soak turn ${n}`);
  if (withCard) {
    await until(
      app,
      async () => (await count(app, "[data-testid=permission-card]")) === 1,
      "the card",
      120_000,
    );
    await answerCard(app);
  }
  await until(app, () => idle(app), `the end of turn ${n}`, 120_000);
  // A long thread draws only what is near the view: the reply shows once it has followed the end.
  const expected = withCard ? "工具 bash 已完成" : `soak turn ${n}`;
  await until(
    app,
    async () => (await lastReply(app)).includes(expected),
    `the reply of turn ${n}`,
    10_000,
  );
}

const { service, app } = await startBenchApp();
try {
  await signIn(app, service, "soak@example.com");
  await newConversation(app);
  await turn(app, 0);
  const samples = [await sample(app, "start (after 1 turn)")];
  print(samples[0]!);

  let turnMs = 0;
  let at50: Sample | null = null;
  for (let n = 1; n < turns; n++) {
    const started = Date.now();
    await turn(app, n);
    turnMs += Date.now() - started;
    if (n + 1 === Math.min(50, turns))
      print((at50 = await sample(app, "after turn 50")));
  }
  const minutes = turnMs / 60_000;
  const afterTurns = await sample(app, `after turn ${turns}`);
  print(afterTurns);

  const opened = Date.now();
  for (let c = 0; c < conversations; c++) {
    await newConversation(app);
    await turn(app, 2 * c);
    // Closes the conversation just used, by its tab's close mark; the long one stays open.
    await app.driver.executeScript(
      `document.querySelector("[data-testid=tab][aria-selected=true] .tab-close")?.click();`,
    );
    await until(
      app,
      async () => (await count(app, "[data-testid=tab]")) === 1,
      `conversation ${c + 1} closed`,
      10_000,
    );
  }
  const conversationMinutes = (Date.now() - opened) / 60_000;
  const end = await sample(app, `after ${conversations} conversations`);
  print(end);

  const growth = (a: number, b: number) =>
    (((b - a) / a) * 100).toFixed(1) + "%";
  console.log(`turns per minute        ${((turns - 1) / minutes).toFixed(1)}`);
  console.log(
    `conversations per minute ${(conversations / conversationMinutes).toFixed(1)}`,
  );
  if (at50) {
    console.log(
      `host memory turn 50 → ${turns}: ${growth(at50.hostMiB, afterTurns.hostMiB)}`,
    );
    console.log(
      `web memory turn 50 → ${turns}:  ${growth(at50.webMiB, afterTurns.webMiB)}`,
    );
  }
  console.log(`fds start → end: ${samples[0]!.fds} → ${end.fds}`);
  // For bench/run's table: each end figure against its earlier value as the floor.
  const mib = (value: number) => value.toFixed(1);
  const mark = Math.min(50, turns);
  if (at50) {
    console.log(
      `BENCH\tsoak: host memory after turn ${turns} (floor: after turn ${mark})\t${mib(afterTurns.hostMiB)}\t${mib(at50.hostMiB)}\tMiB`,
    );
    console.log(
      `BENCH\tsoak: web process memory after turn ${turns} (floor: after turn ${mark})\t${mib(afterTurns.webMiB)}\t${mib(at50.webMiB)}\tMiB`,
    );
  }
  console.log(
    `BENCH\tsoak: web process memory after ${conversations} conversations (floor: after turn ${turns})\t${mib(end.webMiB)}\t${mib(afterTurns.webMiB)}\tMiB`,
  );
  console.log(
    `BENCH\tsoak: host memory after ${conversations} conversations (floor: after turn ${turns})\t${mib(end.hostMiB)}\t${mib(afterTurns.hostMiB)}\tMiB`,
  );
  console.log(
    `BENCH\tsoak: host descriptors at the end (floor: at the start)\t${end.fds}\t${samples[0]!.fds}\t`,
  );
  console.log(
    `BENCH\tsoak: host child processes at the end (floor: at the start)\t${end.children.length}\t${samples[0]!.children.length}\t`,
  );
  console.log(
    `BENCH\tsoak: turns per minute\t${((turns - 1) / minutes).toFixed(1)}\t\t`,
  );
  console.log(
    `children start → end: ${samples[0]!.children.length} → ${end.children.length}`,
  );
} finally {
  await app.quit();
  service.stop();
}
