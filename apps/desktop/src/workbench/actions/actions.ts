// One table of user actions: shortcuts, palette rows and the composer's slash commands read it.
import type { Workbench } from "../context";
import { openModelPicker } from "../picker/steps";
import { openSidePanel } from "../frame/panels";
import { ariaShortcut, matchesShortcut, shortcutLabel, type KeyLike } from "./keys";
import { batch } from "../signals";
import { openFind } from "../history/find";
import type { ViewStore } from "../state";
import { pickWorkspace } from "../workspace/workspace";

export type { KeyLike } from "./keys";

export interface ActionContext {
  wb: Workbench;
  /** Puts focus into the composer (a view concern, hence passed in). */
  focusComposer(): void;
  /** Opens a new conversation (the turns' step). */
  newConversation(): void;
  /** Compaction of the open conversation (the turns' step). */
  compact(): void;
  /** Exports the inspector's current snapshot. */
  exportConversation(): void;
  /** The open thread's message steps (the turns' steps). */
  messages?: MessageActions;
}

export interface MessageActions {
  /** Edits the last message in place; false when it cannot be edited. */
  editLast(): boolean;
  retryLast(): void;
  forkLast(): void;
  copyLastReply(): void;
}

/** How an action appears in the composer's slash menu. */
export interface SlashEntry {
  name: string;
  description: string;
}

export interface UserAction {
  id: string;
  label: string;
  hint?: string;
  /**
   * The shortcut as "Mod+K" ("Mod" is Ctrl, ⌘ on macOS): shown through `shortcutLabel` and
   * matched through `matchesShortcut`, both from this text.
   */
  keys?: string;
  /** The shortcut acts only while focus is outside inputs, text areas and editable content. */
  outsideFields?: true;
  slash?: SlashEntry;
  perform(ctx: ActionContext): void;
}

export function openPalette(wb: Workbench): void {
  batch(() => {
    wb.state.views.paletteQuery.value = "";
    wb.state.views.palette.value = true;
  });
}

export function closePalette(wb: Workbench): void {
  batch(() => {
    wb.state.views.palette.value = false;
    wb.state.views.paletteQuery.value = "";
  });
}

/** In the order shortcuts are tested; the first match wins. */
export const ACTIONS: readonly UserAction[] = [
  {
    id: "toggle-command-mode",
    label: "切换 Shell 模式",
    keys: "Mod+Shift+X",
    perform: ({ wb }) => {
      const mode = wb.state.conversation.composerMode;
      mode.value = mode.peek() === "command" ? "normal" : "command";
    },
  },
  {
    id: "open-palette",
    label: "搜索",
    keys: "Mod+K Mod+Shift+K",
    perform: ({ wb }) => openPalette(wb),
  },
  {
    id: "focus-composer",
    label: "聚焦输入框",
    keys: "/",
    outsideFields: true,
    perform: ({ focusComposer }) => focusComposer(),
  },
  {
    id: "new-conversation",
    label: "新建对话",
    keys: "Mod+N Mod+Shift+N",
    outsideFields: true,
    slash: { name: "new", description: "开一个新的对话" },
    perform: ({ newConversation }) => newConversation(),
  },
  {
    id: "find-in-thread",
    label: "在对话中查找",
    keys: "Mod+F",
    perform: ({ wb }) => openFind(wb.state),
  },
  {
    id: "edit-last-message",
    label: "编辑上一条消息",
    hint: "输入框为空时按 ↑",
    perform: ({ messages }) => void messages?.editLast(),
  },
  {
    id: "retry-reply",
    label: "重试上一条回复",
    keys: "Mod+Shift+R",
    perform: ({ messages }) => messages?.retryLast(),
  },
  {
    id: "fork-conversation",
    label: "从这里分支",
    hint: "从最后一条消息开一个新标签页",
    perform: ({ messages }) => messages?.forkLast(),
  },
  {
    id: "copy-last-reply",
    label: "复制上一条回复",
    perform: ({ messages }) => messages?.copyLastReply(),
  },
  {
    id: "pick-workspace",
    label: "选择工作区",
    hint: "本地目录",
    slash: { name: "workspace", description: "切换当前项目目录" },
    perform: ({ wb }) => void pickWorkspace(wb),
  },
  {
    id: "command-mode",
    label: "Shell 命令",
    slash: { name: "shell", description: "在当前工作区执行 Shell 命令，不消耗模型调用" },
    perform: ({ wb }) => {
      wb.state.conversation.composerMode.value = "command";
    },
  },
  {
    id: "choose-model",
    label: "选择模型",
    slash: { name: "model", description: "选择模型与思考强度" },
    perform: ({ wb }) => openModelPicker(wb),
  },
  {
    id: "open-context",
    label: "上下文",
    slash: { name: "context", description: "查看上下文、系统提示词与 Tallyscope" },
    perform: ({ wb }) => openSidePanel(wb, "context"),
  },
  {
    id: "open-review",
    label: "审查",
    slash: { name: "review", description: "查看变更、文件与终端" },
    perform: ({ wb }) => openSidePanel(wb, "review"),
  },
  {
    id: "open-extensions",
    label: "拓展",
    slash: { name: "extensions", description: "管理 MCP、插件与技能" },
    perform: ({ wb }) => openSidePanel(wb, "extensions"),
  },
  {
    id: "compact",
    label: "压缩上下文",
    slash: { name: "compact", description: "总结当前会话，减少上下文占用" },
    perform: ({ compact }) => compact(),
  },
  {
    id: "export",
    label: "导出会话",
    slash: { name: "export", description: "把完整会话记录导出为 JSON" },
    perform: ({ exportConversation }) => exportConversation(),
  },
];

/** The slash commands, in the order the composer's menu lists them. */
export const SLASH_ORDER = [
  "shell",
  "model",
  "context",
  "review",
  "extensions",
  "compact",
  "export",
  "workspace",
  "new",
];

export function slashCommands(): (UserAction & { slash: SlashEntry })[] {
  return SLASH_ORDER.map(
    (name) => ACTIONS.find((a) => a.slash?.name === name) as UserAction & { slash: SlashEntry },
  );
}

export function actionById(id: string): UserAction {
  const action = ACTIONS.find((a) => a.id === id);
  if (!action) throw new Error("unknown action " + id);
  return action;
}

/** The action whose shortcut a key press matches, tested in table order. */
export function matchShortcut(key: KeyLike, inField: boolean): UserAction | null {
  return ACTIONS.find((a) => a.keys && !(inField && a.outsideFields) && matchesShortcut(a.keys, key)) ?? null;
}

/** The dialogs over the workbench; while one is open the window's shortcuts are off. */
function modalOpen(views: ViewStore): boolean {
  return (
    views.palette.value || views.modelPicker.value || views.gatewaySettings.value || views.projectDialog.value
  );
}

/**
 * The shortcut of a key press that reached the window: none when the focused surface has handled
 * the key (its own Ctrl+F, say) or a dialog holds the keyboard.
 */
export function windowShortcut(
  key: KeyLike & { defaultPrevented: boolean },
  inField: boolean,
  views: ViewStore,
): UserAction | null {
  if (key.defaultPrevented || modalOpen(views)) return null;
  return matchShortcut(key, inField);
}

/** An action's shortcut in the platform's key names, "" when it has none. */
export function shortcutOf(id: string): string {
  const keys = actionById(id).keys;
  return keys ? shortcutLabel(keys) : "";
}

/** The same shortcut for aria-keyshortcuts; undefined when the action has none. */
export function ariaShortcutOf(id: string): string | undefined {
  const keys = actionById(id).keys;
  return keys ? ariaShortcut(keys) : undefined;
}
