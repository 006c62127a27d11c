// Core dumps of the app under test. Each launch runs with no limit on core size and in a folder of
// its own under <build>/cores, so with a core pattern that names a file in the crashed program's
// working folder (the kernel's default is such a pattern) a crash leaves its core there;
// takeCrashReports turns each new core into a backtrace. Where the machine's pattern sends cores
// elsewhere and can be changed, it is set to such a pattern once; where it cannot, a note says so.
import { spawnSync } from "node:child_process";
import { existsSync, mkdirSync, readFileSync, readdirSync, rmdirSync, writeFileSync } from "node:fs";
import { dirname, join, resolve } from "node:path";
import { fileURLToPath } from "node:url";

const repoRoot = resolve(dirname(fileURLToPath(import.meta.url)), "../../../..");
const coresRoot = join(process.env.CORVANE_BUILD_DIR ?? join(repoRoot, "build"), "cores");
const PATTERN_FILE = "/proc/sys/kernel/core_pattern";
// Program name and process id, in the working folder.
const LOCAL_PATTERN = "core.%e.%p";

interface Launch {
  folder: string;
  binary: string;
}

const launches: Launch[] = [];
const reported = new Set<string>();
let patternChecked = false;

/** Whether the pattern writes a file relative to the crashed program's working folder. */
function keepsCoresLocally(pattern: string): boolean {
  return pattern !== "" && !pattern.startsWith("/") && !pattern.startsWith("|");
}

function checkPattern(): void {
  if (patternChecked) return;
  patternChecked = true;
  let pattern = "";
  try {
    pattern = readFileSync(PATTERN_FILE, "utf8").trim();
  } catch {
    return;
  }
  if (keepsCoresLocally(pattern)) return;
  try {
    writeFileSync(PATTERN_FILE, LOCAL_PATTERN);
    console.warn(
      `e2e: core pattern was "${pattern}", now "${LOCAL_PATTERN}" so the app's cores land in ${coresRoot}`,
    );
  } catch {
    console.warn(
      `e2e: core pattern "${pattern}" keeps cores elsewhere; a crash of the app will show no backtrace`,
    );
  }
}

/**
 * A fresh working folder for one launch of `binary`; started in it (with an unlimited core size),
 * the app leaves its core there if it crashes.
 */
export function coreFolderFor(binary: string): string {
  checkPattern();
  const folder = join(coresRoot, `${Date.now()}-${process.pid}-${launches.length}`);
  mkdirSync(folder, { recursive: true });
  launches.push({ folder, binary });
  return folder;
}

/** Command-line prefix that lifts the core size limit for the program it starts. */
export const unlimitedCores = ["prlimit", "--core=unlimited", "--"];

function backtrace(binary: string, core: string): string {
  const gdb = spawnSync(
    "gdb",
    [
      "-q",
      "-batch",
      "-nx",
      "-ex",
      "set pagination off",
      "-ex",
      "echo \\n--- crashed thread\\n",
      "-ex",
      "bt",
      "-ex",
      "echo \\n--- every thread\\n",
      "-ex",
      "thread apply all bt 12",
      binary,
      core,
    ],
    { encoding: "utf8", timeout: 120_000, maxBuffer: 64 * 1024 * 1024 },
  );
  if (gdb.error) return `(no backtrace: gdb failed to run: ${gdb.error.message})`;
  // gdb's notes about missing debug info and thread libraries say nothing about the crash.
  return gdb.stdout
    .split("\n")
    .filter((line) => !/^(\[New LWP|warning: |Missing separate debuginfo|Try: )/.test(line))
    .join("\n");
}

/**
 * One text per core left since the last call, with the crashed thread's backtrace and every
 * thread's top frames. Launch folders that stayed empty are removed once their app has ended.
 */
export function takeCrashReports(): string[] {
  const reports: string[] = [];
  for (const launch of launches) {
    if (!existsSync(launch.folder)) continue;
    const cores = readdirSync(launch.folder).filter((name) => name.startsWith("core"));
    for (const name of cores) {
      const core = join(launch.folder, name);
      if (reported.has(core)) continue;
      reported.add(core);
      reports.push(`the app crashed; core kept at ${core}\n${backtrace(launch.binary, core)}`);
    }
  }
  return reports;
}

/** Removes a launch's folder if it holds no core (call once its app has ended). */
export function dropEmptyCoreFolder(folder: string): void {
  try {
    rmdirSync(folder);
  } catch {
    // Not empty: a core stays for a look.
  }
}
