// Where a link in a reply may lead. Only web addresses open outside the app, and workspace files
// open in the review panel's preview; every other target (javascript:, data:, mail, paths outside
// the workspace) is shown but cannot be followed.

export type LinkTarget = { kind: "web"; url: string } | { kind: "file"; path: string } | { kind: "none" };

const SCHEME = /^([a-z][a-z0-9+.-]*):/i;

/** A workspace-relative path from a path that may climb with "..", or null when it leaves it. */
function withinWorkspace(segments: string[]): string | null {
  const kept: string[] = [];
  for (const segment of segments) {
    if (segment === "" || segment === ".") continue;
    if (segment === "..") {
      if (kept.length === 0) return null;
      kept.pop();
    } else kept.push(segment);
  }
  return kept.length > 0 ? kept.join("/") : null;
}

function filePath(path: string, workspace: string): LinkTarget {
  let decoded: string;
  try {
    decoded = decodeURIComponent(path);
  } catch {
    return { kind: "none" };
  }
  if (!decoded.startsWith("/")) {
    const relative = withinWorkspace(decoded.split("/"));
    return relative ? { kind: "file", path: relative } : { kind: "none" };
  }
  const root = workspace.replace(/\/+$/, "");
  if (!root || !decoded.startsWith(root + "/")) return { kind: "none" };
  const relative = withinWorkspace(decoded.slice(root.length).split("/"));
  return relative ? { kind: "file", path: relative } : { kind: "none" };
}

export function linkTarget(raw: string, workspace: string): LinkTarget {
  const target = raw.trim();
  const scheme = SCHEME.exec(target)?.[1].toLowerCase();
  if (scheme === "http" || scheme === "https") {
    try {
      const url = new URL(target);
      return url.host ? { kind: "web", url: url.href } : { kind: "none" };
    } catch {
      return { kind: "none" };
    }
  }
  if (scheme === "file") {
    try {
      const url = new URL(target);
      return url.host && url.host !== "localhost" ? { kind: "none" } : filePath(url.pathname, workspace);
    } catch {
      return { kind: "none" };
    }
  }
  // A Windows drive ("C:\…") reads as a scheme; neither it nor any other one is followed.
  if (scheme || target.startsWith("//") || target.startsWith("#") || !workspace) return { kind: "none" };
  // "src/a.ts#L10" or "a.ts?plain" name the file before the mark.
  return filePath(target.replace(/[?#].*$/, ""), workspace);
}

/** The address a web link opens needs showing first when the link reads as something else. */
export function needsConfirm(linkText: string, url: string): boolean {
  const text = linkText.trim();
  if (text === url || text + "/" === url) return false;
  try {
    return text !== decodeURI(url);
  } catch {
    return true;
  }
}
