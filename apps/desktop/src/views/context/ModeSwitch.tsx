import { AGENT_MODES, agentModeInfo, setAgentMode } from "../../workbench/agent/agent-modes";
import type { Workbench } from "../../workbench/context";

export function ModeSwitch({ wb }: { wb: Workbench }) {
  const current = wb.state.engine.agentMode.value;
  return (
    <section class="inspector-section">
      <div class="inspector-heading" id="inspector-mode-label">
        模式
      </div>
      <div class="mode-switch" role="group" aria-labelledby="inspector-mode-label">
        {AGENT_MODES.map((m) => (
          <button
            key={m.mode}
            type="button"
            class={"mode-button" + (m.mode === current ? " is-active" : "")}
            aria-pressed={m.mode === current}
            data-testid={"mode-" + m.mode}
            onClick={() => setAgentMode(wb, m.mode)}
          >
            <strong>{m.label}</strong>
            <span>{m.short}</span>
          </button>
        ))}
      </div>
      <p class="mode-note">{agentModeInfo(current).note}</p>
    </section>
  );
}
