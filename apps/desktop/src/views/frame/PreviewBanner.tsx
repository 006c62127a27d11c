// The offline preview says that it is one, with the way back to the sign-in screen.
import { leavePreview } from "../../workbench/preview/preview";
import { useApp } from "../app-context";

export function PreviewBanner() {
  const { wb } = useApp();
  if (!wb.state.account.previewMode.value) return null;
  return (
    <div class="preview-banner" role="status" data-testid="preview-banner">
      <span>离线预览：回复为示例</span>
      <button type="button" class="link-button" onClick={() => leavePreview(wb)}>
        登录
      </button>
    </div>
  );
}
