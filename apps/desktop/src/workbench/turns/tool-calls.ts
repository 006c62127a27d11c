// A reply's tool calls as the thread shows them: one entry per call, updated in place while the
// engine moves it from pending to its end, and each call's one-line summary, state and details.
// The live turn, the rebuilt history and the inspector's export all read calls through here.
import type { MessagePart, ToolItem } from "../../engine/message-reader";
import { readQuestionInfos } from "../../engine/questions";
import { todoFigure, todosOf } from "./todos";

export type { ToolItem };

/** A call's state as its row shows it. */
export type CallState = "waiting" | "running" | "done" | "failed" | "rejected";

export const STATE_LABELS: Record<CallState, string> = {
  waiting: "等待确认",
  running: "运行中",
  done: "完成",
  failed: "失败",
  rejected: "已拒绝",
};

/** The same size cap as the terminal's. */
export const OUTPUT_LIMIT = 1024 * 1024;
export const TRUNCATED_NOTE = "输出过长，已截断";
/** Lines of a running command's output shown under its row. */
export const RUNNING_TAIL_LINES = 4;

const key = (call: ToolItem) => call.id || call.callId;

/** `calls` with `part` in place of the entry of the same part, or added at the end. */
export function withCall(calls: readonly ToolItem[], part: ToolItem): ToolItem[] {
  const k = key(part);
  const at = k ? calls.findIndex((c) => key(c) === k) : -1;
  if (at < 0) return [...calls, part];
  const next = calls.slice();
  next[at] = part;
  return next;
}

/** The distinct tool calls among parts, in the order they were first seen, each as last seen. */
export function callsOf(parts: Iterable<MessagePart>): ToolItem[] {
  let calls: ToolItem[] = [];
  for (const part of parts) if (part.kind === "tool") calls = withCall(calls, part);
  return calls;
}

const REJECTED = /^The user (rejected|dismissed)/;

/** Said of a call its reply ended without: the engine that ran it stopped first. */
export const UNFINISHED_NOTE = "未完成：内核在它结束前已停止";

/**
 * `waiting` holds the call ids of the permission cards and questions open now; `ended` says the
 * reply is over, so a call still running has been left behind by its engine.
 */
export function callState(
  call: ToolItem,
  waiting: ReadonlySet<string> = new Set(),
  ended = false,
): CallState {
  if (call.status === "error") return REJECTED.test(call.error) ? "rejected" : "failed";
  if (call.status === "completed") return "done";
  if (call.callId && waiting.has(call.callId)) return "waiting";
  return ended ? "failed" : "running";
}

const str = (value: unknown): string => (typeof value === "string" ? value : "");
const num = (value: unknown): number | undefined =>
  typeof value === "number" && Number.isFinite(value) ? value : undefined;
const list = (value: unknown): unknown[] => (Array.isArray(value) ? value : []);
const fields = (value: unknown): Record<string, unknown> =>
  value !== null && typeof value === "object" ? (value as Record<string, unknown>) : {};

/** Relative to the workspace inside it; outside it the absolute path, with its "/". */
export function shownPath(path: string, workspace: string): string {
  if (!path) return "";
  const root = workspace.replace(/\/+$/, "");
  if (root && path === root) return ".";
  if (root && path.startsWith(root + "/")) return path.slice(root.length + 1);
  return path;
}

/** "1.2 秒", "850 毫秒", "2 分 5 秒". */
export function durationText(ms: number): string {
  if (ms < 1000) return Math.max(0, Math.round(ms)) + " 毫秒";
  const seconds = ms / 1000;
  if (seconds < 60) return seconds.toFixed(1) + " 秒";
  const whole = Math.round(seconds);
  return Math.floor(whole / 60) + " 分 " + (whole % 60) + " 秒";
}

export function sizeText(chars: number): string {
  if (chars < 1024) return chars + " B";
  if (chars < 1024 * 1024) return (chars / 1024).toFixed(1) + " KB";
  return (chars / 1024 / 1024).toFixed(1) + " MB";
}

/** One file a call changed, with its counts and, where known, its diff. */
export interface ChangedFile {
  path: string;
  added: number;
  removed: number;
  diff: string;
}

