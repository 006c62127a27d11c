import { useEffect, useRef } from "preact/hooks";

import { closePalette } from "../../workbench/actions";
import { chooseModel } from "../../workbench/models";
import { paletteGroups, type PaletteRow } from "../../workbench/palette";
import { useApp } from "../app-context";
import { HistoryRow } from "../history/HistoryRow";

export function SearchPalette() {
  const app = useApp();
  const { wb } = app;
  const { s, d } = wb;
  const input = useRef<HTMLInputElement>(null);
  useEffect(() => input.current?.focus(), []);
  useEffect(() => app.history.prepareSearch(), [app.history]);
  const sessionMap = s.conversation.engineSessions.value;
  const openSessions = new Set(
    s.conversation.conversations.value
      .map((c) => c.session ?? sessionMap[c.id])
      .filter((x): x is string => !!x),
  );
  const groups = paletteGroups(
    s.views.paletteQuery.value,
    s.conversation.conversations.value,
    d.models.value,
    Math.floor(wb.deps.clock.now() / 1000),
    { entries: s.history.entries.value, texts: s.history.texts.value, openSessions },
  );
  const choose = (row: PaletteRow) => {
    closePalette(wb);
    if (row.kind === "conversation") app.conversations.open(row.id);
    else if (row.kind === "model") chooseModel(wb, row.id);
    else if (row.kind === "action") row.action.perform(app.actions);
  };
  return (
    <div class="backdrop palette-backdrop" onClick={(e) => e.target === e.currentTarget && closePalette(wb)}>
      <div class="palette" role="dialog" aria-label="搜索" data-testid="search-palette">
        <input
          ref={input}
          class="palette-input"
          placeholder="搜索会话、模型…"
          value={s.views.paletteQuery.value}
          onInput={(e) => (s.views.paletteQuery.value = e.currentTarget.value)}
          onKeyDown={(e) => e.key === "Escape" && closePalette(wb)}
        />
        <div class="palette-groups">
          {s.history.error.value ? <div class="history-error">{s.history.error.value}</div> : null}
          {s.history.loading.value && s.history.entries.value.length === 0 ? (
            <div class="history-empty">正在读取最近会话…</div>
          ) : null}
          {groups.map((g) => (
            <section key={g.heading}>
              <h3>{g.heading}</h3>
              {g.rows.map((row) =>
                row.kind === "session" ? (
                  <HistoryRow key={"session" + row.id} row={row} onOpened={() => closePalette(wb)} />
                ) : (
                  <button
                    key={row.kind + row.id}
                    type="button"
                    class="palette-row"
                    onClick={() => choose(row)}
                  >
                    <span class="menu-label">{row.label}</span>
                    <span class="menu-hint">{row.hint}</span>
                  </button>
                ),
              )}
            </section>
          ))}
        </div>
      </div>
    </div>
  );
}
