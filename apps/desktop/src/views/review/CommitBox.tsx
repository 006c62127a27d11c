// The commit area of the review tab: the message, "提交" and "修改上次提交".
import { Sparkles } from "lucide-preact";
import { Fragment } from "preact";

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
        {commit.canWrite && (
          <button
            type="button"
            class="ghost-button small"
            data-testid="commit-write"
            disabled={busy || commit.writing.value}
            onClick={() => void commit.writeMessage()}
          >
            <Sparkles size={12} />
            {commit.writing.value ? "正在生成…" : "生成提交说明"}
          </button>
        )}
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
      <HooksLine commit={commit} />
      {commit.identityAsk.value && <IdentityForm commit={commit} />}
    </div>
  );
}

// The repository's hooks: named, and run in the user's commits only once allowed.
function HooksLine({ commit }: { commit: CommitModel }) {
  const status = commit.hooks.value;
  if (!status || status.hooks.length === 0) return null;
  const names = <HookNames hooks={status.hooks} />;
  if (status.allowed)
    return (
      <p class="commit-hooks faint" data-testid="commit-hooks">
        提交时会运行此仓库的钩子：{names}
      </p>
    );
  return (
    <div class="commit-hooks" data-testid="commit-hooks">
      <p class="faint">
        此仓库有钩子 {names}，你在这里提交时不会运行它们（<span class="commit-flag">--no-verify</span>）。
      </p>
      {commit.hooksAsk.value ? (
        <div class="commit-hooks-ask" data-testid="hooks-ask">
          <p>允许后，你在这里提交时会在沙箱外以你的身份运行 {names}；钩子有改动时会再次询问。</p>
          <div class="commit-actions">
            <button type="button" class="ghost-button small" onClick={() => (commit.hooksAsk.value = false)}>
              取消
            </button>
            <button
              type="button"
              class="primary-button small"
              data-testid="hooks-allow"
              onClick={() => void commit.allowHooks()}
            >
              允许运行
            </button>
          </div>
        </div>
      ) : (
        <button
          type="button"
          class="link-button small"
          data-testid="hooks-ask-open"
          onClick={() => (commit.hooksAsk.value = true)}
        >
          允许运行这些钩子…
        </button>
      )}
    </div>
  );
}

/** Hook names and git options are single words: a line never breaks at their hyphens. */
function HookNames({ hooks }: { hooks: readonly string[] }) {
  return (
    <>
      {hooks.map((name, i) => (
        <Fragment key={name}>
          {i > 0 ? "、" : ""}
          <span class="commit-flag">{name}</span>
        </Fragment>
      ))}
    </>
  );
}
