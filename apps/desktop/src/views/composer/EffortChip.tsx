import { Check, ChevronDown } from "lucide-preact";

import type { Workbench } from "../../workbench/context";
import { chooseEffort, EFFORTS, effortLabel } from "../../workbench/composer/composer";

export function EffortChip({ wb }: { wb: Workbench }) {
  const open = wb.state.views.effortMenu;
  const effort = wb.state.engine.effort.value;
  return (
    <div class="chip-wrap">
      <button type="button" class="chip" title="思考强度" onClick={() => (open.value = !open.value)}>
        {effortLabel(effort)}
        <ChevronDown size={12} />
      </button>
      {open.value ? (
        <>
          <div class="menu-backdrop" onClick={() => (open.value = false)} />
          <div class="effort-menu popup-menu" data-testid="effort-menu">
            <div class="menu-heading">思考强度</div>
            {EFFORTS.map((e) => (
              <button key={e} type="button" class="menu-row" onClick={() => chooseEffort(wb, e)}>
                <span class="menu-text">{effortLabel(e)}</span>
                {e === effort ? <Check size={14} /> : null}
              </button>
            ))}
          </div>
        </>
      ) : null}
    </div>
  );
}