/** What a row shows: the tool's name, its target on one line, a short figure, and open, details. */
export interface CallSummary {
  /** The tool as the user reads it: its own name, or "server · tool" for an MCP tool. */
  name: string;
  target: string;
  /** "第 1–2 行", "3 个匹配", "退出码 0", "2.1 KB"; "" when there is none. */
  figure: string;
  files: ChangedFile[];
  /** The folder a command ran in, when it is not the workspace. */
  folder: string;
  /** Matches of a search, one per line. */
  matches: string[];
}

const counted = (diff: string, sign: "+" | "-") =>
  diff.split("\n").filter((line) => line.startsWith(sign) && !line.startsWith(sign.repeat(3) + " ")).length;

/** A new file's content as a diff that adds every line; the row names the file already. */
export function additionDiff(content: string): string {
  const lines = content === "" ? [] : content.replace(/\n$/, "").split("\n");
  return ["@@ -0,0 +1," + lines.length + " @@", ...lines.map((l) => "+" + l)].join("\n");
}

function changedFiles(call: ToolItem, workspace: string): ChangedFile[] {
  const { input, metadata } = call;
  const file = (path: string, diff: string, added?: number, removed?: number): ChangedFile => ({
    path: shownPath(path, workspace),
    added: added ?? counted(diff, "+"),
    removed: removed ?? counted(diff, "-"),
    diff,
  });
  const filediff = fields(metadata.filediff);
  switch (call.tool) {
    case "write": {
      const path = str(input.filePath) || str(metadata.filepath);
      return [file(path, additionDiff(str(input.content)))];
    }
    case "edit":
    case "multiedit": {
      const path = str(input.filePath) || str(filediff.file);
      const diff = str(metadata.diff);
      return [file(path, diff, num(filediff.additions), num(filediff.deletions))];
    }
    case "apply_patch": {
      const files = list(metadata.files).map(fields);
      if (files.length)
        return files.map((f) =>
          file(str(f.filePath) || str(f.relativePath), str(f.diff), num(f.additions), num(f.deletions)),
        );
      return [file("", str(metadata.diff))].filter((f) => f.diff !== "");
    }
    default:
      return [];
  }
}

