import { ENGINE_RUNNING, failedHeading, GATEWAY_UNREACHABLE_DOT } from "../../workbench/agent/engine-health";
import { engineConfigText } from "../../workbench/agent/engine-trust";
import { sandboxUnavailableText } from "../../workbench/agent/sandbox";
import { useApp } from "../app-context";

// The engine's state at a glance; the tooltip says why it is not running, or that its model calls
// cannot reach the gateway.
export function EngineDot() {
  const { wb } = useApp();
  const health = wb.state.engine.health.value;
  const unsandboxed = sandboxUnavailableText(wb.state.workspace.sandbox.value);
  const config = engineConfigText(wb.state.workspace.engineConfig.value);
  if (health.state === "running") {
    if (!wb.state.engine.connection.value) return null;
    if (wb.state.engine.gatewayUnreachable.value) {
      return (
        <span
          class="engine-dot is-gateway-unreachable"
          title={GATEWAY_UNREACHABLE_DOT}
          data-testid="engine-dot"
          data-state="gateway-unreachable"
        />
      );
    }
    return (
      <span
        class={"engine-dot" + (unsandboxed ? " is-unsandboxed" : "")}
        title={[ENGINE_RUNNING, unsandboxed, config].filter(Boolean).join("\n")}
        data-testid="engine-dot"
        data-state="running"
      />
    );
  }
  const title = health.state === "failed" ? failedHeading(health) + "：" + health.reason : health.reason;
  return (
    <span
      class={"engine-dot is-" + health.state}
      title={title}
      data-testid="engine-dot"
      data-state={health.state}
    />
  );
}
