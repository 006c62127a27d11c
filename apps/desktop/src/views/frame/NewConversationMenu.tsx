import { ChevronDown, GitBranch, MessageSquarePlus } from "lucide-preact";

import { worktreeUnavailable } from "../../workbench/worktrees/list";
import { IN_NEW_WORKTREE } from "../../workbench/worktrees/steps";
import { useApp } from "../app-context";

// Beside "新建对话": a new conversation in the project's folder, or in a new worktree of it.
export function NewConversationMenu() {
  const { wb, conversations, worktrees } = useApp();
  const open = wb.state.views.newMenu;
  const unavailable = worktreeUnavailable(wb);
  return (
    <div class="chip-wrap new-menu-wrap">
      <button
        type="button"
        class={"icon-button new-menu-button" + (open.value ? " is-active" : "")}
        title="新建对话的方式"
        aria-label="新建对话的方式"
        aria-haspopup="menu"
        aria-expanded={open.value}
        data-testid="new-menu-button"
        onClick={() => (open.value = !open.value)}
      >
        <ChevronDown size={13} />
      </button>
      {open.value ? (
        <>
          <div class="menu-backdrop" onClick={() => (open.value = false)} />
          <div class="popup-menu new-menu" data-testid="new-menu">
            <button
              type="button"
              class="menu-row"
              onClick={() => {
                open.value = false;
                conversations.create();
              }}
            >
              <MessageSquarePlus size={14} />
              <span class="menu-text">新对话</span>
            </button>
            <button
              type="button"
              class="menu-row"
              disabled={unavailable !== ""}
              title={unavailable || "新建一个工作树和分支，对话只在其中改动文件"}
              data-testid="new-in-worktree"
              onClick={() => worktrees.startNew()}
            >
              <GitBranch size={14} />
              <span class="menu-text">
                {IN_NEW_WORKTREE}
                {unavailable ? <span class="menu-note">{unavailable}</span> : null}
              </span>
            </button>
          </div>
        </>
      ) : null}
    </div>
  );
}
