// Where a link in a reply may lead. Only web addresses open outside the app, and workspace files
// open in the review panel's preview; every other target (javascript:, data:, mail, paths outside
// the workspace) is shown but cannot be followed.

export type LinkTarget = { kind: "web"; url: string } | { kind: "file"; path: string } | { kind: "none" };

const SCHEME = /^([a-z][a-z0-9+.-]*):/i;
/**
 * Browsers drop tabs and line breaks inside an href, blanks around it, and read "\" as "/", so
 * "java%09script:" or "\\host" would lead elsewhere than they read.
 */
function misread(text: string): boolean {
  for (let i = 0; i < text.length; i++) {
    const c = text.charCodeAt(i);
    if (c < 0x20 || c === 0x7f || c === 0x5c) return true;
  }
  return false;
}
const NONE: LinkTarget = { kind: "none" };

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

/** A file link, unless its path would read as a scheme once it is an href ("./javascript:x"). */
function fileLink(relative: string | null): LinkTarget {
  return relative && !SCHEME.test(relative.trim()) ? { kind: "file", path: relative } : NONE;
}

function filePath(path: string, workspace: string): LinkTarget {
  let decoded: string;
  try {
    decoded = decodeURIComponent(path);
  } catch {
    return NONE;
  }
  // The scheme is judged on what the target says once decoded: "%6Aavascript:" is "javascript:".
  if (misread(decoded) || SCHEME.test(decoded.trim())) return NONE;
  if (!decoded.startsWith("/")) return fileLink(withinWorkspace(decoded.split("/")));
  const root = workspace.replace(/\/+$/, "");
  if (!root || !decoded.startsWith(root + "/")) return NONE;
  return fileLink(withinWorkspace(decoded.slice(root.length).split("/")));
}

export function linkTarget(raw: string, workspace: string): LinkTarget {
  const target = raw.trim();
  if (misread(target)) return NONE;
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
