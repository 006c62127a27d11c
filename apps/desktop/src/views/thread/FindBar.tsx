// Find in the open thread (Ctrl+F): the words, "3/12", previous, next, close.
import { ChevronDown, ChevronUp, X } from "lucide-preact";

import type { Workbench } from "../../workbench/context";
import { closeFind, findCount, findMatches, setFindQuery, stepFind } from "../../workbench/history/find";

export function FindBar({ wb }: { wb: Workbench }) {
  const { state } = wb;
  const find = state.history.find.value;
  if (!find) return null;
  const total = findMatches(state.conversation.thread.value, find.query).length;
  return (
    <div class="find-bar" role="search" data-testid="find-bar">
      <input
        class="find-input"
        aria-label="在对话中查找"
        placeholder="在对话中查找"
        value={find.query}
        ref={(el) => {
          if (el && document.activeElement !== el && !el.dataset.focused) {
            el.dataset.focused = "1";
            el.focus();
          }
        }}
        onInput={(e) => setFindQuery(state, e.currentTarget.value)}
        onKeyDown={(e) => {
          if (e.key === "Enter") {
            e.preventDefault();
            stepFind(state, e.shiftKey ? -1 : 1);
          } else if (e.key === "Escape") {
            e.preventDefault();
            closeFind(state);
          }
        }}
      />
      <span class="find-count" data-testid="find-count">
        {findCount(find.index, total)}
      </span>
      <button
        type="button"
        class="icon-button"
        title="上一个（Shift+Enter）"
        onClick={() => stepFind(state, -1)}
      >
        <ChevronUp size={15} />
      </button>
      <button type="button" class="icon-button" title="下一个（Enter）" onClick={() => stepFind(state, 1)}>
        <ChevronDown size={15} />
      </button>
      <button type="button" class="icon-button" title="关闭（Esc）" onClick={() => closeFind(state)}>
        <X size={15} />
      </button>
    </div>
  );
}
