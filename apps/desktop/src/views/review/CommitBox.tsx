// The commit area of the review tab: the message, "提交" and "修改上次提交".
import type { CommitModel } from "../../workbench/review/commit";
import { IdentityForm } from "./IdentityForm";

export function CommitBox({ commit }: { commit: CommitModel }) {
  const busy = commit.busy.value;
  const chosen = commit.chosen.value.length;
  return (
    <div class="commit-box" data-testid="commit-box">
      <textarea
        class="commit-message"
        rows={2}
        placeholder="提交说明"
        aria-label="提交说明"
        data-testid="commit-message"
        value={commit.message.value}
        onInput={(e) => (commit.message.value = e.currentTarget.value)}
      />
      <div class="commit-actions">
        <span class="faint">{`已选 ${chosen} 个文件`}</span>
        <button
          type="button"
          class="ghost-button small"
          data-testid="commit-amend"
          disabled={busy}
          onClick={() => void commit.commit(true)}
        >
          修改上次提交
        </button>
        <button
          type="button"
          class="primary-button small"
          data-testid="commit-submit"
          disabled={busy}
          onClick={() => void commit.commit(false)}
        >
          提交
        </button>
      </div>
      {commit.error.value && (
        <p class="commit-error" role="alert">
          {commit.error.value}
        </p>
      )}
      {commit.notice.value && (
        <p class="commit-notice faint" role="status" data-testid="commit-notice">
          {commit.notice.value}
        </p>
      )}
      {commit.identityAsk.value && <IdentityForm commit={commit} />}
    </div>
  );
}
