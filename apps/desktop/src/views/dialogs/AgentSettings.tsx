import type { Workbench } from "../../workbench/context";
import {
  ENGINE_CONFIG_HEADING,
  engineConfigText,
  reviewEngineTrust,
} from "../../workbench/agent/engine-trust";
import { setNotifyTurnDone, TURN_DONE_SETTING_LABEL } from "../../workbench/frame/notify";
import {
  chooseSandboxMode,
  SANDBOX_GUARANTEE,
  SANDBOX_HEADING,
  SANDBOX_MODE_LABELS,
  SANDBOX_MODE_NOTES,
  SANDBOX_MODES,
  sandboxUnavailableText,
} from "../../workbench/agent/sandbox";

// The settings dialog's sections on the agent's commands: the current workspace's sandbox, and
// the desktop notice for a finished turn.
export function SandboxSettings({ wb }: { wb: Workbench }) {
  const status = wb.state.workspace.sandbox.value;
  if (!status) return null;
  const unavailable = sandboxUnavailableText(status);
  return (
    <fieldset class="sandbox-settings" data-testid="sandbox-settings">
      <legend>{SANDBOX_HEADING}</legend>
      <div class="segmented" role="radiogroup" aria-label={SANDBOX_HEADING}>
        {SANDBOX_MODES.map((mode) => (
          <button
            key={mode}
            type="button"
            role="radio"
            aria-checked={mode === status.mode}
            class={mode === status.mode ? "is-active" : ""}
            data-mode={mode}
            onClick={() => void chooseSandboxMode(wb, mode)}
          >
            {SANDBOX_MODE_LABELS[mode]}
          </button>
        ))}
      </div>
      <p class="form-note">
        {SANDBOX_MODE_NOTES[status.mode]}。{SANDBOX_GUARANTEE}
      </p>
      {unavailable ? <p class="form-note is-warning">{unavailable}</p> : null}
    </fieldset>
  );
}

// Whether a finished turn raises a desktop notice while the window is in the background.
export function NotificationSettings({ wb }: { wb: Workbench }) {
  return (
    <label class="check-row">
      <input
        type="checkbox"
        checked={wb.state.views.notifyTurnDone.value}
        data-testid="notify-turn-done"
        onChange={(event) => setNotifyTurnDone(wb, event.currentTarget.checked)}
      />
      {TURN_DONE_SETTING_LABEL}
    </label>
  );
}

// The current workspace's own engine configuration: whether it is loaded, and the way to choose again.
export function EngineConfigSettings({ wb }: { wb: Workbench }) {
  const text = engineConfigText(wb.state.workspace.engineConfig.value);
  if (!text) return null;
  return (
    <fieldset class="sandbox-settings" data-testid="engine-config-settings">
      <legend>{ENGINE_CONFIG_HEADING}</legend>
      <p class="form-note">
        {text}{" "}
        <button type="button" class="link-button" onClick={() => reviewEngineTrust(wb)}>
          重新选择
        </button>
      </p>
    </fieldset>
  );
}
