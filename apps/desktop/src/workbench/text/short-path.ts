// Long paths cut in the middle: the file name is what tells rows apart, so it stays whole.

/**
 * The path in at most `max` characters: its leading folders give way to "…/", the last folders
 * stay as far as they fit, and the last segment is kept whole even when it alone is longer.
 */
export function shortPath(path: string, max: number): string {
  if (path.length <= max) return path;
  const parts = path.split("/");
  let tail = parts.pop() ?? "";
  // A path of only a name (or ending in "/") has no folders to give up.
  if (parts.length === 0 || tail === "") return path;
  while (parts.length > 0) {
    const next = parts[parts.length - 1] + "/" + tail;
    if (ELLIPSIS.length + next.length > max) break;
    tail = next;
    parts.pop();
  }
  return ELLIPSIS + tail;
}

const ELLIPSIS = "…/";
