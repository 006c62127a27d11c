// Reply text as paragraphs and code blocks: split at every fence, odd pieces are code.
// Nothing else is interpreted; the result is always drawn as plain text.

export interface ReplyBlock {
  kind: "paragraph" | "code";
  text: string;
}

const LANGUAGE_TAG = /^[A-Za-z0-9_]*$/;

export function replyBlocks(text: string): ReplyBlock[] {
  const blocks: ReplyBlock[] = [];
  text.split("```").forEach((piece, index) => {
    if (index % 2 === 1) {
      const newline = piece.indexOf("\n");
      const firstLine = newline < 0 ? piece : piece.slice(0, newline);
      // An empty first line or a bare language word is dropped with its line break.
      const body = LANGUAGE_TAG.test(firstLine) ? (newline < 0 ? "" : piece.slice(newline + 1)) : piece;
      blocks.push({ kind: "code", text: body.trimEnd() });
    } else {
      const paragraph = piece.trim();
      if (paragraph !== "") blocks.push({ kind: "paragraph", text: paragraph });
    }
  });
  return blocks;
}

/**
 * Cuts a long text into pieces, each at least `size` characters where possible, at a line break,
 * or at a blank when a paragraph runs on for more than four times that without one. Every cut
 * depends only on the text before it (and a little after), so while a reply grows only the last
 * piece changes and the pieces before it stay as they are on screen.
 */
export function stableChunks(text: string, size = 2048): string[] {
  if (text.length <= size) return [text];
  const chunks: string[] = [];
  let start = 0;
  while (text.length - start > size) {
    let cut = text.indexOf("\n", start + size);
    if (cut < 0 || cut - start > 4 * size) {
      if (text.length - start <= 4 * size) break;
      cut = text.indexOf(" ", start + 4 * size);
      if (cut < 0) break;
    }
    chunks.push(text.slice(start, cut + 1));
    start = cut + 1;
  }
  chunks.push(text.slice(start));
  return chunks;
}
