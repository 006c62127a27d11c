import { ENGINE_FAILED, ENGINE_RUNNING } from "../../workbench/engine-health";
import { useApp } from "../app-context";

// The engine's state at a glance; the tooltip says why it is not running.
export function EngineDot() {
  const { wb } = useApp();
  const health = wb.s.engine.health.value;
  if (health.state === "running") {
    if (!wb.s.engine.connection.value) return null;
    return <span class="engine-dot" title={ENGINE_RUNNING} data-testid="engine-dot" data-state="running" />;
  }
  const title = health.state === "failed" ? ENGINE_FAILED + "：" + health.reason : health.reason;
  return (
    <span
      class={"engine-dot is-" + health.state}
      title={title}
      data-testid="engine-dot"
      data-state={health.state}
    />
  );
}
