// How the engine is doing as the user sees it: running, being started again after it ended by
// itself, or given up on by the host. The host's events drive it.
import type { Workbench } from "../context";
import type { EngineEvent } from "../deps";
import { engineStartArgs } from "./engine-rule";
import { errorText } from "../text/error-text";
import { batch } from "../signals";
import type { EngineConnection } from "../types";
import { whenState } from "../when-state";

export const ENGINE_RUNNING = "OpenCode 内核已启动";
export const ENGINE_RESTARTING = "内核意外退出，正在重启…";
export const ENGINE_FAILED = "内核无法启动";
export const ENGINE_REPEATED_EXIT = "内核反复退出";
/** The dot's text while the engine runs but its model calls cannot reach the gateway. */
export const GATEWAY_UNREACHABLE_DOT = "OpenCode 内核已启动，但无法连接到 Vantorix 网关";

/** The failed bar's heading: why the host stopped starting the engine. */
export function failedHeading(health: { repeatedExit?: boolean }): string {
  return health.repeatedExit ? ENGINE_REPEATED_EXIT : ENGINE_FAILED;
}

export function exitReason(code: number | null, signal: number | null): string {
  if (signal !== null) return `内核意外退出（信号 ${signal}），正在重启…`;
  if (code !== null) return `内核意外退出（退出码 ${code}），正在重启…`;
  return ENGINE_RESTARTING;
}

export function applyEngineEvent(wb: Workbench, event: EngineEvent): void {
  const { state: s } = wb;
  batch(() => {
    switch (event.kind) {
      case "exited":
        s.engine.health.value = { state: "restarting", reason: exitReason(event.code, event.signal) };
        return;
      case "restarted":
        // The engine keeps its sessions on disk: conversations go on in the same sessions.
        s.engine.connection.value = event.connection;
        s.engine.health.value = { state: "running" };
        return;
      case "failed":
        s.engine.connection.value = null;
        s.engine.health.value = {
          state: "failed",
          reason: event.error || ENGINE_FAILED,
          repeatedExit: event.repeatedExit,
        };
        return;
    }
  });
}

export function installEngineWatch(wb: Workbench): () => void {
  return wb.deps.host.onEngineEvent((event) => applyEngineEvent(wb, event));
}

/** The "重启内核" button: one more start with the same inputs, sessions kept. */
export async function retryEngineStart(wb: Workbench): Promise<void> {
  const { state: s, derived, deps } = wb;
  if (!derived.gatewayAvailable.peek() || s.engine.health.peek().state !== "failed") return;
  s.engine.health.value = { state: "restarting", reason: "正在重启内核…" };
  try {
    const connection = await deps.host.engineStart(engineStartArgs(wb));
    batch(() => {
      s.engine.connection.value = connection;
      s.engine.health.value = { state: "running" };
    });
  } catch (error) {
    s.engine.health.value = { state: "failed", reason: errorText(error) };
  }
}

/**
 * The connection once the engine runs again; rejects when the host gives up or the wait is over.
 * Returns at once while the engine runs.
 */
export async function awaitRunningEngine(
  wb: Workbench,
  withinMs: number,
  cancel?: AbortSignal,
): Promise<EngineConnection> {
  const { state: s, deps } = wb;
  const wait = whenState<{ connection: EngineConnection } | { failure: string }>(() => {
    const health = s.engine.health.value;
    const connection = s.engine.connection.value;
    if (health.state === "running" && connection) return { connection };
    if (health.state === "failed") return { failure: failedHeading(health) + "：" + health.reason };
    if (health.state === "running") return { failure: ENGINE_FAILED };
    return undefined;
  });
  const timer = deps.timers.setTimeout(() => wait.settle({ failure: ENGINE_FAILED }), withinMs);
  cancel?.addEventListener("abort", () => wait.settle({ failure: ENGINE_FAILED }));
  const outcome = await wait.promise;
  deps.timers.clearTimeout(timer);
  if ("failure" in outcome) throw new Error(outcome.failure);
  return outcome.connection;
}

/** Whether the engine stops running (ended, restarting or given up) within `withinMs`. */
export async function engineStopsWithin(wb: Workbench, withinMs: number): Promise<boolean> {
  const { state: s, deps } = wb;
  const wait = whenState<boolean>(() => (s.engine.health.value.state !== "running" ? true : undefined));
  const timer = deps.timers.setTimeout(() => wait.settle(false), withinMs);
  const stopped = await wait.promise;
  deps.timers.clearTimeout(timer);
  return stopped;
}
