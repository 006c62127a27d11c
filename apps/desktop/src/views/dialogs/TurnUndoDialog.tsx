// Asks before a turn's file changes are undone: which files go back, which the user has edited
// since (their version goes to the trash first), and which later turns go with it.
import { fileBadge } from "../../workbench/review/files";
import type { TurnUndoAsk } from "../../workbench/types";
import { Modal } from "./Modal";

export function TurnUndoDialog({
  ask,
  onCancel,
  onConfirm,
}: {
  ask: TurnUndoAsk;
  onCancel(): void;
  onConfirm(): void;
}) {
  const later = ask.keys.length - 1;
  const turns = ask.turns;
  const edited = turns?.some((t) => t.changes.files.some((f) => f.changed_since)) ?? false;
  const skipped = turns?.[0]?.changes.skipped ?? [];
  return (
    <Modal title="撤销本轮更改" onClose={onCancel} testId="turn-undo-dialog">
      {later > 0 ? (
        <p class="form-note is-warning">
          {`之后的 ${later} 轮也会一起撤销：撤销一轮时，它之后的每一轮都会被撤销。`}
        </p>
      ) : null}
      {turns === null ? (
        <p class="form-note">正在读取本轮更改…</p>
      ) : (
        <div class="turn-undo-list">
          {turns.map((turn) => (
            <section key={turn.key}>
              {later > 0 ? <h3 class="turn-undo-prompt">{turn.prompt}</h3> : null}
              <ul>
                {turn.changes.files.map((file) => {
                  const badge = fileBadge(file.status.toUpperCase());
                  return (
                    <li key={file.path} data-testid="turn-undo-file">
                      <span class={"badge is-" + badge.style}>{badge.letter}</span>
                      <span class="turn-undo-path mono">{file.path}</span>
                      <span class="review-counts">
                        <span class="count-add">+{file.added}</span>{" "}
                        <span class="count-del">-{file.removed}</span>
                      </span>
                      {file.changed_since ? <span class="turn-undo-since">你之后修改过此文件</span> : null}
                    </li>
                  );
                })}
              </ul>
            </section>
          ))}
        </div>
      )}
      {edited ? <p class="form-note">你之后修改过的文件，会先把你的版本移到回收站，再还原。</p> : null}
      <p class="form-note">
        被忽略的文件不在撤销范围内
        {skipped.length > 0 ? `；超过 2 MB 的文件也不在：${skipped.join("、")}` : ""}。
      </p>
      {ask.error ? (
        <p class="form-note is-error" role="alert">
          {ask.error}
        </p>
      ) : null}
      <div class="dialog-actions">
        <button type="button" class="ghost-button" disabled={ask.busy} onClick={onCancel}>
          取消
        </button>
        <button
          type="button"
          class="primary-button small"
          disabled={ask.busy || turns === null}
          data-testid="turn-undo-confirm"
          onClick={onConfirm}
        >
          {ask.busy ? "正在撤销…" : "撤销"}
        </button>
      </div>
    </Modal>
  );
}
