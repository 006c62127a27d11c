// File names of exports: a readable part of the title and a UTC time to the second, so two
// exports of one conversation within a minute get different names. When a name is still taken
// (same second), the host's save command adds " (2)", " (3)"… before the extension instead of
// replacing the earlier file.

const MAX_TITLE_CHARS = 40;

/** Letters and digits of any script stay (with their combining marks); every other run is one "-". */
export function exportTitlePart(title: string): string {
  const cleaned = (title.trim() || "session").replace(/[^\p{L}\p{M}\p{N}]+/gu, "-").replace(/^-+|-+$/g, "");
  // Cut by code points, so a character outside the basic plane is never split.
  const cut = Array.from(cleaned).slice(0, MAX_TITLE_CHARS).join("");
  return cut || "session";
}

const two = (n: number) => String(n).padStart(2, "0");

/** "2026-01-31-09-05-07": the UTC time with "-" between all parts. */
export function exportTimePart(ms: number): string {
  const d = new Date(ms);
  return [
    d.getUTCFullYear(),
    two(d.getUTCMonth() + 1),
    two(d.getUTCDate()),
    two(d.getUTCHours()),
    two(d.getUTCMinutes()),
    two(d.getUTCSeconds()),
  ].join("-");
}

export type ExportFormat = "json" | "markdown";

export function exportFileName(title: string, nowMs: number, format: ExportFormat = "json"): string {
  const extension = format === "json" ? ".json" : ".md";
  return "corvane-" + exportTitlePart(title) + "-" + exportTimePart(nowMs) + extension;
}
