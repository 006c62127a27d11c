// The engine runs exactly while the gateway is available in desktop mode. A start that is
// superseded is abandoned (its late answer dropped) and stopped before the next start is sent;
// both are synchronous host commands, so the host handles them in the order sent. A restart never
// happens under a running turn: it waits until the turn ends, and the composer says so.
import { anyTurnBusy } from "../turn-state";
import type { Workbench } from "../context";
import type { EngineStartArgs } from "../deps";
import { errorText, showFailure } from "../text/error-text";
import { effect, untracked, type Signal } from "../signals";
import { whenState } from "../when-state";

export const ENGINE_SWITCHING = "正在以新的设置重启内核…";

interface Run {
  abandoned: boolean;
}

export function engineStartArgs(wb: Workbench): EngineStartArgs {
  return {
    apiKey: wb.state.account.gatewayKey.peek().trim(),
    baseUrl: wb.derived.gatewayBase.peek(),
    model: wb.state.engine.engineModel.peek(),
    models: wb.derived.engineModelList.peek(),
    imageModels: wb.derived.imageModelList.peek(),
  };
}

/** Installs the rule; the returned function abandons the running start and removes the rule. */
export function installEngineRule(wb: Workbench): () => void {
  const { state: s, derived, deps } = wb;
  let lastInputs: string | null = null;
  let started: Run | null = null;

  const abandonStarted = () => {
    if (!started) return;
    started.abandoned = true;
    started = null;
    void deps.host.engineStop();
  };

  const stopEffect = effect(() => {
    const available = deps.isDesktop && derived.gatewayAvailable.value;
    const inputs = JSON.stringify([
      available,
      derived.gatewayBase.value,
      s.account.gatewayKey.value,
      derived.engineModelList.value.join("\n"),
      derived.imageModelList.value.join("\n"),
    ]);
    const busy = anyTurnBusy(s);
    if (inputs === lastInputs) {
      untracked(() => (s.engine.switchPending.value = false));
      return;
    }
    const engineUp = untracked(() => s.engine.connection.value !== null) || started !== null;
    if (available && busy && engineUp) {
      untracked(() => (s.engine.switchPending.value = true));
      return;
    }
    lastInputs = inputs;
    untracked(() => {
      s.engine.switchPending.value = false;
      abandonStarted();
      if (!available) {
        s.engine.connection.value = null;
        s.engine.health.value = { state: "running" };
        return;
      }
      const run: Run = { abandoned: false };
      started = run;
      // A prompt sent meanwhile waits for the new engine instead of reaching the one being stopped.
      const restart = s.engine.connection.value !== null;
      if (restart) s.engine.health.value = { state: "restarting", reason: ENGINE_SWITCHING };
      deps.host.engineStart(engineStartArgs(wb)).then(
        (connection) => {
          if (run.abandoned) return;
          s.engine.connection.value = connection;
          s.engine.health.value = { state: "running" };
        },
        (error) => {
          if (run.abandoned) return;
          showFailure(s.views, error, { source: "engine" });
          if (restart) s.engine.health.value = { state: "failed", reason: errorText(error) };
        },
      );
    });
  });

  return () => {
    stopEffect();
    abandonStarted();
  };
}

/** Resolves once no conversation's turn runs. */
export async function whenIdle(wb: Workbench): Promise<void> {
  await whenState(() => (anyTurnBusy(wb.state) ? undefined : true)).promise;
}

/**
 * Stop and start the engine again with the current inputs (extensions panel, Tallyscope). While a
 * turn runs the restart waits for its end, showing as restarting meanwhile. A failure goes to
 * `errorLine`, the error line of the panel whose button was pressed.
 */
export async function restartEngine(
  wb: Workbench,
  reloadExtensions: () => void = () => {},
  errorLine: Signal<string> = wb.state.panels.extensionsError,
): Promise<void> {
  const { state: s, derived, deps } = wb;
  if (!derived.gatewayAvailable.peek() || s.engine.restarting.peek()) return;
  s.engine.restarting.value = true;
  errorLine.value = "";
  try {
    await whenIdle(wb);
    if (!derived.gatewayAvailable.peek()) return;
    s.engine.health.value = { state: "restarting", reason: "正在重启内核…" };
    await deps.host.engineStop();
    const connection = await deps.host.engineStart(engineStartArgs(wb));
    s.conversation.engineSessions.value = {};
    s.engine.connection.value = connection;
    s.engine.health.value = { state: "running" };
    reloadExtensions();
  } catch (error) {
    errorLine.value = errorText(error);
    s.engine.health.value = { state: "failed", reason: errorText(error) };
  } finally {
    s.engine.restarting.value = false;
  }
}
