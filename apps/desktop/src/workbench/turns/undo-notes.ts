// The notes under the undo dialog's file list: what undo does with files beyond putting them
// back, and what it cannot put back (git directories, ignored files), so the user can see to it.
import type { TurnChanges } from "../../host/commands";

export interface UndoNote {
  text: string;
  /** Something undo leaves to the user. */
  warning: boolean;
}

const unique = (items: string[]) => [...new Set(items)];

/** The notes for undoing these turns, latest first (the order of the dialog). */
export function undoNotes(turns: TurnChanges[]): UndoNote[] {
  const notes: UndoNote[] = [];
  const note = (text: string, warning = false) => notes.push({ text, warning });
  const files = turns.flatMap((t) => t.files);
  const moves = turns.flatMap((t) => t.moved_back);
  const movedBack = new Set(moves.map((m) => m.from));
  if (files.some((f) => f.changed_since)) note("你之后修改过的文件，会先把你的版本移到回收站，再还原。");
  if (files.some((f) => f.status === "added" && !f.changed_since && !movedBack.has(f.path)))
    note("本轮新建的文件会移到回收站，不会被删除。");
  for (const move of moves) note(`“${move.from}”会改回原来的名字“${move.to}”（被忽略的文件）。`);
  const gitDirs = new Map<string, string>();
  for (const dir of turns.flatMap((t) => t.git_dirs))
    gitDirs.set(dir.path, gitDirs.get(dir.path) || dir.moved_to);
  for (const [path, to] of gitDirs) {
    note(
      to
        ? `Git 目录“${path}”已被移动到“${to}”，撤销不会把它移回，请手动移回。`
        : `Git 目录“${path}”已不在原处，撤销无法恢复它。`,
      true,
    );
  }
  const kept = unique(turns.flatMap((t) => t.kept));
  if (kept.length > 0) note(`本轮新出现的 Git 仓库会保留在原处，不会撤销：${kept.join("、")}`, true);
  const skipped = turns[0]?.skipped ?? [];
  note(
    "被忽略的文件不在撤销范围内" +
      (skipped.length > 0 ? `；超过 2 MB 的文件也不在：${skipped.join("、")}` : "") +
      "。",
  );
  const gone = unique(turns.flatMap((t) => t.ignored_gone));
  if (gone.length > 0) note(`这些被忽略的文件在本轮中不见了，撤销无法找回：${gone.join("、")}`, true);
  return notes;
}
