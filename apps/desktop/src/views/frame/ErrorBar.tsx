import { errorBarDetail } from "../../workbench/error-text";
import { useApp } from "../app-context";
import { FailureDetail } from "./FailureDetail";

export function ErrorBar() {
  const { wb } = useApp();
  const text = wb.s.views.errorBar.value;
  if (!text) return null;
  return (
    <div class="error-bar" role="alert">
      <span>
        {text}
        <FailureDetail detail={errorBarDetail(text, wb.s.views.errorBarDetail.value)} />
      </span>
      <button type="button" aria-label="关闭" title="关闭" onClick={() => (wb.s.views.errorBar.value = null)}>
        ×
      </button>
    </div>
  );
}
