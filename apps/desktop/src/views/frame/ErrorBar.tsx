import { errorBarDetail, shownKind } from "../../workbench/text/error-text";
import { dismissError, shownError } from "../../workbench/turn-state";
import { useApp } from "../app-context";
import { FailureDetail } from "./FailureDetail";

export function ErrorBar() {
  const { wb } = useApp();
  const { text, detail: described } = shownError(wb.state);
  if (!text) return null;
  return (
    <div class="error-bar" role="alert">
      <span>
        {text}
        <FailureDetail detail={errorBarDetail(text, described)} />
      </span>
      {shownKind(text, described) === "gateway-unreachable" ? (
        <button
          type="button"
          class="error-bar-action"
          data-testid="error-bar-settings"
          onClick={() => (wb.state.views.gatewaySettings.value = true)}
        >
          打开设置
        </button>
      ) : null}
      <button type="button" aria-label="关闭" title="关闭" onClick={() => dismissError(wb.state)}>
        ×
      </button>
    </div>
  );
}
