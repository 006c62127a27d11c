import { defineConfig } from "vitest/config";

// End-to-end tests drive the built app; they run one file at a time, outside the unit suite.
// CORVANE_E2E_SLOW (set by scripts/tsan for the sanitized app) gives tests and hooks more time.
const patience = process.env.CORVANE_E2E_SLOW ? 3 : 1;

export default defineConfig({
  test: {
    include: ["e2e/**/*.e2e.test.ts"],
    setupFiles: ["e2e/support/crash-check.ts"],
    environment: "node",
    testTimeout: 90_000 * patience,
    hookTimeout: 90_000 * patience,
    fileParallelism: false,
    pool: "forks",
  },
});
