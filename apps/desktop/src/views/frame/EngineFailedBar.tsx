import { failedHeading, retryEngineStart } from "../../workbench/agent/engine-health";
import { useApp } from "../app-context";

// Shown once the host stopped starting the engine again: the last error and a manual restart.
export function EngineFailedBar() {
  const { wb } = useApp();
  const health = wb.state.engine.health.value;
  if (health.state !== "failed") return null;
  return (
    <div class="error-bar engine-failed" role="alert" data-testid="engine-failed">
      <span>
        <strong>{failedHeading(health)}</strong>
        <span class="engine-failed-reason">{health.reason}</span>
      </span>
      <button type="button" class="engine-restart" onClick={() => void retryEngineStart(wb)}>
        重启内核
      </button>
    </div>
  );
}
