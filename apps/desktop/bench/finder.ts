// @ finder benchmark, in a workspace of 100,000 files: the host's listing (workspace_paths through
// corvane-invoke, process start included), the index built from it, and the ranking per keystroke
// as a query is typed, against the floor of a plain substring filter over the same paths.
// Run: npx vite-node bench/finder.ts   (from apps/desktop; CORVANE_BUILD_DIR names the build)
import { execFileSync } from "node:child_process";
import { mkdirSync, mkdtempSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";

import { invokeBinary } from "../src/testing/host-invoke";
import { buildIndex, rankPaths, type FinderEntry } from "../src/workbench/finder/rank";

const FILES = 100_000;
const RUNS = 5;
const WORDS = ["src", "views", "composer", "engine", "stream", "review", "tests", "lib", "util", "panel"];

function ms(start: bigint): number {
  return Number(process.hrtime.bigint() - start) / 1e6;
}

function percentile(values: number[], p: number): number {
  const sorted = [...values].sort((a, b) => a - b);
  return sorted[Math.min(sorted.length - 1, Math.floor((p / 100) * sorted.length))];
}

function pathOf(i: number): string {
  const a = WORDS[i % 10];
  const b = WORDS[Math.floor(i / 10) % 10];
  const c = WORDS[Math.floor(i / 100) % 10];
  // Ten files a folder, as in a source tree.
  return `${a}/${b}/${c}/d${Math.floor(i / 1000) % 10}/file-${i}.ts`;
}

const dir = mkdtempSync(join(tmpdir(), "corvane-finder-bench-"));
try {
  const paths = Array.from({ length: FILES }, (_, i) => pathOf(i));
  for (const path of paths) {
    mkdirSync(join(dir, path, ".."), { recursive: true });
    writeFileSync(join(dir, path), "");
  }
  const list = (what: string) => {
    const listing: number[] = [];
    let reply = { files: [] as string[], folders: [] as string[] };
    for (let run = 0; run < RUNS; run++) {
      const start = process.hrtime.bigint();
      const out = execFileSync(invokeBinary, ["workspace_paths", JSON.stringify({ path: dir })], {
        maxBuffer: 1 << 30,
        env: { ...process.env, HOME: dir },
      });
      reply = JSON.parse(out.toString("utf8"));
      listing.push(ms(start));
    }
    console.log(`host listing (${what}), ${reply.files.length} files, ${reply.folders.length} folders:`);
    console.log(`  median ${percentile(listing, 50).toFixed(1)} ms`);
    console.log(
      `BENCH\t@ finder: host listing of 100,000 files (${what}), median\t${percentile(listing, 50).toFixed(1)}\t\tms`,
    );
    return reply;
  };
  const reply = list("walk");
  const git = { cwd: dir, env: { ...process.env, GIT_CONFIG_GLOBAL: "/dev/null", GIT_CONFIG_NOSYSTEM: "1" } };
  execFileSync("git", ["init", "-q"], git);
  execFileSync("git", ["add", "-A"], git);
  list("git, all tracked");

  const entries: FinderEntry[] = [
    ...reply.folders.map((path) => ({ path, folder: true })),
    ...reply.files.map((path) => ({ path, folder: false })),
  ];
  const opens: number[] = [];
  const keystrokes: number[] = [];
  const floor: number[] = [];
  const queries = ["composerfile", "src/views", "file-9999", "xq"];
  for (let run = 0; run < RUNS; run++) {
    let start = process.hrtime.bigint();
    const index = buildIndex(entries);
    rankPaths(index, "", 50, []);
    opens.push(ms(start));
    for (const query of queries) {
      for (let n = 1; n <= query.length; n++) {
        start = process.hrtime.bigint();
        rankPaths(index, query.slice(0, n), 50);
        keystrokes.push(ms(start));
        start = process.hrtime.bigint();
        const q = query.slice(0, n);
        index.lower.filter((p) => p.includes(q)).slice(0, 50);
        floor.push(ms(start));
      }
    }
  }
  const p95 = percentile(keystrokes, 95);
  const floor95 = percentile(floor, 95);
  console.log(`page, ${entries.length} paths:`);
  console.log(`  "@" to first rows (index + empty query): median ${percentile(opens, 50).toFixed(1)} ms`);
  console.log(
    `  per keystroke: median ${percentile(keystrokes, 50).toFixed(2)} ms, p95 ${p95.toFixed(2)} ms`,
  );
  console.log(
    `  floor (substring filter): p95 ${floor95.toFixed(2)} ms; ratio ${(p95 / floor95).toFixed(1)}`,
  );
  console.log(
    `BENCH\t@ finder: "@" to first rows, listing at hand, median\t${percentile(opens, 50).toFixed(2)}\t\tms`,
  );
  console.log(
    `BENCH\t@ finder: ranking per keystroke p95 (substring filter floor)\t${p95.toFixed(2)}\t${floor95.toFixed(2)}\tms`,
  );
} finally {
  rmSync(dir, { recursive: true, force: true });
}
