// Small text rules shared by the frame, the palette and the home view.

/** The last non-empty piece of a path split at "/"; the whole path when there is none. */
export function folderName(path: string): string {
  const pieces = path.split("/").filter((piece) => piece !== "");
  return pieces.length ? pieces[pieces.length - 1] : path;
}

/** Relative time of a seconds timestamp, as of `nowSeconds`. */
export function relativeTime(timestamp: number | null | undefined, nowSeconds: number): string {
  if (!timestamp) return "";
  const d = nowSeconds - timestamp;
  if (d < 60) return "刚刚";
  if (d < 3600) return `${Math.floor(d / 60)} 分钟前`;
  if (d < 86400) return `${Math.floor(d / 3600)} 小时前`;
  if (d < 172800) return "昨天";
  return `${Math.floor(d / 86400)} 天前`;
}

/** `prefix` followed by up to `length` random base-36 characters. */
export function randomId(prefix: string, length: number): string {
  return (
    prefix +
    Math.random()
      .toString(36)
      .slice(2, 2 + length)
  );
}

const TITLE_LENGTH = 28;

// Inline marks are dropped outside code spans only, so `__init__` keeps its underscores.
function plainInline(piece: string): string {
  return piece
    .replace(/!?\[([^\]]*)\]\([^)]*\)/g, "$1")
    .replace(/(^|[^\w*])\*{1,3}([^\s*](?:.*?[^\s*])?)\*{1,3}(?![\w*])/g, "$1$2")
    .replace(/(^|[^\w_])_{1,3}([^\s_](?:.*?[^\s_])?)_{1,3}(?![\w_])/g, "$1$2")
    .replace(/~~(\S(?:.*?\S)?)~~/g, "$1");
}

/**
 * A conversation's title from its prompt: the first 28 UTF-16 code units of the prompt read as
 * plain text, without Markdown marks and with white space run together.
 */
export function promptTitle(prompt: string): string {
  const lines = prompt
    .replace(/^[ \t]*>+[ \t]?/gm, "")
    .replace(/^[ \t]*(?:[-*+]|\d+[.)])[ \t]+/gm, "")
    .replace(/(^|\s)#{1,6}(?=\s)/g, "$1")
    // A table: its delimiter row goes, its cells stay as words.
    .replace(/^[ \t]*\|?(?:[ \t]*:?-+:?[ \t]*\|)+[ \t]*(?::?-+:?[ \t]*)?$/gm, "")
    .replace(/^[ \t]*\|(.*?)\|?[ \t]*$/gm, (_, cells: string) => cells.replace(/\|/g, " "));
  const plain = lines
    .split(/`+/)
    .map((piece, i) => (i % 2 === 0 ? plainInline(piece) : piece))
    .join("")
    .replace(/\s+/g, " ")
    .trim();
  const title = plain || prompt.replace(/\s+/g, " ").trim();
  return title.slice(0, TITLE_LENGTH);
}

/** A tab's avatar: the title's first character, a Latin letter in capitals ("s" read as a
 *  fault beside "Corvane"); "新" for an empty title. */
export function tabAvatar(title: string): string {
  const first = Array.from(title.trim())[0];
  return first ? first.toUpperCase() : "新";
}
