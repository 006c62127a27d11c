import { GitBranch } from "lucide-preact";

import type { Workbench } from "../../workbench/context";
import { worktreeUnavailable } from "../../workbench/worktrees/list";
import { CREATING_WORKTREE, IN_NEW_WORKTREE } from "../../workbench/worktrees/steps";

// Before a conversation's first message: start it in a worktree of its own.
export function WorktreeOption({ wb }: { wb: Workbench }) {
  const { state } = wb;
  const open = state.conversation.conversations.value.find((c) => c.id === state.conversation.openId.value);
  if (!wb.deps.isDesktop || open?.worktree || state.conversation.thread.value.length > 0) return null;
  const unavailable = worktreeUnavailable(wb);
  const on = state.conversation.composerWorktree.value && !unavailable;
  const creating = state.views.worktreeBusy.value;
  return (
    <button
      type="button"
      class={"chip worktree-option" + (on ? " is-on" : "")}
      aria-pressed={on}
      disabled={unavailable !== ""}
      title={
        unavailable || (creating ? CREATING_WORKTREE : "发送第一条消息时新建工作树，对话只在其中改动文件")
      }
      data-testid="worktree-option"
      onClick={() => (state.conversation.composerWorktree.value = !on)}
    >
      <GitBranch size={12} />
      <span>{creating ? CREATING_WORKTREE : IN_NEW_WORKTREE}</span>
    </button>
  );
}
