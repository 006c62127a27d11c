// Fuzzy ranking of workspace paths for the @ finder: an exact file name first, then a query that
// starts a path segment, then the query's letters in order anywhere; shorter paths first on ties.

export interface FinderEntry {
  /** Relative to the workspace, "/" between segments, no trailing "/". */
  path: string;
  folder: boolean;
}

export interface FinderIndex {
  entries: FinderEntry[];
  lower: string[];
  names: string[];
  /** Every entry the last query matched: a query typed on from it only looks at these. */
  last: { query: string; matches: number[] } | null;
}

export function buildIndex(entries: FinderEntry[]): FinderIndex {
  const lower = entries.map((e) => e.path.toLowerCase());
  return { entries, lower, names: lower.map((p) => p.slice(p.lastIndexOf("/") + 1)), last: null };
}

const EXACT = 0;
const SEGMENT_PREFIX = 1;
const SUBSEQUENCE = 2;

function isSubsequence(query: string, path: string): boolean {
  let at = 0;
  for (let i = 0; i < path.length && at < query.length; i++)
    if (path.charCodeAt(i) === query.charCodeAt(at)) at++;
  return at === query.length;
}

function tier(query: string, path: string, name: string): number {
  if (name === query) return EXACT;
  if (path.startsWith(query) || path.includes("/" + query)) return SEGMENT_PREFIX;
  return isSubsequence(query, path) ? SUBSEQUENCE : -1;
}

/**
 * The best `limit` entries for `query` (case-insensitive). An empty query gives the recent paths
 * first, in their order, then the shortest paths.
 */
export function rankPaths(
  index: FinderIndex,
  query: string,
  limit: number,
  recent: string[] = [],
): FinderEntry[] {
  const q = query.toLowerCase();
  const first: FinderEntry[] = [];
  if (q === "")
    for (const path of recent.slice(0, limit)) {
      const entry = index.entries.find((e) => e.path === path);
      if (entry) first.push(entry);
    }
  const chosen = new Set(first.map((e) => e.path));
  // Kept sorted by key; an entry that cannot beat the last kept one costs one comparison.
  const keys: number[] = [];
  const picks: number[] = [];
  const room = limit - first.length;
  // Whatever matches a longer query matched every query it starts with.
  const narrowed = q !== "" && index.last !== null && q.startsWith(index.last.query);
  const candidates = narrowed && index.last ? index.last.matches : null;
  const count = candidates ? candidates.length : index.lower.length;
  const matches: number[] = [];
  for (let n = 0; n < count && room > 0; n++) {
    const i = candidates ? candidates[n] : n;
    const path = index.lower[i];
    const t = q === "" ? SUBSEQUENCE : tier(q, path, index.names[i]);
    if (t < 0) continue;
    matches.push(i);
    const key = t * 1e6 + path.length;
    if (keys.length === room && key >= keys[room - 1]) continue;
    if (chosen.has(index.entries[i].path)) continue;
    let at = keys.length;
    while (at > 0 && keys[at - 1] > key) at--;
    keys.splice(at, 0, key);
    picks.splice(at, 0, i);
    if (keys.length > room) {
      keys.pop();
      picks.pop();
    }
  }
  index.last = q === "" || room <= 0 ? null : { query: q, matches };
  return [...first, ...picks.map((i) => index.entries[i])];
}
