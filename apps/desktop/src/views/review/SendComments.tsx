// "发送给 Corvane（N 条评论）": the workspace's open comments to the conversation as one prompt.
import { Send } from "lucide-preact";

import type { CommentsModel } from "../../workbench/review/comment-model";

export function SendComments({ model }: { model: CommentsModel }) {
  const count = model.open.value.length;
  const error = model.pick.value ? "" : model.error.value;
  if (count === 0 && !error) return null;
  return (
    <div class="send-comments">
      {count > 0 && (
        <button
          type="button"
          class="primary-button small"
          data-testid="send-comments"
          disabled={model.sending.value}
          onClick={() => void model.send()}
        >
          <Send size={12} />
          {`发送给 Corvane（${count} 条评论）`}
        </button>
      )}
      {error && (
        <p class="commit-error" role="alert">
          {error}
        </p>
      )}
    </div>
  );
}
