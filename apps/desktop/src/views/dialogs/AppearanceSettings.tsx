// The settings dialog's choice of look: follow the desktop, light, or dark.
import type { Workbench } from "../../workbench/context";
import { APPEARANCE_HEADING, APPEARANCES, setAppearance } from "../../workbench/settings/appearance";

export function AppearanceSettings({ wb }: { wb: Workbench }) {
  const current = wb.state.views.appearance.value;
  return (
    <fieldset class="appearance-settings" data-testid="appearance-settings">
      <legend>{APPEARANCE_HEADING}</legend>
      <div class="segmented" role="radiogroup" aria-label={APPEARANCE_HEADING}>
        {APPEARANCES.map(({ appearance, label }) => (
          <button
            key={appearance}
            type="button"
            role="radio"
            aria-checked={appearance === current}
            class={appearance === current ? "is-active" : ""}
            data-appearance={appearance}
            onClick={() => setAppearance(wb, appearance)}
          >
            {label}
          </button>
        ))}
      </div>
    </fieldset>
  );
}
