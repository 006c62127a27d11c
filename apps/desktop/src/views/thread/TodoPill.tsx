// The conversation's latest todo list, pinned above the composer as "待办 N/M"; it opens to the list.
import { useState } from "preact/hooks";

import type { Workbench } from "../../workbench/context";
import type { LiveSignal } from "../../workbench/turns/live-reply";
import { latestTodos, todoFigure } from "../../workbench/turns/todos";
import { TodoList } from "./ToolRows";

export function TodoPill({ wb, live }: { wb: Workbench; live: LiveSignal }) {
  const [open, setOpen] = useState(false);
  const todos = latestTodos(wb.state.conversation.thread.value, live.value?.calls ?? []);
  if (!todos?.length) return null;
  return (
    <div class="todo-strip">
      <div
        class="todo-pin"
        onKeyDown={(e) => {
          if (e.key === "Escape" && open) {
            e.stopPropagation();
            setOpen(false);
          }
        }}
      >
        <button
          type="button"
          class="todo-pill"
          aria-expanded={open}
          data-testid="todo-pill"
          onClick={() => setOpen(!open)}
        >
          待办 {todoFigure(todos)}
        </button>
        {open ? (
          <div class="todo-pop" data-testid="todo-pop">
            <TodoList todos={todos} />
          </div>
        ) : null}
      </div>
    </div>
  );
}
