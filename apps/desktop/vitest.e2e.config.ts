import { defineConfig } from "vitest/config";

// End-to-end tests drive the built app; they run one file at a time, outside the unit suite.

export default defineConfig({
  test: {
    include: ["e2e/**/*.e2e.test.ts"],
    environment: "node",
    testTimeout: 90_000,
    hookTimeout: 90_000,
    fileParallelism: false,
    pool: "forks",
  },
});
