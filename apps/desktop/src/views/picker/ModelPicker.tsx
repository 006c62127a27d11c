import { useEffect, useMemo, useRef } from "preact/hooks";

import { closePickerSession, createPickerSession, startPickerSession } from "../../workbench/picker/session";
import { closeModelPicker, escapePicker } from "../../workbench/picker/steps";
import { useApp } from "../app-context";
import { useDialogFocus } from "../dialogs/use-dialog-focus";
import { ConnectView } from "./ConnectView";
import { ListView } from "./ListView";
import { ManageView } from "./ManageView";
import { ProvidersView } from "./ProvidersView";

/** The model picker dialog: one session per opening, four views. */
export function ModelPicker() {
  const { wb } = useApp();
  const p = useMemo(() => createPickerSession(wb, wb.state.views.modelPickerStart.peek()), [wb]);
  const dialog = useRef<HTMLDivElement>(null);
  useDialogFocus(dialog);
  useEffect(() => {
    startPickerSession(p);
    const onKey = (e: KeyboardEvent) => {
      if (e.key !== "Escape") return;
      e.preventDefault();
      escapePicker(p);
    };
    window.addEventListener("keydown", onKey);
    return () => {
      window.removeEventListener("keydown", onKey);
      closePickerSession(p);
    };
  }, [p]);
  const view = p.view.value;
  return (
    <div
      class="backdrop picker-backdrop"
      onClick={(e) => e.target === e.currentTarget && closeModelPicker(wb)}
    >
      <div
        ref={dialog}
        class="picker"
        role="dialog"
        aria-modal="true"
        aria-label="选择模型"
        tabIndex={-1}
        data-testid="model-picker"
        data-view={view}
      >
        {view === "list" && <ListView p={p} />}
        {view === "providers" && <ProvidersView p={p} />}
        {view === "connect" && <ConnectView p={p} />}
        {view === "manage" && <ManageView p={p} />}
      </div>
    </div>
  );
}
