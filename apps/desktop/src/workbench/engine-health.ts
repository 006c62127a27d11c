// How the engine is doing as the user sees it: running, being started again after it ended by
// itself, or given up on by the host. The host's events drive it.
import type { Workbench } from "./context";
import type { EngineEvent } from "./deps";
import { engineStartArgs } from "./engine-rule";
import { errorText } from "./error-text";
import { batch, effect } from "./signals";
import type { EngineConnection } from "./types";

export const ENGINE_RUNNING = "OpenCode 内核已启动";
export const ENGINE_RESTARTING = "内核意外退出，正在重启…";
export const ENGINE_FAILED = "内核无法启动";

export function exitReason(code: number | null, signal: number | null): string {
  if (signal !== null) return `内核意外退出（信号 ${signal}），正在重启…`;
  if (code !== null) return `内核意外退出（退出码 ${code}），正在重启…`;
  return ENGINE_RESTARTING;
}

export function applyEngineEvent(wb: Workbench, event: EngineEvent): void {
  const { s } = wb;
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
        s.engine.health.value = { state: "failed", reason: event.error || ENGINE_FAILED };
        return;
    }
  });
}

export function installEngineWatch(wb: Workbench): () => void {
  return wb.deps.host.onEngineEvent((event) => applyEngineEvent(wb, event));
}

/** The "重启内核" button: one more start with the same inputs, sessions kept. */
export async function retryEngineStart(wb: Workbench): Promise<void> {
  const { s, d, deps } = wb;
  if (!d.gatewayAvailable.peek() || s.engine.health.peek().state !== "failed") return;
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
export function awaitRunningEngine(
  wb: Workbench,
  withinMs: number,
  cancel?: AbortSignal,
): Promise<EngineConnection> {
  const { s, deps } = wb;
  return new Promise((resolve, reject) => {
    let done = false;
    let stop: (() => void) | null = null;
    const timer = deps.timers.setTimeout(() => finish(() => reject(new Error(ENGINE_FAILED))), withinMs);
    const finish = (settle: () => void) => {
      if (done) return;
      done = true;
      deps.timers.clearTimeout(timer);
      settle();
      queueMicrotask(() => stop?.());
    };
    stop = effect(() => {
      const health = s.engine.health.value;
      const connection = s.engine.connection.value;
      if (health.state === "running" && connection) finish(() => resolve(connection));
      else if (health.state === "failed")
        finish(() => reject(new Error(ENGINE_FAILED + "：" + health.reason)));
      else if (health.state === "running") finish(() => reject(new Error(ENGINE_FAILED)));
    });
    cancel?.addEventListener("abort", () => finish(() => reject(new Error(ENGINE_FAILED))));
    if (done) stop();
  });
}

/** Whether the engine stops running (ended, restarting or given up) within `withinMs`. */
export function engineStopsWithin(wb: Workbench, withinMs: number): Promise<boolean> {
  const { s, deps } = wb;
  return new Promise((resolve) => {
    let done = false;
    let stop: (() => void) | null = null;
    const finish = (stopped: boolean) => {
      if (done) return;
      done = true;
      deps.timers.clearTimeout(timer);
      resolve(stopped);
      queueMicrotask(() => stop?.());
    };
    const timer = deps.timers.setTimeout(() => finish(false), withinMs);
    stop = effect(() => {
      if (s.engine.health.value.state !== "running") finish(true);
    });
    if (done) stop();
  });
}
