// Asks before a tab whose turn runs is closed: closing stops the turn.
import { useApp } from "../app-context";
import { Modal } from "./Modal";

export function CloseRunningDialog() {
  const { wb, conversations } = useApp();
  const id = wb.state.views.closeAsk.value;
  const record = wb.state.conversation.conversations.value.find((c) => c.id === id);
  if (!record) return null;
  const cancel = () => conversations.cancelClose();
  return (
    <Modal title="关闭正在运行的对话" onClose={cancel} testId="close-running-dialog">
      <p class="form-note">{`“${record.title || "新的对话"}”还在运行。关闭标签页会停止这一轮，已生成的内容会保留在历史记录中。`}</p>
      <div class="dialog-actions">
        <button type="button" class="ghost-button" onClick={cancel}>
          取消
        </button>
        <button
          type="button"
          class="ghost-button danger"
          data-testid="close-running-confirm"
          onClick={() => conversations.confirmClose()}
        >
          停止并关闭
        </button>
      </div>
    </Modal>
  );
}
