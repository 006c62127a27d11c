// The composer's rules: its texts, command mode, the slash menu and the keys that drive them.
import { slashCommands, type ActionContext, type SlashEntry, type UserAction } from "../actions/actions";
import type { Workbench } from "../context";
import { SettingKey } from "../settings/settings";
import { batch } from "../signals";
import type { ComposerMode, Effort, EngineConnection, ModelEntry } from "../types";

export const EFFORTS: readonly Effort[] = ["default", "low", "high"];

export function effortLabel(effort: Effort): string {
  return effort === "default" ? "Default" : effort[0].toUpperCase() + effort.slice(1);
}

export function composerPlaceholder(mode: ComposerMode, threadEmpty: boolean): string {
  if (mode === "command") return "输入 shell 命令… 例如 git status";
  return threadEmpty ? "交代一件事，或者问点什么…" : "添加后续消息，输入 / 使用命令，输入 @ 添加上下文…";
}

/** The model chip's name: the engine model's while the engine runs, else the chat model's. */
export function modelChipName(
  connection: EngineConnection | null,
  engineModel: string,
  models: ModelEntry[],
  selected: ModelEntry | null,
): string {
  if (connection) return models.find((m) => m.id === engineModel)?.name ?? engineModel;
  return selected?.name ?? "选择模型";
}

/** The slash menu's query, or null when the menu is hidden. */
export function slashQuery(text: string, mode: ComposerMode): string | null {
  if (mode !== "normal" || !text.startsWith("/")) return null;
  const rest = text.slice(1);
  return /\s/.test(rest) ? null : rest.toLowerCase();
}

export type SlashCommand = UserAction & { slash: SlashEntry };

export function slashMatches(query: string): SlashCommand[] {
  const all = slashCommands();
  if (query === "") return all;
  return all.filter((c) => c.slash.name.includes(query) || c.slash.description.toLowerCase().includes(query));
}

/** Moves the highlight by `delta` rows, wrapping around at both ends. */
export function moveHighlight(index: number, delta: number, count: number): number {
  if (count === 0) return 0;
  return (((index + delta) % count) + count) % count;
}

/** New composer text from typing: "!" into an empty normal composer enters command mode instead. */
export function inputComposer(wb: Workbench, text: string): void {
  const c = wb.state.conversation;
  const before = slashQuery(c.composerText.value, c.composerMode.value);
  batch(() => {
    if (c.composerMode.value === "normal" && c.composerText.value === "" && text === "!") {
      c.composerMode.value = "command";
      c.composerText.value = "";
      return;
    }
    c.composerText.value = text;
    if (slashQuery(text, c.composerMode.value) !== before) wb.state.views.slashHighlight.value = 0;
  });
}

/** Runs a slash command: the composer is cleared and focused first. */
export function runSlashCommand(ctx: ActionContext, command: UserAction): void {
  batch(() => {
    ctx.wb.state.conversation.composerText.value = "";
    ctx.wb.state.views.slashHighlight.value = 0;
  });
  ctx.focusComposer();
  command.perform(ctx);
}

export interface KeyPress {
  key: string;
  shiftKey: boolean;
  /** An input method is still composing the text; its Enter is not ours. */
  isComposing: boolean;
}

/**
 * Whether a key press belongs to an input method. WebKit ends the composition just before the
 * key that commits it arrives, so that key says `isComposing: false` but carries keyCode 229.
 */
export function isComposingKey(event: { isComposing: boolean; keyCode: number }): boolean {
  return event.isComposing || event.keyCode === 229;
}

/**
 * Handles a key in the composer; true when it was consumed (the view then prevents the
 * default). `send` runs the turn.
 */
export function composerKey(ctx: ActionContext, key: KeyPress, send: () => void): boolean {
  const { state } = ctx.wb;
  const c = state.conversation;
  if (key.isComposing) return false;
  const query = slashQuery(c.composerText.value, c.composerMode.value);
  if (query !== null) {
    const matches = slashMatches(query);
    const highlight = state.views.slashHighlight;
    switch (key.key) {
      case "ArrowDown":
      case "ArrowUp":
        highlight.value = moveHighlight(highlight.value, key.key === "ArrowDown" ? 1 : -1, matches.length);
        return true;
      case "Tab":
        if (matches.length)
          c.composerText.value =
            "/" + matches[Math.min(highlight.value, matches.length - 1)].slash.name + " ";
        return true;
      case "Escape":
        c.composerText.value = "";
        return true;
      case "Enter":
        if (key.shiftKey) return false;
        if (matches.length) runSlashCommand(ctx, matches[Math.min(highlight.value, matches.length - 1)]);
        return true;
    }
  }
  if (key.key === "Escape" && c.composerMode.value === "command") {
    c.composerMode.value = "normal";
    return true;
  }
  if (key.key === "Enter" && !key.shiftKey) {
    send();
    return true;
  }
  // As in terminals: Up in an empty composer takes the last message back for editing.
  if (key.key === "ArrowUp" && c.composerText.value === "" && c.composerMode.value === "normal")
    return ctx.messages?.editLast() ?? false;
  return false;
}

export function chooseEffort(wb: Workbench, effort: Effort): void {
  batch(() => {
    wb.state.engine.effort.value = effort;
    wb.state.views.effortMenu.value = false;
  });
  wb.deps.settings.write(SettingKey.effort, effort);
}

export const ATTACH_FILE_TITLE = "添加上下文文件";

/** Appends "@" + path to the composer, after a space when it holds text. */
export function appendContextPath(text: string, path: string): string {
  return text === "" ? "@" + path : text + " @" + path;
}

export async function attachFile(
  wb: Workbench,
  pickFile: (title: string) => Promise<string | null>,
): Promise<void> {
  wb.state.views.attachMenu.value = false;
  const path = await pickFile(ATTACH_FILE_TITLE);
  if (path)
    wb.state.conversation.composerText.value = appendContextPath(
      wb.state.conversation.composerText.value,
      path,
    );
}

export function attachMention(text: string): string {
  return text === "" ? "@" : text + " @";
}
