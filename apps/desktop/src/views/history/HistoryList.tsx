// "最近会话": the engine's sessions of the workspace, newest first, for the home view.
import { useEffect } from "preact/hooks";

import { historyRows } from "../../workbench/actions/palette";
import { useApp } from "../app-context";
import { HistoryRow } from "./HistoryRow";

export function HistoryList({ limit = 20 }: { limit?: number }) {
  const { wb, history } = useApp();
  const { state } = wb;
  useEffect(() => history.load(), [history, state.workspace.workspace.value, state.engine.connection.value]);
  const rows = historyRows(
    "",
    { entries: state.history.entries.value, texts: {}, openSessions: new Set(), sessionOf: {} },
    Math.floor(wb.deps.clock.now() / 1000),
    limit,
  );
  return (
    <div class="history-list" data-testid="history-list">
      {rows.map((row) => (
        <HistoryRow key={row.id} row={row} />
      ))}
      {rows.length === 0 && !state.history.loading.value ? (
        <div class="history-empty">还没有会话。</div>
      ) : null}
      {state.history.error.value ? <div class="history-error">{state.history.error.value}</div> : null}
    </div>
  );
}
