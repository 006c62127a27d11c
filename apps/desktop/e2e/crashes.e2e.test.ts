// A crash of the app under test fails the test with the crash's backtrace, from the core the app
// left in the build folder.
import { rmSync } from "node:fs";

import { expect, it } from "vitest";

import { takeCrashReports } from "./support/crashes";
import { launchApp, processRunning, waitForPage } from "./support/harness";

// A sanitized app keeps no core (the sanitizer turns them off: its shadow memory would fill them).
it.skipIf(process.env.TSAN_OPTIONS !== undefined)(
  "a crashed app leaves a core whose backtrace reaches the app's own code",
  async () => {
    const app = await launchApp();
    await waitForPage(app.driver);
    // SIGABRT, as a failed assertion sends: JavaScriptCore takes SIGSEGV for itself (a real fault
    // still ends the app once its handler gives the signal back).
    process.kill(app.pid, "SIGABRT");
    await expect.poll(() => processRunning(app.pid), { timeout: 30_000 }).toBe(false);

    // Taken here, the report does not fail the test as a crash would.
    const reports = takeCrashReports();
    await app.quit();
    rmSync(app.cores, { recursive: true, force: true });
    expect(reports).toHaveLength(1);
    expect(reports[0]).toMatch(/--- crashed thread\n#0 /);
    expect(reports[0]).toContain("corvane::platform::run_app");
  },
  180_000,
);
