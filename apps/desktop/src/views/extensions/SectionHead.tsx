// A section's heading with its count and the button that opens or closes its form.
import { Plus, X } from "lucide-preact";

import type { ExtensionTab, ExtensionsPanel } from "../../workbench/extensions/panel";

interface Props {
  panel: ExtensionsPanel;
  form: ExtensionTab;
  heading: string;
  count: number;
  addTitle: string;
}

export function SectionHead({ panel, form, heading, count, addTitle }: Props) {
  const open = panel.form.value === form;
  return (
    <div class="extension-section-head">
      <h3>
        {heading} <span class="faint">{count}</span>
      </h3>
      <button
        type="button"
        class={"icon-button" + (open ? " is-active" : "")}
        title={addTitle}
        aria-label={addTitle}
        aria-expanded={open}
        onClick={() => panel.toggleForm(form)}
      >
        {open ? <X size={15} /> : <Plus size={15} />}
      </button>
    </div>
  );
}
