// The agent's todo list: each todowrite call carries the whole list; the conversation's latest one
// is pinned above the composer as "待办 N/M".
import type { ThreadMessage } from "../types";
import type { ToolItem } from "../../engine/message-reader";

export type TodoStatus = "pending" | "in_progress" | "completed" | "cancelled";

export interface Todo {
  content: string;
  status: TodoStatus;
}

const STATUSES: readonly string[] = ["pending", "in_progress", "completed", "cancelled"];

/** The list a todowrite call set: as the engine kept it once done, else as the model sent it. */
export function todosOf(call: ToolItem): Todo[] {
  const raw = Array.isArray(call.metadata.todos) ? call.metadata.todos : call.input.todos;
  if (!Array.isArray(raw)) return [];
  return raw.flatMap((entry) => {
    const todo = entry !== null && typeof entry === "object" ? (entry as Record<string, unknown>) : {};
    const content = typeof todo.content === "string" ? todo.content : "";
    if (!content) return [];
    const status = (STATUSES.includes(String(todo.status)) ? todo.status : "pending") as TodoStatus;
    return [{ content, status }];
  });
}

/** "N/M": done of all; cancelled ones count as neither. */
export function todoFigure(todos: readonly Todo[]): string {
  const counted = todos.filter((t) => t.status !== "cancelled");
  return counted.filter((t) => t.status === "completed").length + "/" + counted.length;
}

/** The latest list the thread's replies set, the streaming reply's calls last; null without one. */
export function latestTodos(
  thread: readonly ThreadMessage[],
  liveCalls: readonly ToolItem[] = [],
): Todo[] | null {
  const lists = [...thread.map((m) => m.calls ?? []), liveCalls];
  for (let i = lists.length - 1; i >= 0; i--) {
    const calls = lists[i];
    for (let j = calls.length - 1; j >= 0; j--) {
      const call = calls[j];
      if (call.tool === "todowrite" && call.status !== "error") return todosOf(call);
    }
  }
  return null;
}
