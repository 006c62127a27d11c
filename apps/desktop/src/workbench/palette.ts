// The search palette's rows: conversations, models, then the workspace action.
import { actionById, type UserAction } from "./actions";
import { relativeTime } from "./text";
import type { Conversation, ModelEntry } from "./types";

export type PaletteRow =
  | { kind: "conversation"; id: string; label: string; hint: string }
  | { kind: "model"; id: string; label: string; hint: string }
  | { kind: "action"; id: string; label: string; hint: string; action: UserAction };

export interface PaletteGroup {
  heading: "会话" | "模型" | "操作";
  rows: PaletteRow[];
}

export function paletteGroups(
  rawQuery: string,
  conversations: Conversation[],
  models: ModelEntry[],
  nowSeconds: number,
): PaletteGroup[] {
  const q = rawQuery.trim().toLowerCase();
  const pickAction = actionById("pick-workspace");
  const groups: PaletteGroup[] = [
    {
      heading: "会话",
      rows: conversations
        .filter((c) => c.title.toLowerCase().includes(q))
        .slice(0, 6)
        .map((c) => ({
          kind: "conversation",
          id: c.id,
          label: c.title || "新的对话",
          hint: relativeTime(c.updated_at, nowSeconds),
        })),
    },
    {
      heading: "模型",
      rows: models
        .filter((m) => [m.name, m.vendor, m.id].some((t) => (t ?? "").toLowerCase().includes(q)))
        .slice(0, 8)
        .map((m) => ({ kind: "model", id: m.id, label: m.name, hint: m.vendor || m.id })),
    },
    {
      heading: "操作",
      rows: [
        {
          kind: "action",
          id: pickAction.id,
          label: pickAction.label,
          hint: pickAction.hint ?? "",
          action: pickAction,
        },
      ],
    },
  ];
  return groups.filter((g) => g.rows.length > 0);
}
