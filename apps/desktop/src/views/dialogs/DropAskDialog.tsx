// Files dropped from outside the workspace: attach them to the message, or leave them.
import { Modal } from "./Modal";

export function DropAskDialog(props: { names: string[]; onAttach(): void; onCancel(): void }) {
  return (
    <Modal title="添加工作区外的文件？" onClose={props.onCancel} testId="drop-ask">
      <p class="form-note">
        这些文件不在工作区内。作为附件添加后，它们的内容会随消息发给模型（每个不超过 256 KB）。
      </p>
      <ul class="drop-ask-files">
        {props.names.map((name, i) => (
          <li key={i}>{name}</li>
        ))}
      </ul>
      <div class="dialog-actions">
        <button type="button" class="ghost-button" onClick={props.onCancel}>
          取消
        </button>
        <button type="button" class="primary-button small" onClick={props.onAttach} data-testid="drop-attach">
          作为附件添加
        </button>
      </div>
    </Modal>
  );
}
