// A transcript a person can read again: user and assistant turns in order, tool calls as one
// short line each, the model's own Markdown (code blocks included) kept as it was written.
import { stampText } from "./figures";
import type { ExportMessage } from "./snapshot";

const ROLE_HEADINGS: Record<string, string> = { user: "用户", assistant: "助手" };
const DETAIL_LIMIT = 120;

type Part = { type?: unknown; text?: unknown; synthetic?: unknown; tool?: unknown; state?: unknown };

const text = (value: unknown) => (typeof value === "string" ? value : "");

function oneLine(value: string): string {
  const flat = value.replace(/\s+/g, " ").trim();
  return flat.length > DETAIL_LIMIT ? flat.slice(0, DETAIL_LIMIT - 1) + "…" : flat;
}

function toolLine(part: Part): string {
  const state = (part.state ?? {}) as { status?: unknown; title?: unknown; input?: Record<string, unknown> };
  const input = state.input ?? {};
  const detail =
    text(state.title) ||
    text(input.command) ||
    text(input.filePath) ||
    text(input.pattern) ||
    text(input.url);
  const status = text(state.status);
  return (
    "- 工具 " +
    (text(part.tool) || "?") +
    (detail ? "：" + oneLine(detail) : "") +
    (status ? "（" + status + "）" : "")
  );
}

/** A reply cut off inside a code block would swallow everything after it: close the fence. */
function closeFences(body: string): string {
  const fences = body.split("\n").filter((line) => /^\s*(```|~~~)/.test(line)).length;
  return fences % 2 === 1 ? body + "\n```" : body;
}

function messageBody(parts: Part[]): string {
  const blocks: string[] = [];
  let tools: string[] = [];
  const flushTools = () => {
    if (tools.length) blocks.push(tools.join("\n"));
    tools = [];
  };
  for (const part of parts) {
    if (part.type === "text" && part.synthetic !== true && text(part.text).trim()) {
      flushTools();
      blocks.push(closeFences(text(part.text).trim()));
    } else if (part.type === "tool") {
      tools.push(toolLine(part));
    }
  }
  flushTools();
  return blocks.join("\n\n");
}

export function transcriptMarkdown(title: string, messages: ExportMessage[]): string {
  const sections = ["# " + oneLine(title || "会话")];
  for (const message of messages) {
    const role = text(message.info?.role);
    const heading = ROLE_HEADINGS[role];
    if (!heading) continue;
    const time = (message.info?.time as { created?: unknown } | undefined)?.created;
    const when = typeof time === "number" && time > 0 ? " · " + stampText(time) : "";
    const parts = Array.isArray(message.parts) ? (message.parts as Part[]) : [];
    sections.push("## " + heading + when + "\n\n" + (messageBody(parts) || "（无文本）"));
  }
  return sections.join("\n\n") + "\n";
}
