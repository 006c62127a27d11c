// Fixed texts shown for replies without text, tool steps and permission requests.

export const NO_TEXT_REPLY = "（模型没有返回文本）";
export const STOPPED_REPLY = "（已停止）";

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

/** The working line while the engine waits to send the model request again, with its reason. */
export function retryNotice(attempt: number, reason: string): string {
  const oneLine = reason.trim().replace(/\s+/g, " ");
  const short = oneLine.length > 60 ? oneLine.slice(0, 59) + "…" : oneLine;
  return `模型请求失败，正在第 ${attempt} 次重试…` + (short ? `（${short}）` : "");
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
}

export function permissionTitle(request: PermissionRequest): string {
  const kind = request.permission ?? "";
  return Object.hasOwn(PERMISSION_TITLES, kind) ? PERMISSION_TITLES[kind] : "需要你的许可";
}

/** First non-empty of: the command, the file path, the patterns, the kind. */
export function permissionDetail(request: PermissionRequest): string {
  const metadata = (
    typeof request.metadata === "object" && request.metadata !== null ? request.metadata : {}
  ) as Record<string, unknown>;
  const candidates: unknown[] = [metadata.command, metadata.filePath];
  if (Array.isArray(request.patterns)) {
    candidates.push(request.patterns.filter((p): p is string => typeof p === "string").join("，"));
  }
  candidates.push(request.permission ?? "");
  for (const candidate of candidates) {
    if (typeof candidate === "string" && candidate !== "") return candidate;
  }
  return "";
}
