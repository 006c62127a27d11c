// Mentions in the composer: "@path" tokens of the text, each kept whole. The text stays the
// prompt the engine reads; beside it, each mention says what its token names.

/** Files larger than this are mentioned by path only. */
export const MENTION_SIZE_LIMIT = 256 * 1024;

export type MentionNote = "large" | "binary";

export interface Mention {
  /** Relative to the workspace, no trailing "/". */
  path: string;
  folder: boolean;
  /** Set when the file's content does not go with the mention. */
  note?: MentionNote;
}

export const MENTION_NOTES: Record<MentionNote, string> = {
  large: "仅路径：文件超过 256 KB",
  binary: "仅路径：二进制文件",
};

export function mentionToken(m: Mention): string {
  return "@" + m.path + (m.folder ? "/" : "");
}

export interface MentionRange {
  start: number;
  end: number;
  mention: Mention;
}

const isBlank = (c: string | undefined) => c === undefined || /\s/.test(c);

/** Where each mention's token stands in the text, standing alone between blanks. */
export function mentionRanges(text: string, mentions: Mention[]): MentionRange[] {
  const ranges: MentionRange[] = [];
  for (const mention of mentions) {
    const token = mentionToken(mention);
    for (let at = text.indexOf(token); at >= 0; at = text.indexOf(token, at + 1)) {
      const end = at + token.length;
      if (isBlank(text[at - 1]) && isBlank(text[end])) ranges.push({ start: at, end, mention });
    }
  }
  return ranges.sort((a, b) => a.start - b.start);
}

/** The mentions whose token is still whole in the text. */
export function liveMentions(text: string, mentions: Mention[]): Mention[] {
  const present = new Set(mentionRanges(text, mentions).map((r) => r.mention));
  return mentions.filter((m) => present.has(m));
}

/** The finder's query: the "@" word that ends at the caret, unless it is a mention already. */
export function finderQuery(
  text: string,
  caret: number,
  mentions: Mention[],
): { start: number; query: string } | null {
  const match = /(?:^|\s)@([^\s@]*)$/.exec(text.slice(0, caret));
  if (!match) return null;
  const start = caret - match[1].length - 1;
  if (mentionRanges(text, mentions).some((r) => r.start === start)) return null;
  return { start, query: match[1] };
}

export interface Edit {
  text: string;
  caret: number;
}

/** Backspace at the caret's end of a mention takes the whole token. */
export function backspaceMention(text: string, caret: number, mentions: Mention[]): Edit | null {
  const range = mentionRanges(text, mentions).find((r) => r.end === caret);
  if (!range) return null;
  return { text: text.slice(0, range.start) + text.slice(range.end), caret: range.start };
}

/** Puts the chosen mention's token in place of the "@query" from `start` to the caret. */
export function insertMention(text: string, start: number, caret: number, mention: Mention): Edit {
  const token = mentionToken(mention);
  const after = text.slice(caret);
  const spaced = after.startsWith(" ") ? token : token + " ";
  return { text: text.slice(0, start) + spaced + after, caret: start + token.length + 1 };
}

export interface FilePart {
  type: "file";
  mime: string;
  url: string;
  filename: string;
}

function fileUrl(workspace: string, path: string): string {
  const full = (workspace.replace(/[\\/]+$/, "") + "/" + path).replace(/\\/g, "/");
  const absolute = full.startsWith("/") ? full : "/" + full;
  return "file://" + absolute.split("/").map(encodeURIComponent).join("/");
}

/**
 * The file parts of the mentions left in a prompt: a file's content or a folder's listing goes to
 * the model with it; a noted file goes by its path in the text alone.
 */
export function mentionParts(workspace: string, text: string, mentions: Mention[]): FilePart[] {
  const seen = new Set<string>();
  const parts: FilePart[] = [];
  for (const m of liveMentions(text, mentions)) {
    if (m.note || seen.has(m.path)) continue;
    seen.add(m.path);
    parts.push({
      type: "file",
      mime: m.folder ? "application/x-directory" : "text/plain",
      url: fileUrl(workspace, m.path),
      filename: m.path,
    });
  }
  return parts;
}
