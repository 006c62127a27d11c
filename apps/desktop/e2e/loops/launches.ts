// Launch loop: the real app started as a user starts it (no web driver), in a fresh home, until
// its page's first paint, then asked to quit as the desktop asks (SIGTERM); N times. Counts the
// runs that crashed (with each crash's backtrace from its core), that never painted and that
// did not end within 20 s of the request, and those that ended at once with an error of their own.
// Nothing is asserted; a crash only makes the exit code 1.
// Run from apps/desktop (scripts/loop launches runs it):
//   CORVANE_BUILD_DIR=<build> npx vite-node e2e/loops/launches.ts [N]   (default 150)
import { spawn } from "node:child_process";
import { rmSync } from "node:fs";

import { coreFolderFor, dropEmptyCoreFolder, takeCrashReports, unlimitedCores } from "../support/crashes";
import { appBinary, appEnvironment } from "../support/harness";

const runs = Number(process.argv[2] ?? 150);
const PAINT_WITHIN_MS = 60_000;
const QUIT_WITHIN_MS = 20_000;

type Outcome = "ok" | "crashed" | "failed to start" | "never painted" | "slow to quit";

async function launchOnce(): Promise<{ outcome: Outcome; detail: string }> {
  const env = await appEnvironment(undefined, { CORVANE_REPORT_FIRST_PAINT: "1" });
  const cores = coreFolderFor(appBinary);
  const [limit, ...limitArgs] = unlimitedCores;
  const child = spawn(limit!, [...limitArgs, appBinary], {
    env,
    cwd: cores,
    stdio: ["ignore", "pipe", "pipe"],
  });
  let output = "";
  let errors = "";
  child.stdout!.on("data", (data: Buffer) => (output += data.toString()));
  child.stderr!.on("data", (data: Buffer) => (errors = (errors + data.toString()).slice(-4000)));
  const ended = new Promise<{ code: number | null; signal: NodeJS.Signals | null }>((resolve) =>
    child.once("exit", (code, signal) => resolve({ code, signal })),
  );

  const deadline = Date.now() + PAINT_WITHIN_MS;
  while (!output.includes("first-paint-epoch-ms") && child.exitCode === null && child.signalCode === null) {
    if (Date.now() > deadline) break;
    await new Promise((r) => setTimeout(r, 50));
  }
  const painted = output.includes("first-paint-epoch-ms");
  child.kill("SIGTERM");
  const timer = setTimeout(() => child.kill("SIGKILL"), QUIT_WITHIN_MS);
  const { code, signal } = await ended;
  clearTimeout(timer);
  // The web process may go on writing its caches there for a moment after the app ended: what
  // it left is not worth a failed loop.
  try {
    rmSync(env.HOME, { recursive: true, force: true, maxRetries: 10, retryDelay: 200 });
  } catch {
    // Left in the temporary folder.
  }

  const crashes = takeCrashReports();
  dropEmptyCoreFolder(cores);
  // A clean quit after SIGTERM ends with code 0; SIGKILL is ours, for a quit that hung. An app
  // that ends with an error code of its own (no display, say) did not crash.
  if (crashes.length || (signal !== null && signal !== "SIGKILL"))
    return { outcome: "crashed", detail: `signal ${signal}\n${crashes.join("\n")}\n${errors}` };
  if (code !== null && code !== 0) return { outcome: "failed to start", detail: `code ${code}\n${errors}` };
  if (!painted) return { outcome: "never painted", detail: errors };
  if (signal === "SIGKILL") return { outcome: "slow to quit", detail: errors };
  return { outcome: "ok", detail: "" };
}

const counts: Record<Outcome, number> = {
  ok: 0,
  crashed: 0,
  "failed to start": 0,
  "never painted": 0,
  "slow to quit": 0,
};
const started = Date.now();
for (let run = 1; run <= runs; run++) {
  const { outcome, detail } = await launchOnce();
  counts[outcome]++;
  if (outcome !== "ok") console.log(`run ${run}: ${outcome}\n${detail.trim()}`);
  if (run % 10 === 0 || run === runs) console.log(`${run}/${runs} launches, ${counts.crashed} crashed`);
}
const minutes = ((Date.now() - started) / 60_000).toFixed(1);
console.log(
  `launches: ${runs} in ${minutes} min; crashed ${counts.crashed}, failed to start ${counts["failed to start"]}, ` +
    `never painted ${counts["never painted"]}, slow to quit ${counts["slow to quit"]}`,
);
process.exit(counts.crashed ? 1 : 0);
