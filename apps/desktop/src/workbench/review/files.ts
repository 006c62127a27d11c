// Small rules of the review panel: badges, path parts, the filters and the terminal's path.
import type { ChangedFile } from "./port";

export type BadgeStyle = "added" | "deleted" | "modified";

export function fileBadge(status: string): { letter: string; style: BadgeStyle } {
  if (status === "??" || status.startsWith("A")) return { letter: "A", style: "added" };
  if (status.startsWith("D")) return { letter: "D", style: "deleted" };
  if (status.startsWith("R")) return { letter: "R", style: "modified" };
  if (status.startsWith("C")) return { letter: "C", style: "modified" };
  return { letter: "M", style: "modified" };
}

/** The directory part (up to and including the last "/") and the name. */
export function pathParts(path: string): { dir: string; name: string } {
  const cut = path.lastIndexOf("/") + 1;
  return { dir: path.slice(0, cut), name: path.slice(cut) };
}

/** The workspace without trailing "/", one "/", the relative path without leading "/". */
export function joinWorkspacePath(workspace: string, relative: string): string {
  return workspace.replace(/\/+$/, "") + "/" + relative.replace(/^\/+/, "");
}

/** A home folder ("/Users/NAME/…" or "/home/NAME/…") shown as "~"; other paths whole. */
export function displayPath(path: string): string {
  const m = /^\/(?:Users|home)\/[^/]+(\/.*)$/.exec(path);
  return m && m[1] !== "/" ? "~" + m[1] : path;
}

function matcher(query: string): (path: string) => boolean {
  const needle = query.trim().toLowerCase();
  return (path) => needle === "" || path.toLowerCase().includes(needle);
}

export function filterChanged(files: readonly ChangedFile[], query: string): ChangedFile[] {
  const match = matcher(query);
  return files.filter((f) => match(f.path));
}

export const FILE_LIST_CAP = 800;

/** The first `cap` paths that contain the search, case-insensitively. */
export function filterFileList(paths: readonly string[], query: string, cap = FILE_LIST_CAP): string[] {
  const match = matcher(query);
  const out: string[] = [];
  for (const path of paths) {
    if (out.length >= cap) break;
    if (match(path)) out.push(path);
  }
  return out;
}

export function totals(files: readonly ChangedFile[]): { added: number; removed: number } {
  let added = 0;
  let removed = 0;
  for (const f of files) {
    added += f.added;
    removed += f.removed;
  }
  return { added, removed };
}

/** What a row shows for its counts: nothing before they come, a word for a file too large to count. */
export type RowCounts =
  { kind: "none" } | { kind: "large" } | { kind: "lines"; added: number; removed: number };

export function rowCounts(file: ChangedFile, counted: boolean): RowCounts {
  if (!counted) return { kind: "none" };
  if (file.large) return { kind: "large" };
  return { kind: "lines", added: file.added, removed: file.removed };
}

/** Up/Down keys over a list of `count` rows: the next index, or null when the key is not ours. */
export function moveSelection(key: string, index: number, count: number): number | null {
  if (count === 0) return null;
  if (key === "ArrowDown") return index < 0 ? 0 : Math.min(index + 1, count - 1);
  if (key === "ArrowUp") return index < 0 ? 0 : Math.max(index - 1, 0);
  return null;
}
