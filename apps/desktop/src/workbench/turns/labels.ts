// Fixed texts shown for replies without text, tool steps and permission requests.
import { describeFailure, type FailureText } from "../text/error-text";

export const NO_TEXT_REPLY = "（模型没有返回文本）";
export const STOPPED_REPLY = "（已停止）";
/** The notice of a compaction the engine made on its own, its context being nearly full. */
export const AUTO_COMPACTED = "上下文快满了，内核已自动压缩之前的对话";

const TOOL_LABELS: Record<string, string> = {
  bash: "运行命令…",
  edit: "编辑文件…",
  write: "编辑文件…",
  multiedit: "编辑文件…",
  read: "读取文件…",
  grep: "搜索文件…",
  glob: "搜索文件…",
  list: "搜索文件…",
  webfetch: "访问网页…",
  task: "运行子任务…",
};

/** Activity label for a running tool step. */
export function toolActivityLabel(tool: string): string {
  return Object.hasOwn(TOOL_LABELS, tool) ? TOOL_LABELS[tool] : "运行 " + tool + "…";
}

/**
 * The working line while the engine waits to send the model request again: the reason in the
 * error text rule's words, or a plain notice when the reason has none; the engine's own words
 * are the detail.
 */
export function retryNotice(attempt: number, reason: string): FailureText {
  const raw = reason.trim();
  const described = describeFailure(raw, { source: "gateway" });
  // The line itself says that it tries again.
  const what = described.text.replace(/，请稍后重试$/, "");
  if (described.detail !== null) return { ...described, text: `${what}，正在第 ${attempt} 次重试…` };
  return { text: `模型请求失败，正在第 ${attempt} 次重试…`, detail: raw || null };
}

const PERMISSION_TITLES: Record<string, string> = {
  bash: "运行命令",
  edit: "修改文件",
  webfetch: "访问网络",
  external_directory: "访问项目外部目录",
  read: "读取文件",
};

/** A pending permission request as the engine lists it; only these fields are read. */
export interface PermissionRequest {
  id: string;
  sessionID?: string;
  permission?: string;
  patterns?: unknown;
  metadata?: unknown;
  tool?: unknown;
  /** Set by the turn: the workspace link the tool was given, whose real target this request names. */
  link?: string;
  /** Set by the turn: the arguments of the tool call the request belongs to, once streamed. */
  input?: Record<string, unknown>;
  /** The patterns the engine allows from then on when the answer is "always". */
  always?: unknown;
}

export function permissionTitle(request: PermissionRequest): string {
  const kind = request.permission ?? "";
  return Object.hasOwn(PERMISSION_TITLES, kind) ? PERMISSION_TITLES[kind] : "需要你的许可";
}

function metadataOf(request: PermissionRequest): Record<string, unknown> {
  return (
    typeof request.metadata === "object" && request.metadata !== null ? request.metadata : {}
  ) as Record<string, unknown>;
}

/**
 * First non-empty of: the command, the file path, the patterns, the kind. A request about a link
 * names the link as the model gave it; its target stands in `permissionLinkNote`.
 */
export function permissionDetail(request: PermissionRequest): string {
  if (request.link) return request.link;
  const metadata = metadataOf(request);
  // The engine names the file `filepath`.
  const candidates: unknown[] = [metadata.command, metadata.filePath, metadata.filepath];
  candidates.push(permissionPatterns(request), request.permission ?? "");
  for (const candidate of candidates) {
    if (typeof candidate === "string" && candidate !== "") return candidate;
  }
  return "";
}

/** "链接指向工作区外：" and the real target, for a request about a link; else null. */
export function permissionLinkNote(request: PermissionRequest): string | null {
  if (!request.link) return null;
  const metadata = metadataOf(request);
  const target = [metadata.filepath, metadata.filePath].find((p) => typeof p === "string" && p !== "");
  return "链接指向工作区外：" + (typeof target === "string" ? target : permissionPatterns(request));
}

function permissionPatterns(request: PermissionRequest): string {
  return Array.isArray(request.patterns)
    ? request.patterns.filter((p): p is string => typeof p === "string").join("，")
    : "";
}

/** The tool call a request belongs to, when it names one. */
export function permissionCallId(request: PermissionRequest): string | undefined {
  const tool = request.tool;
  if (typeof tool !== "object" || tool === null) return undefined;
  const callID = (tool as Record<string, unknown>).callID;
  return typeof callID === "string" ? callID : undefined;
}

/** What "始终允许" saves for a request: its line on the card, and whether it allows everything of its kind. */
export interface AlwaysRule {
  text: string;
  wide: boolean;
}

// Wildcards, blanks and slashes only ("*", "**/*", "* *"): nothing narrows the rule.
const WIDE_PATTERN = /^[\s*?/]*$/;

/** The rule "始终允许" would save, from the request's `always` patterns; null when it saves none. */
export function alwaysRule(request: PermissionRequest): AlwaysRule | null {
  const patterns = Array.isArray(request.always)
    ? request.always.filter((p): p is string => typeof p === "string" && p !== "")
    : [];
  if (patterns.length === 0) return null;
  return { text: "以后自动允许：" + patterns.join("，"), wide: patterns.some((p) => WIDE_PATTERN.test(p)) };
}

/** The second question before a rule that allows every request of its kind is saved. */
export function wideRuleQuestion(request: PermissionRequest): string {
  return "这条规则会让以后所有「" + permissionTitle(request) + "」请求不再询问，确定始终允许？";
}
