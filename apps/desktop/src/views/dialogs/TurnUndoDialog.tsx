// Asks before a turn's file changes are undone: which files go back, which the user has edited
// since (their version goes to the trash first), which later turns go with it, and what undo
// cannot put back; files another conversation's turn changed too stay unless ticked.
import { fileBadge } from "../../workbench/review/files";
import { undoNotes } from "../../workbench/turns/undo-notes";
import type { TurnUndoAsk } from "../../workbench/types";
import { Modal } from "./Modal";
import { FormError } from "./FormError";

export function TurnUndoDialog({
  ask,
  onCancel,
  onConfirm,
  onToggleShared,
}: {
  ask: TurnUndoAsk;
  onCancel(): void;
  onConfirm(): void;
  /** Ticks or unticks a file another conversation's turn changed too. */
  onToggleShared(path: string): void;
}) {
  const shared = new Map((ask.shared ?? []).map((f) => [f.path, f.conversation]));
  const included = new Set(ask.include ?? []);
  const later = ask.keys.length - 1;
  const turns = ask.turns;
  const notes = turns ? undoNotes(turns.map((t) => t.changes)) : [];
  const edit = ask.edit !== undefined;
  return (
    <Modal title={edit ? "编辑并重新发送" : "撤销本轮更改"} onClose={onCancel} testId="turn-undo-dialog">
      {edit ? (
        <p class="form-note is-warning">
          这条消息和它之后的对话会被回退，下面这些文件会还原；之后可以用“恢复”找回。
        </p>
      ) : later > 0 ? (
        <p class="form-note is-warning">
          {`之后的 ${later} 轮也会一起撤销：撤销一轮时，它之后的每一轮都会被撤销。`}
        </p>
      ) : null}
      {ask.waitFor ? <p class="form-note is-warning">{ask.waitFor}</p> : null}
      {shared.size > 0 ? (
        <p class="form-note is-warning" data-testid="turn-undo-shared-note">
          {`另一个对话同时在这个文件夹里工作，也改过下面标出的 ${shared.size} 个文件：不勾选“也撤销”，它们保持现在的样子。`}
        </p>
      ) : null}
      {turns === null ? (
        <p class="form-note">正在读取本轮更改…</p>
      ) : (
        <div class="turn-undo-list">
          {turns.map((turn) => (
            <section key={turn.key}>
              {later > 0 || edit ? <h3 class="turn-undo-prompt">{turn.prompt}</h3> : null}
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
                      {shared.has(file.path) ? (
                        <label class="turn-undo-include">
                          <input
                            type="checkbox"
                            checked={included.has(file.path)}
                            disabled={ask.busy}
                            data-testid="turn-undo-include"
                            onChange={() => onToggleShared(file.path)}
                          />
                          也撤销
                        </label>
                      ) : null}
                      {file.changed_since ? <span class="turn-undo-since">你之后修改过此文件</span> : null}
                      {shared.has(file.path) ? (
                        <span class="turn-undo-since" data-testid="turn-undo-shared">
                          {`对话“${shared.get(file.path) || "新的对话"}”也改过此文件`}
                        </span>
                      ) : null}
                    </li>
                  );
                })}
              </ul>
            </section>
          ))}
        </div>
      )}
      {notes.map((note) => (
        <p
          key={note.text}
          class={note.warning ? "form-note is-warning" : "form-note"}
          data-testid="turn-undo-note"
        >
          {note.text}
        </p>
      ))}
      <FormError text={ask.error} />
      <div class="dialog-actions">
        <button type="button" class="ghost-button" disabled={ask.busy} onClick={onCancel}>
          取消
        </button>
        <button
          type="button"
          class="primary-button small"
          disabled={ask.busy || turns === null || ask.waitFor !== undefined}
          data-testid="turn-undo-confirm"
          onClick={onConfirm}
        >
          {edit ? (ask.busy ? "正在回退…" : "回退并发送") : ask.busy ? "正在撤销…" : "撤销"}
        </button>
      </div>
    </Modal>
  );
}
