import { availableParallelism } from "node:os";

import { defineConfig } from "vitest/config";

// End-to-end tests drive the built app, outside the unit suite. Each file runs in a process of its
// own with its own display, bus, keyring, homes, service and ports (e2e/support/harness.ts), so
// files run side by side: two at a time, or one on a single core, where two apps would only wait
// for each other. CORVANE_E2E_WORKERS sets another number.
// CORVANE_E2E_SLOW (set by scripts/tsan for the sanitized app) gives tests and hooks more time, and
// runs the files one at a time.
const patience = process.env.CORVANE_E2E_SLOW ? 3 : 1;
const workers = process.env.CORVANE_E2E_SLOW
  ? 1
  : Number(process.env.CORVANE_E2E_WORKERS) || Math.min(2, availableParallelism());

// Files that change what every launch shares (the engine program itself) run after the others,
// alone.
const alone = ["e2e/turns/faults.e2e.test.ts"];

export default defineConfig({
  test: {
    setupFiles: ["e2e/support/crash-check.ts"],
    environment: "node",
    testTimeout: 90_000 * patience,
    hookTimeout: 90_000 * patience,
    fileParallelism: workers > 1,
    maxWorkers: workers,
    minWorkers: 1,
    pool: "forks",
    projects: [
      {
        extends: true,
        test: {
          name: "side by side",
          include: ["e2e/**/*.e2e.test.ts"],
          exclude: alone,
          sequence: { groupOrder: 0 },
        },
      },
      { extends: true, test: { name: "alone", include: alone, sequence: { groupOrder: 1 } } },
    ],
  },
});
