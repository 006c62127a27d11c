import { defineConfig } from "vitest/config";

// End-to-end tests drive the built app; they run one file at a time, outside the unit suite.
// The agent-turn suite waits on the engine's first turn, which can take minutes on a loaded
// machine; it runs when CORVANE_E2E_TURNS=1 is set.
const turns = process.env.CORVANE_E2E_TURNS === "1";

export default defineConfig({
  test: {
    include: ["e2e/**/*.e2e.test.ts"],
    exclude: turns ? [] : ["e2e/turns/real-app.e2e.test.ts"],
    environment: "node",
    testTimeout: 90_000,
    hookTimeout: 90_000,
    fileParallelism: false,
    pool: "forks",
  },
});