/** The paths a search answered with, one per line, without the engine's notes around them. */
function matchLines(call: ToolItem): string[] {
  return call.output
    .split("\n")
    .map((line) => line.trimEnd())
    .filter((line) => line !== "" && !/^(Found \d+ match|No files found|\(Results are truncated)/.test(line));
}

function matchCount(call: ToolItem, matches: string[]): number {
  const own = num(call.metadata.matches) ?? num(call.metadata.count);
  return own ?? matches.length;
}

/** "server · tool" for an MCP tool named "server_tool" by the engine, when its server is known. */
function toolName(call: ToolItem, servers: readonly string[]): string {
  for (const server of servers) {
    if (call.tool.startsWith(server + "_")) return server + " · " + call.tool.slice(server.length + 1);
  }
  return call.tool;
}

export function summarize(
  call: ToolItem,
  workspace: string,
  mcpServers: readonly string[] = [],
): CallSummary {
  const { input, metadata } = call;
  const summary: CallSummary = {
    name: toolName(call, mcpServers),
    target: "",
    figure: "",
    files: [],
    folder: "",
    matches: [],
  };
  switch (call.tool) {
    case "read": {
      summary.target = shownPath(call.linkPath || str(input.filePath), workspace);
      const display = fields(metadata.display);
      const first = num(display.lineStart);
      const last = num(display.lineEnd);
      if (first !== undefined && last !== undefined) summary.figure = "第 " + first + "–" + last + " 行";
      else if (num(input.offset) !== undefined) summary.figure = "自第 " + String(input.offset) + " 行";
      break;
    }
    case "glob":
    case "grep":
    case "list": {
      summary.target = str(input.pattern) || shownPath(str(input.path), workspace) || ".";
      if (call.status === "completed") {
        summary.matches = matchLines(call);
        summary.figure = matchCount(call, summary.matches) + " 个匹配";
      }
      break;
    }
    case "write":
    case "edit":
    case "multiedit":
    case "apply_patch": {
      summary.files = changedFiles(call, workspace);
      summary.target = summary.files.map((f) => f.path).join("，");
      break;
    }
    case "bash": {
      summary.target = str(input.command);
      const folder = str(input.workdir);
      const shown = shownPath(folder, workspace);
      if (folder && shown !== ".") summary.folder = shown;
      const exit = num(metadata.exit);
      if (exit !== undefined) summary.figure = "退出码 " + exit;
      break;
    }
    case "webfetch":
    case "websearch": {
      summary.target = str(input.url) || str(input.query);
      if (call.status === "completed") summary.figure = sizeText(call.output.length);
      break;
    }
    case "todowrite": {
      const todos = todosOf(call);
      summary.target = todos.find((t) => t.status === "in_progress")?.content ?? "";
      if (todos.length) summary.figure = todoFigure(todos);
      break;
    }
    case "task": {
      const type = str(input.subagent_type);
      summary.target = (type ? type + " · " : "") + (str(input.description) || call.title);
      break;
    }
    case "question": {
      const questions = readQuestionInfos(input.questions);
      summary.target = questions.map((q) => q.header || q.question).join("，");
      const answers = list(metadata.answers).map((a) => list(a).map(str).join("、"));
      if (call.status === "completed") summary.figure = answers.some(Boolean) ? answers.join("；") : "已回答";
      break;
    }
    default:
      summary.target = call.title;
  }
  return summary;
}

/** The output as shown: cut at the terminal's cap, with the note saying so. */
export function cappedOutput(text: string): { text: string; truncated: boolean } {
  return text.length > OUTPUT_LIMIT
    ? { text: text.slice(0, OUTPUT_LIMIT), truncated: true }
    : { text, truncated: false };
}

/** The last lines of a running command, as the engine reports them so far. */
export function runningTail(call: ToolItem): string {
  const output = str(call.metadata.output);
  return output.replace(/\n+$/, "").split("\n").slice(-RUNNING_TAIL_LINES).join("\n");
}

/** Input or output as text: a JSON value indented, a string as it is. */
export function formatted(value: unknown): string {
  if (typeof value === "string") return value;
  if (value === undefined) return "";
  try {
    return JSON.stringify(value, null, 2);
  } catch {
    return String(value);
  }
}

/** Time a call took, or has been running, in milliseconds; undefined before it started. */
export function elapsed(call: ToolItem, now: number): number | undefined {
  if (call.start === undefined) return undefined;
  return (call.end ?? now) - call.start;
}

/** A call's place in its reply's text, by the call's key: the length of the text before it. */
export type CallPlaces = Readonly<Record<string, number>>;

export const callKeyOf = key;

/** A stretch of a reply: its text between calls, or the calls made at one place. */
export type ReplyPiece = { kind: "text"; text: string } | { kind: "calls"; calls: ToolItem[] };

/**
 * The reply's text cut where its calls were made, in order. A call of no known place comes first,
 * as the rows sat above the text before places were kept.
 */
export function replyPieces(text: string, calls: readonly ToolItem[], places?: CallPlaces): ReplyPiece[] {
  const placed = calls
    .map((call, order) => ({ call, order, at: Math.min(Math.max(places?.[key(call)] ?? 0, 0), text.length) }))
    .sort((a, b) => a.at - b.at || a.order - b.order);
  const pieces: ReplyPiece[] = [];
  let from = 0;
  for (const { call, at } of placed) {
    const before = text.slice(from, at);
    if (before.trim()) pieces.push({ kind: "text", text: before });
    from = at;
    const last = pieces[pieces.length - 1];
    if (last?.kind === "calls" && !before.trim()) last.calls.push(call);
    else pieces.push({ kind: "calls", calls: [call] });
  }
  const rest = text.slice(from);
  if (rest.trim() || pieces.length === 0) pieces.push({ kind: "text", text: rest });
  return pieces;
}

/** The places of the calls among `parts`, over the texts they follow joined by `separator`. */
export function placesOf(parts: Iterable<MessagePart>, separator: string): Record<string, number> {
  const places: Record<string, number> = {};
  let length = 0;
  let texts = 0;
  for (const part of parts) {
    if (part.kind === "text" && part.text !== "" && !part.synthetic) {
      length += (texts++ ? separator.length : 0) + part.text.length;
    } else if (part.kind === "tool") {
      const k = key(part);
      if (k && !(k in places)) places[k] = length;
    }
  }
  return places;
}
