// What a permission card shows: the request's target as the user knows it, and what the tool
// would do there (a write's new content, an edit's diff, a command's folder).
import { permissionDetail, type PermissionRequest } from "./labels";

/** What will be written or changed; "diff" is unified diff text for the review's diff view. */
export interface CardBody {
  kind: "text" | "diff";
  text: string;
}

export interface CardContent {
  /** The path, command or URL the request is about. */
  target: string;
  /** The target wraps and is shown whole (a command), rather than cut to one line. */
  whole: boolean;
  /** "文件夹：…" for a command. */
  folder: string | null;
  body: CardBody | null;
}

/** Lines shown before "展开". */
export const PREVIEW_LINES = 8;
/** What "展开" shows at most: past it the card says how many lines are left out. */
export const MAX_LINES = 200;
export const MAX_CHARS = 20_000;

type Fields = Record<string, unknown>;

const record = (value: unknown): Fields =>
  value !== null && typeof value === "object" && !Array.isArray(value) ? (value as Fields) : {};
const str = (value: unknown): string => (typeof value === "string" ? value : "");

function trimSlash(path: string): string {
  return path.length > 1 ? path.replace(/\/+$/, "") : path;
}

/** A path relative to the workspace when it lies inside, else absolute; "" for the workspace itself. */
export function shownPath(path: string, workspace: string): string {
  const root = trimSlash(workspace);
  const absolute = path.startsWith("/") || !root ? path : root + "/" + path;
  if (!root) return absolute;
  if (trimSlash(absolute) === root) return "";
  return absolute.startsWith(root + "/") ? absolute.slice(root.length + 1) : absolute;
}

// The engine's diffs open with "Index:" and a rule of "="; with one file, its "---"/"+++" names
// only repeat the path the card shows.
function cleanDiff(diff: string, oneFile: boolean): string {
  const lines = diff.split("\n");
  const firstHunk = lines.findIndex((line) => line.startsWith("@@"));
  if (firstHunk < 0) return "";
  return lines
    .filter((line, i) => {
      if (/^Index: |^={5,}$/.test(line)) return false;
      return !(oneFile && i < firstHunk && /^(---|\+\+\+) /.test(line));
    })
    .join("\n")
    .replace(/\n+$/, "");
}

// A patch's files by their full paths; the request's own `filepath` is cut at the engine's root.
function patchFiles(metadata: Fields): string[] {
  const files = Array.isArray(metadata.files) ? metadata.files : [];
  return files.map((file) => str(record(file).filePath)).filter((path) => path !== "");
}

function editContent(request: PermissionRequest, input: Fields, workspace: string): CardContent {
  const metadata = record(request.metadata);
  const files = patchFiles(metadata);
  const paths =
    files.length > 0
      ? files
      : [str(metadata.filepath) || str(metadata.filePath) || str(input.filePath)].filter(Boolean);
  const target =
    request.link ??
    (paths.map((p) => shownPath(p, workspace) || ".").join("，") || permissionDetail(request));
  const content = input.content;
  if (typeof content === "string")
    return { target, whole: false, folder: null, body: { kind: "text", text: content } };
  const diff = cleanDiff(str(metadata.diff), paths.length <= 1);
  return { target, whole: false, folder: null, body: diff ? { kind: "diff", text: diff } : null };
}

/** The card of a request; `input` is the tool call's arguments when the stream has delivered them. */
export function cardContent(request: PermissionRequest, workspace: string): CardContent {
  const input = record(request.input);
  const metadata = record(request.metadata);
  switch (request.permission) {
    case "edit":
      return editContent(request, input, workspace);
    case "bash": {
      const workdir = str(input.workdir);
      const folder = workdir ? shownPath(workdir, workspace) : "";
      return {
        target: str(metadata.command) || str(input.command) || permissionDetail(request),
        whole: true,
        folder: "文件夹：" + (folder || "工作区根目录"),
        body: null,
      };
    }
    case "webfetch":
      return {
        target: str(metadata.url) || str(input.url) || permissionDetail(request),
        whole: true,
        folder: null,
        body: null,
      };
    default: {
      const path = str(metadata.filepath) || str(metadata.filePath);
      const target = request.link ?? (path ? shownPath(path, workspace) || "." : permissionDetail(request));
      return { target, whole: false, folder: null, body: null };
    }
  }
}

export interface ShownBody {
  text: string;
  /** Lines not shown: under "展开" while closed, or past the cap once open. */
  hidden: number;
}

/** The body as the card draws it: its first lines, or once opened as much as the cap allows. */
export function shownBody(body: CardBody, open: boolean): ShownBody {
  const lines = body.text.split("\n");
  let count = Math.min(lines.length, open ? MAX_LINES : PREVIEW_LINES);
  let text = lines.slice(0, count).join("\n");
  if (text.length > MAX_CHARS) {
    // The line cut short counts as left out.
    text = text.slice(0, MAX_CHARS);
    count = text.split("\n").length - 1;
  }
  return { text, hidden: lines.length - count };
}
