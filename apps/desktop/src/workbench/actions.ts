// One table of user actions: shortcuts and palette rows read it (slash commands later join it).
import type { Workbench } from "./context";
import { batch } from "./signals";
import { pickWorkspace } from "./workspace";

export interface KeyLike {
  key: string;
  ctrlKey: boolean;
  metaKey: boolean;
  shiftKey: boolean;
}

export interface ActionContext {
  wb: Workbench;
  /** Puts focus into the composer (a view concern, hence passed in). */
  focusComposer(): void;
  /** Opens a new conversation (the turns' step). */
  newConversation(): void;
}

export interface UserAction {
  id: string;
  label: string;
  hint?: string;
  /** Shown in menus, e.g. "⌘K". */
  kbd?: string;
  /** `inField`: focus is in an input, a text area or editable content. */
  keyTest?(key: KeyLike, inField: boolean): boolean;
  perform(ctx: ActionContext): void;
}

const mod = (k: KeyLike) => k.ctrlKey || k.metaKey;

export function openPalette(wb: Workbench): void {
  batch(() => {
    wb.s.views.paletteQuery.value = "";
    wb.s.views.palette.value = true;
  });
}

export function closePalette(wb: Workbench): void {
  batch(() => {
    wb.s.views.palette.value = false;
    wb.s.views.paletteQuery.value = "";
  });
}

/** In the order shortcuts are tested; the first match wins. */
export const ACTIONS: readonly UserAction[] = [
  {
    id: "toggle-shell",
    label: "切换 Shell 模式",
    kbd: "⌘⇧X",
    keyTest: (k) => mod(k) && k.shiftKey && k.key.toLowerCase() === "x",
    perform: ({ wb }) => {
      const mode = wb.s.conversation.composerMode;
      mode.value = mode.peek() === "shell" ? "normal" : "shell";
    },
  },
  {
    id: "open-palette",
    label: "搜索",
    kbd: "⌘K",
    keyTest: (k) => mod(k) && k.key.toLowerCase() === "k",
    perform: ({ wb }) => openPalette(wb),
  },
  {
    id: "focus-composer",
    label: "聚焦输入框",
    kbd: "/",
    keyTest: (k, inField) => !inField && k.key === "/" && !mod(k),
    perform: ({ focusComposer }) => focusComposer(),
  },
  {
    id: "new-conversation",
    label: "新建对话",
    kbd: "⌘N",
    keyTest: (k, inField) => !inField && mod(k) && k.key.toLowerCase() === "n",
    perform: ({ newConversation }) => newConversation(),
  },
  {
    id: "pick-workspace",
    label: "选择工作区",
    hint: "本地目录",
    perform: ({ wb }) => void pickWorkspace(wb),
  },
];

export function actionById(id: string): UserAction {
  const action = ACTIONS.find((a) => a.id === id);
  if (!action) throw new Error("unknown action " + id);
  return action;
}

/** The action whose shortcut a key press matches, tested in table order. */
export function matchShortcut(key: KeyLike, inField: boolean): UserAction | null {
  return ACTIONS.find((a) => a.keyTest?.(key, inField)) ?? null;
}
