import { Check } from "lucide-preact";

import { chooseEffort, EFFORTS, effortLabel } from "../../workbench/composer/composer";
import type { PickerSession } from "../../workbench/picker/session";
import { shortcutLabel } from "../../workbench/actions/keys";
import { toggleStar } from "../../workbench/picker/steps";

/** Ctrl F on Linux and Windows, ⌘F on macOS. */
export function starKeyHint(): string {
  return shortcutLabel("Mod+F");
}

export function PickerEffortMenu({ p }: { p: PickerSession }) {
  const menu = p.effortMenu.value;
  if (!menu) return null;
  const effort = p.wb.state.engine.effort.value;
  const starred = p.favourites.value.includes(menu.model);
  const placed = menu.top !== undefined ? { top: menu.top + "px", right: menu.right + "px" } : undefined;
  return (
    <>
      <div class="menu-scrim picker-scrim" onClick={() => (p.effortMenu.value = null)} />
      <div class="menu picker-effort-menu" style={placed} data-testid="picker-effort-menu">
        <div class="menu-heading">思考强度</div>
        {EFFORTS.map((e) => (
          <button
            key={e}
            type="button"
            class="menu-row"
            onClick={() => {
              chooseEffort(p.wb, e);
              p.effortMenu.value = null;
            }}
          >
            <span class="menu-label">{effortLabel(e)}</span>
            {e === effort ? <Check size={14} /> : null}
          </button>
        ))}
        <div class="menu-separator" />
        <button
          type="button"
          class="menu-row"
          onClick={() => {
            toggleStar(p, menu.model);
            p.effortMenu.value = null;
          }}
        >
          <span class="menu-label">{starred ? "取消收藏" : "收藏"}</span>
          <span class="menu-hint">{starKeyHint()}</span>
        </button>
      </div>
    </>
  );
}
