// What the app benchmarks share: the local service and the app drawing on screen, and the
// figures of a run of frame gaps.
import {
  type AppSession,
  launchApp,
  waitForPage,
} from "../../apps/desktop/e2e/support/harness";
import {
  type LocalService,
  startLocalService,
} from "../../apps/desktop/e2e/workbench/service";

/** The local service and the app on it with its page loaded, not yet signed in. */
export async function startBenchApp(): Promise<{
  service: LocalService;
  app: AppSession;
}> {
  const service = await startLocalService();
  const app = await launchApp({
    appDrawing: true,
    env: { CORVANE_SERVICE_ORIGIN: service.origin },
  });
  try {
    await waitForPage(app.driver);
  } catch (error) {
    await app.quit();
    service.stop();
    throw error;
  }
  return { service, app };
}

/** Count, longest, frames over `longMs`, median and 99th percentile of frame gaps. */
export function frameSummary(gaps: number[], longMs = 50) {
  const sorted = [...gaps].sort((a, b) => a - b);
  const pick = (q: number) =>
    sorted[Math.min(sorted.length - 1, Math.floor(q * sorted.length))] ?? 0;
  return {
    frames: gaps.length,
    longestMs: Math.round(sorted[sorted.length - 1] ?? 0),
    over50ms: gaps.filter((g) => g > longMs).length,
    p50Ms: Math.round(pick(0.5) * 10) / 10,
    p99Ms: Math.round(pick(0.99) * 10) / 10,
  };
}
