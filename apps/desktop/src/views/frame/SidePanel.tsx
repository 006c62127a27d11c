import { X } from "lucide-preact";
import { useEffect, useRef } from "preact/hooks";

import { closeSidePanel } from "../../workbench/frame/panels";
import { useApp } from "../app-context";

const TITLES = { review: "审查", extensions: "拓展", context: "上下文" } as const;

export function SidePanel() {
  const { wb, slots } = useApp();
  const panel = wb.state.views.sidePanel.value;
  const body = useRef<HTMLDivElement>(null);
  useEffect(() => {
    if (body.current) body.current.scrollTop = 0;
  }, [panel]);
  if (!panel) return null;
  const Fill = { review: slots.ReviewPanel, extensions: slots.ExtensionsPanel, context: slots.ContextPanel }[
    panel
  ];
  if (panel === "review" && Fill) return <Fill />;
  return (
    <aside class={"side-panel" + (panel === "review" ? " is-review" : "")} data-testid="side-panel">
      <div class="side-panel-head">
        <h2>{TITLES[panel]}</h2>
        <button
          type="button"
          class="icon-button"
          title="关闭"
          aria-label="关闭"
          onClick={() => closeSidePanel(wb)}
        >
          <X size={15} />
        </button>
      </div>
      <div class="side-panel-body" ref={body}>
        {Fill && <Fill />}
      </div>
    </aside>
  );
}
