import { GitMerge } from "lucide-preact";

import type { Workbench } from "../../workbench/context";
import { abortWorktreeMerge } from "../../workbench/worktrees/steps";

// A merge back that stopped at conflicts: which files, where, and the way back.
export function MergeConflicts({ wb }: { wb: Workbench }) {
  const conflicts = wb.state.views.worktreeConflicts.value;
  if (!conflicts || conflicts.conversationId !== wb.state.conversation.openId.value) return null;
  return (
    <section class="merge-conflicts" role="alert" aria-label="合并冲突" data-testid="merge-conflicts">
      <div class="merge-conflicts-head">
        <GitMerge size={14} />
        <strong>
          合并回 {conflicts.base} 时有 {conflicts.files.length} 个文件冲突
        </strong>
      </div>
      <ul class="merge-conflicts-files">
        {conflicts.files.map((file) => (
          <li key={file} class="mono">
            {file}
          </li>
        ))}
      </ul>
      <div class="merge-conflicts-foot">
        <span class="dim">
          可以在 {conflicts.base} 所在的工作区解决冲突后提交；中止后两边都和合并前一样。
        </span>
        <button
          type="button"
          class="ghost-button"
          disabled={conflicts.busy}
          data-testid="merge-abort"
          onClick={() => void abortWorktreeMerge(wb)}
        >
          中止合并
        </button>
      </div>
    </section>
  );
}
