// The engine runs exactly while the gateway is available in desktop mode. A start that is
// superseded is abandoned (its late answer dropped) and stopped before the next start is sent;
// both are synchronous host commands, so the host handles them in the order sent.
import type { Workbench } from "./context";
import type { EngineStartArgs } from "./deps";
import { errorText, showFailure } from "./error-text";
import { effect, untracked } from "./signals";

interface Run {
  abandoned: boolean;
}

export function engineStartArgs(wb: Workbench): EngineStartArgs {
  return {
    apiKey: wb.s.account.gatewayKey.peek().trim(),
    baseUrl: wb.d.gatewayBase.peek(),
    model: wb.s.engine.engineModel.peek(),
    models: wb.d.engineModelList.peek(),
  };
}

/** Installs the rule; the returned function abandons the running start and removes the rule. */
export function installEngineRule(wb: Workbench): () => void {
  const { s, d, deps } = wb;
  let lastInputs: string | null = null;
  let started: Run | null = null;

  const abandonStarted = () => {
    if (!started) return;
    started.abandoned = true;
    started = null;
    void deps.host.engineStop();
  };

  const stopEffect = effect(() => {
    const available = deps.isDesktop && d.gatewayAvailable.value;
    const inputs = JSON.stringify([
      available,
      d.gatewayBase.value,
      s.account.gatewayKey.value,
      d.engineModelList.value.join("\n"),
    ]);
    if (inputs === lastInputs) return;
    lastInputs = inputs;
    untracked(() => {
      abandonStarted();
      if (!available) {
        s.engine.connection.value = null;
        s.engine.health.value = { state: "running" };
        return;
      }
      const run: Run = { abandoned: false };
      started = run;
      deps.host.engineStart(engineStartArgs(wb)).then(
        (connection) => {
          if (run.abandoned) return;
          s.engine.connection.value = connection;
          s.engine.health.value = { state: "running" };
        },
        (error) => {
          if (!run.abandoned) showFailure(s.views, error, { engine: true });
        },
      );
    });
  });

  return () => {
    stopEffect();
    abandonStarted();
  };
}

/** Stop and start the engine again with the current inputs (extensions panel, Tallyscope). */
export async function restartEngine(wb: Workbench, reloadExtensions: () => void = () => {}): Promise<void> {
  const { s, d, deps } = wb;
  if (!d.gatewayAvailable.peek()) return;
  s.engine.restarting.value = true;
  s.panels.extensionsError.value = "";
  try {
    await deps.host.engineStop();
    const connection = await deps.host.engineStart(engineStartArgs(wb));
    s.conversation.engineSessions.value = {};
    s.engine.connection.value = connection;
    s.engine.health.value = { state: "running" };
    reloadExtensions();
  } catch (error) {
    s.panels.extensionsError.value = errorText(error);
  } finally {
    s.engine.restarting.value = false;
  }
}
