import { useEffect } from "preact/hooks";

import { windowShortcut } from "../../workbench/actions/actions";
import { useApp } from "../app-context";

function isField(target: EventTarget | null): boolean {
  if (!(target instanceof HTMLElement)) return false;
  return target.tagName === "INPUT" || target.tagName === "TEXTAREA" || target.isContentEditable;
}

/** The window's keyboard shortcuts, read from the action table. */
export function useShortcuts(): void {
  const app = useApp();
  useEffect(() => {
    const onKey = (event: KeyboardEvent) => {
      const action = windowShortcut(event, isField(event.target), app.wb.state.views);
      if (!action) return;
      event.preventDefault();
      action.perform(app.actions);
    };
    window.addEventListener("keydown", onKey);
    return () => window.removeEventListener("keydown", onKey);
  }, [app]);
}
