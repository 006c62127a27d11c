// Loaded before every end-to-end file: a test during which the app crashed fails with the crash's
// backtrace, and so does a file whose app crashed while it was closing.
import { afterAll, afterEach } from "vitest";

import { takeCrashReports } from "./crashes";

function failOnCrash(): void {
  const reports = takeCrashReports();
  if (reports.length) throw new Error(reports.join("\n\n"));
}

afterEach(failOnCrash);
afterAll(failOnCrash);
