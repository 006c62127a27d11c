// The host answers a start once the engine answers requests, but a connection may outlive its
// engine. So the first session of a connection waits until the engine answers at all (any HTTP
// status will do).
// The probe asks the engine's health route: it answers without preparing a project, whereas a
// project route without a folder would make the engine prepare its own working folder first.
import { hostFetch } from "../host/fetch";
import { engineAuthorization, type EngineConnection } from "./connection";

export interface ReadinessOptions {
  /** How long to keep trying before letting the caller's own request fail. */
  timeoutMs?: number;
  /** Pause between tries. */
  intervalMs?: number;
  /** How long one try may take before it counts as no answer. */
  tryMs?: number;
}

const serving = new Map<string, Promise<void>>();

async function probe(connection: EngineConnection, tryMs: number): Promise<boolean> {
  try {
    const response = await hostFetch(connection.url + "/global/health", {
      headers: { Authorization: engineAuthorization(connection) },
      signal: AbortSignal.timeout(tryMs),
    });
    await response.body?.cancel();
    return true;
  } catch {
    return false;
  }
}

/** Resolves once the engine answers HTTP, or when the time is up; never rejects. */
export function whenServing(connection: EngineConnection, options: ReadinessOptions = {}): Promise<void> {
  const key = connection.url + "#" + connection.password;
  let waiting = serving.get(key);
  if (!waiting) {
    const timeoutMs = options.timeoutMs ?? 60_000;
    const intervalMs = options.intervalMs ?? 250;
    const tryMs = options.tryMs ?? 5_000;
    waiting = (async () => {
      const deadline = Date.now() + timeoutMs;
      while (!(await probe(connection, tryMs)) && Date.now() < deadline) {
        await new Promise((resolve) => setTimeout(resolve, intervalMs));
      }
    })();
    serving.set(key, waiting);
  }
  return waiting;
}
