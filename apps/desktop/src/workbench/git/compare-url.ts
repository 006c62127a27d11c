// The forge's page for opening a pull request from a pushed branch, read off the remote's
// address: GitHub, GitLab and Gitea-style forges, over https or ssh. Other remotes have none.

type Forge = "github" | "gitlab" | "gitea";

interface RemoteAddress {
  /** Host, with the port of an https address. */
  web: string;
  host: string;
  /** "owner/repo", or "group/sub/repo" on GitLab; without ".git". */
  path: string;
}

function readAddress(url: string): RemoteAddress | null {
  const trimmed = url.trim();
  let host: string;
  let web: string;
  let path: string;
  const scheme = /^([a-z][a-z0-9+.-]*):\/\//i.exec(trimmed);
  if (scheme) {
    const kind = scheme[1].toLowerCase();
    if (!["https", "http", "ssh", "git+ssh", "ssh+git"].includes(kind)) return null;
    let parsed: URL;
    try {
      // URL reads ssh:// addresses as well once the scheme is a web one.
      parsed = new URL(trimmed.replace(/^[^:]+:/, "https:"));
    } catch {
      return null;
    }
    host = parsed.hostname.toLowerCase();
    web = kind === "https" || kind === "http" ? parsed.host.toLowerCase() : host;
    path = decodeURIComponent(parsed.pathname);
  } else {
    // scp-like: [user@]host:path, where the host has no slash before the colon.
    const scp = /^(?:[^@/]+@)?([^:/]+):(.+)$/.exec(trimmed);
    if (!scp) return null;
    host = web = scp[1].toLowerCase();
    path = scp[2];
  }
  path = path.replace(/^\/+|\/+$/g, "").replace(/\.git$/, "");
  if (!path.includes("/") || path.split("/").some((s) => s === "" || s === "." || s === "..")) return null;
  // GitHub's SSH over the https port answers on a host of its own.
  if (host === "ssh.github.com") host = web = "github.com";
  return { web, host, path };
}

function forgeOf(host: string): Forge | null {
  if (host === "github.com" || host.startsWith("github.")) return "github";
  if (host === "gitlab.com" || host.split(".").some((part) => part.startsWith("gitlab"))) return "gitlab";
  if (
    host === "codeberg.org" ||
    host.split(".").some((p) => p.startsWith("gitea") || p.startsWith("forgejo"))
  )
    return "gitea";
  return null;
}

/** Slashes stay: branch names like "feature/x" are paths on the forges' pages. */
const pathPart = (name: string) => encodeURIComponent(name).replace(/%2F/g, "/");

/** The compare page for `branch` against `base` ("" for the forge's default), or null. */
export function compareUrl(remoteUrl: string, branch: string, base: string): string | null {
  const address = readAddress(remoteUrl);
  const forge = address && forgeOf(address.host);
  if (!address || !forge || !branch) return null;
  const site = `https://${address.web}/${address.path}`;
  if (forge === "github") {
    const range = base ? `${pathPart(base)}...${pathPart(branch)}` : pathPart(branch);
    return `${site}/compare/${range}?expand=1`;
  }
  if (forge === "gitlab") {
    const target = base ? `&merge_request%5Btarget_branch%5D=${encodeURIComponent(base)}` : "";
    return `${site}/-/merge_requests/new?merge_request%5Bsource_branch%5D=${encodeURIComponent(branch)}${target}`;
  }
  return `${site}/compare/${pathPart(base || "main")}...${pathPart(branch)}`;
}
