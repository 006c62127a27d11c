import { Check, ChevronDown, Shield, ShieldOff } from "lucide-preact";

import type { Workbench } from "../../workbench/context";
import {
  chooseSandboxMode,
  SANDBOX_GUARANTEE,
  SANDBOX_HEADING,
  SANDBOX_MODE_LABELS,
  SANDBOX_MODE_NOTES,
  SANDBOX_MODES,
  sandboxUnavailableText,
} from "../../workbench/agent/sandbox";

// The sandbox of the agent's commands in this workspace: its mode at a glance, a menu to change it.
export function SandboxChip({ wb }: { wb: Workbench }) {
  const open = wb.state.views.sandboxMenu;
  const status = wb.state.workspace.sandbox.value;
  if (!status) return null;
  const unavailable = sandboxUnavailableText(status);
  return (
    <div class="chip-wrap">
      <button
        type="button"
        class={"chip" + (unavailable ? " is-warning" : "")}
        title={unavailable ?? SANDBOX_HEADING + "：" + SANDBOX_MODE_LABELS[status.mode]}
        data-testid="sandbox-chip"
        onClick={() => (open.value = !open.value)}
      >
        {unavailable ? <ShieldOff size={12} /> : <Shield size={12} />}
        <span class="sandbox-chip-label">{unavailable ? "无沙箱" : SANDBOX_MODE_LABELS[status.mode]}</span>
        <ChevronDown size={12} />
      </button>
      {open.value ? (
        <>
          <div class="menu-backdrop" onClick={() => (open.value = false)} />
          <div class="sandbox-menu popup-menu" data-testid="sandbox-menu">
            <div class="menu-heading">{SANDBOX_HEADING}</div>
            {SANDBOX_MODES.map((mode) => (
              <button
                key={mode}
                type="button"
                class="menu-row"
                data-mode={mode}
                onClick={() => void chooseSandboxMode(wb, mode)}
              >
                <span class="menu-text">
                  {SANDBOX_MODE_LABELS[mode]}
                  <span class="menu-note">{SANDBOX_MODE_NOTES[mode]}</span>
                </span>
                {mode === status.mode ? <Check size={14} /> : null}
              </button>
            ))}
            <div class="menu-separator" />
            <p class={"menu-foot" + (unavailable ? " is-warning" : "")}>{unavailable ?? SANDBOX_GUARANTEE}</p>
          </div>
        </>
      ) : null}
    </div>
  );
}
