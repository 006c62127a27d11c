import { useApp } from "../app-context";
import { confirmRemoveWorktree, removalWarning } from "../../workbench/worktrees/steps";
import { Modal } from "./Modal";
import { FormError } from "./FormError";

// Asked before a worktree that holds work found nowhere else is removed with its branch.
export function WorktreeRemoveDialog() {
  const { wb } = useApp();
  const ask = wb.state.views.worktreeRemove.value;
  if (!ask) return null;
  const close = () => (wb.state.views.worktreeRemove.value = null);
  return (
    <Modal title={"删除工作树 " + ask.branch + "？"} onClose={close} testId="worktree-remove-dialog">
      <p class="form-note is-warning">{removalWarning(ask.uncommitted, ask.unmerged)}</p>
      <FormError text={ask.error} />
      <div class="dialog-actions">
        <button type="button" class="ghost-button" disabled={ask.busy} onClick={close}>
          取消
        </button>
        <button
          type="button"
          class="ghost-button danger"
          disabled={ask.busy}
          data-testid="worktree-remove-confirm"
          onClick={() => void confirmRemoveWorktree(wb)}
        >
          删除工作树
        </button>
      </div>
    </Modal>
  );
}
