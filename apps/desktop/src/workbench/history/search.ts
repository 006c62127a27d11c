// Finding words in titles and message texts: case-insensitive, any script, and the pieces a
// view needs to mark what was found.

/** Start and end of every occurrence of `query` in `text`, ignoring case. */
export function findRanges(text: string, query: string): [number, number][] {
  const q = query.toLowerCase();
  if (!q) return [];
  // Lower-casing can change the length of a few characters; then compare as typed.
  const lower = text.toLowerCase();
  const hay = lower.length === text.length ? lower : text;
  const needle = lower.length === text.length ? q : query;
  const ranges: [number, number][] = [];
  for (let at = hay.indexOf(needle); at !== -1; at = hay.indexOf(needle, at + needle.length)) {
    ranges.push([at, at + needle.length]);
  }
  return ranges;
}

export interface Piece {
  text: string;
  hit: boolean;
  /** Which occurrence in the whole text this hit is, counting from 0. */
  index?: number;
}

/** The text cut into plain and found pieces; `first` numbers the hits from there. */
export function markPieces(text: string, query: string, first = 0): Piece[] {
  const pieces: Piece[] = [];
  let at = 0;
  let index = first;
  for (const [start, end] of findRanges(text, query)) {
    if (start > at) pieces.push({ text: text.slice(at, start), hit: false });
    pieces.push({ text: text.slice(start, end), hit: true, index: index++ });
    at = end;
  }
  if (at < text.length || pieces.length === 0) pieces.push({ text: text.slice(at), hit: false });
  return pieces;
}

/** A one-line excerpt around the first occurrence, with the found words as their own piece. */
export function snippet(text: string, query: string, radius = 28): Piece[] {
  const flat = text.replace(/\s+/g, " ");
  const [range] = findRanges(flat, query);
  if (!range) return [{ text: flat.slice(0, radius * 2), hit: false }];
  const from = Math.max(0, range[0] - radius);
  const to = Math.min(flat.length, range[1] + radius);
  const cut = (from > 0 ? "…" : "") + flat.slice(from, to) + (to < flat.length ? "…" : "");
  return markPieces(cut, query);
}

export interface SearchableSession {
  session: string;
  title: string;
  updated: number;
}

export type SessionHit =
  | { kind: "title"; session: string; title: string; updated: number }
  | { kind: "message"; session: string; title: string; updated: number; messageId: string; excerpt: Piece[] };

/**
 * Sessions whose title holds the query (titles starting with it first), then sessions whose
 * messages hold it, each opening at its first matching message; newer first within a rank.
 */
export function searchSessions(
  rawQuery: string,
  sessions: readonly SearchableSession[],
  texts: Readonly<Record<string, { messages: { id: string; text: string }[] }>>,
): SessionHit[] {
  const query = rawQuery.trim();
  if (!query) return [];
  const q = query.toLowerCase();
  const ranked: { rank: number; hit: SessionHit }[] = [];
  for (const s of sessions) {
    const title = s.title.toLowerCase();
    if (title.includes(q)) {
      ranked.push({ rank: title.startsWith(q) ? 0 : 1, hit: { kind: "title", ...s } });
      continue;
    }
    const message = texts[s.session]?.messages.find((m) => findRanges(m.text, query).length > 0);
    if (message) {
      ranked.push({
        rank: 2,
        hit: { kind: "message", ...s, messageId: message.id, excerpt: snippet(message.text, query) },
      });
    }
  }
  return ranked.sort((a, b) => a.rank - b.rank || b.hit.updated - a.hit.updated).map((r) => r.hit);
}
