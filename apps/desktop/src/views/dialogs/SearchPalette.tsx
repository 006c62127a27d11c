import { useEffect, useRef, useState } from "preact/hooks";

import { closePalette } from "../../workbench/actions/actions";
import { chooseModel } from "../../workbench/picker/models";
import {
  paletteGroups,
  paletteNote,
  type PaletteGroup,
  type PaletteRow,
  type SessionRow,
} from "../../workbench/actions/palette";
import { listMove } from "../../workbench/frame/roving";
import { useApp } from "../app-context";
import { HistoryRow } from "../history/HistoryRow";
import { useDialogFocus } from "./use-dialog-focus";

const LIST_ID = "palette-list";
const optionId = (index: number) => "palette-option-" + index;

type ChoiceRow = Exclude<PaletteRow, SessionRow>;
const isChoice = (row: PaletteRow): row is ChoiceRow => row.kind !== "session";

export function SearchPalette() {
  const app = useApp();
  const { wb } = app;
  const { state, derived } = wb;
  const dialog = useRef<HTMLDivElement>(null);
  const input = useRef<HTMLInputElement>(null);
  const [active, setActive] = useState(0);
  useDialogFocus(dialog);
  useEffect(() => input.current?.focus(), []);
  useEffect(() => app.history.prepareSearch(), [app.history]);
  const query = state.views.paletteQuery.value;
  const sessionMap = state.conversation.engineSessions.value;
  const sessionOf: Record<string, string> = {};
  for (const c of state.conversation.conversations.value) {
    const session = c.session ?? sessionMap[c.id];
    if (session) sessionOf[c.id] = session;
  }
  const openSessions = new Set(Object.values(sessionOf));
  const groups = paletteGroups(
    query,
    state.conversation.conversations.value,
    derived.models.value,
    Math.floor(wb.deps.clock.now() / 1000),
    { entries: state.history.entries.value, texts: state.history.texts.value, openSessions, sessionOf },
  );
  // History rows carry their own buttons (rename, delete), so they sit beside the listbox of
  // choices rather than inside it; Tab reaches them.
  const choiceGroups = groups
    .map((g) => ({ heading: g.heading, rows: g.rows.filter(isChoice) }))
    .filter((g) => g.rows.length > 0);
  const sessionRows = groups.flatMap((g: PaletteGroup) =>
    g.rows.filter((r): r is SessionRow => !isChoice(r)),
  );
  const rows = choiceGroups.flatMap((g) => g.rows);
  const note = paletteNote(query, groups);
  const current = Math.min(active, rows.length - 1);
  const choose = (row: ChoiceRow) => {
    closePalette(wb);
    if (row.kind === "conversation") app.conversations.open(row.id);
    else if (row.kind === "model") chooseModel(wb, row.id);
    else row.action.perform(app.actions);
  };
  const onKeyDown = (e: KeyboardEvent) => {
    if (e.isComposing || e.keyCode === 229) return;
    if (e.key === "Escape") {
      e.preventDefault();
      closePalette(wb);
      return;
    }
    const next = listMove(e.key, current, rows.length);
    if (next !== null) {
      e.preventDefault();
      setActive(next);
    } else if (e.key === "Enter" && rows[current]) {
      e.preventDefault();
      choose(rows[current]);
    }
  };
  let index = 0;
  return (
    <div class="backdrop palette-backdrop" onClick={(e) => e.target === e.currentTarget && closePalette(wb)}>
      <div
        ref={dialog}
        class="palette"
        role="dialog"
        aria-modal="true"
        aria-label="搜索"
        data-testid="search-palette"
      >
        <input
          ref={input}
          class="palette-input"
          role="combobox"
          aria-label="搜索会话、模型"
          aria-expanded="true"
          aria-controls={LIST_ID}
          aria-activedescendant={rows.length ? optionId(current) : undefined}
          placeholder="搜索会话、模型…"
          value={query}
          onInput={(e) => {
            state.views.paletteQuery.value = e.currentTarget.value;
            setActive(0);
          }}
          onKeyDown={onKeyDown}
        />
        {/* Focusable: in a low window the rows scroll, and arrows in the field only move the
            highlight. */}
        <div class="palette-groups" tabIndex={0}>
          {state.history.error.value ? <div class="history-error">{state.history.error.value}</div> : null}
          {state.history.loading.value && state.history.entries.value.length === 0 ? (
            <div class="history-empty">正在读取最近会话…</div>
          ) : null}
          {note ? (
            <div class="history-empty" role="status">
              {note}
            </div>
          ) : null}
          <div role="listbox" id={LIST_ID} aria-label="搜索结果">
            {choiceGroups.map((g) => (
              <div key={g.heading} role="group" aria-labelledby={"palette-group-" + g.heading}>
                <h3 id={"palette-group-" + g.heading} role="presentation">
                  {g.heading}
                </h3>
                {g.rows.map((row) => {
                  const i = index++;
                  return (
                    <div
                      key={row.kind + row.id}
                      id={optionId(i)}
                      role="option"
                      aria-selected={i === current}
                      class={i === current ? "palette-row is-active" : "palette-row"}
                      onMouseDown={(e) => e.preventDefault()}
                      onMouseMove={() => i !== current && setActive(i)}
                      onClick={() => choose(row)}
                    >
                      <span class="menu-label">{row.label}</span>
                      <span class="menu-hint">{row.hint}</span>
                    </div>
                  );
                })}
              </div>
            ))}
          </div>
          {sessionRows.length > 0 ? (
            <section aria-label="最近会话">
              <h3>最近会话</h3>
              {sessionRows.map((row) => (
                <HistoryRow key={"session" + row.id} row={row} onOpened={() => closePalette(wb)} />
              ))}
            </section>
          ) : null}
        </div>
      </div>
    </div>
  );
}
