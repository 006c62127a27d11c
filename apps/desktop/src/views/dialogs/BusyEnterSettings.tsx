import type { Workbench } from "../../workbench/context";
import type { BusyEnter } from "../../workbench/state";
import { BUSY_ENTER_HEADING, BUSY_ENTER_LABELS, setBusyEnter } from "../../workbench/turns/queue-steps";

const CHOICES: BusyEnter[] = ["queue", "steer"];

// What Enter does with a message written while a turn runs.
export function BusyEnterSettings({ wb }: { wb: Workbench }) {
  const current = wb.state.conversation.busyEnter.value;
  return (
    <fieldset class="busy-enter-settings" data-testid="busy-enter-settings">
      <legend>{BUSY_ENTER_HEADING}</legend>
      <div class="segmented" role="radiogroup" aria-label={BUSY_ENTER_HEADING}>
        {CHOICES.map((choice) => (
          <button
            key={choice}
            type="button"
            role="radio"
            aria-checked={choice === current}
            class={choice === current ? "is-active" : ""}
            data-choice={choice}
            onClick={() => setBusyEnter(wb, choice)}
          >
            {BUSY_ENTER_LABELS[choice]}
          </button>
        ))}
      </div>
    </fieldset>
  );
}
