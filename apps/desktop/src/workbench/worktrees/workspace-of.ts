// Which folder a conversation works in: its own worktree when it has one, else the project's.
import type { WorkbenchState } from "../state";

export function workspaceOf(s: WorkbenchState, conversationId: string | null): string {
  if (conversationId !== null) {
    const worktree = s.conversation.conversations.value.find((c) => c.id === conversationId)?.worktree;
    if (worktree) return worktree.path;
  }
  return s.workspace.workspace.value;
}
