// The review panel: a rail of three tabs, the current tab's head and body. Its model lives as
// long as the panel is open.
import { FileDiff, Files, SquareTerminal, X } from "lucide-preact";
import { useEffect, useMemo, useRef } from "preact/hooks";

import { followPreviewRequests } from "../../workbench/markdown/open-link";
import { closeSidePanel } from "../../workbench/frame/panels";
import { openReviewPanel } from "../../workbench/review/open";
import type { ReviewTab as Tab } from "../../workbench/review/panel";
import { useApp } from "../app-context";
import { FilesTab } from "./FilesTab";
import { ReviewTab } from "./ReviewTab";
import { TerminalTab } from "./TerminalTab";

const TABS: { id: Tab; label: string; Icon: typeof FileDiff }[] = [
  { id: "review", label: "审查", Icon: FileDiff },
  { id: "files", label: "文件", Icon: Files },
  { id: "terminal", label: "终端", Icon: SquareTerminal },
];

export function ReviewPanel() {
  const { wb, review } = useApp();
  const model = useMemo(() => openReviewPanel(wb, review), [wb, review]);
  useEffect(() => () => model.dispose(), [model]);
  // A reply's link to a workspace file opens it here.
  useEffect(() => followPreviewRequests(wb, model), [wb, model]);
  const tab = model.tab.value;
  const comments = model.comments.open.value.length;
  const current = TABS.find((t) => t.id === tab) ?? TABS[0];
  const panel = useRef<HTMLElement>(null);
  // Ctrl+F while focus is in the panel goes to the current tab's filter, not the page's find.
  const onKeyDown = (e: KeyboardEvent) => {
    if (!(e.ctrlKey || e.metaKey) || e.key.toLowerCase() !== "f") return;
    const search = panel.current?.querySelector<HTMLInputElement>("[data-panel-search]");
    if (!search) return;
    e.preventDefault();
    search.focus();
    search.select();
  };
  return (
    <aside
      class="side-panel is-review review-panel"
      data-testid="review-panel"
      ref={panel}
      tabIndex={-1}
      onKeyDown={onKeyDown}
    >
      <nav class="review-rail" aria-label="审查面板">
        {TABS.map(({ id, label, Icon }) => (
          <button
            key={id}
            type="button"
            class={"review-rail-tab" + (id === tab ? " is-active" : "")}
            aria-pressed={id === tab}
            data-testid={"review-tab-" + id}
            onClick={() => model.showTab(id)}
          >
            <Icon size={16} />
            <span>{label}</span>
            {id === "review" && comments > 0 && (
              <span class="review-rail-count" title={`${comments} 条评论`} data-testid="review-comment-total">
                {comments}
              </span>
            )}
          </button>
        ))}
      </nav>
      <div class="review-main">
        {/* The rail already shows the current tab's label: the heading is for screen readers. */}
        <div class="side-panel-head is-bare">
          <h2 class="sr-only">{current.label}</h2>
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
        {tab === "review" && <ReviewTab model={model} />}
        {tab === "files" && <FilesTab model={model} />}
        {tab === "terminal" && <TerminalTab model={model} workspace={wb.derived.activeWorkspace.value} />}
      </div>
    </aside>
  );
}
