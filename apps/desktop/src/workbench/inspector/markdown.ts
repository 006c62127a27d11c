// A transcript a person can read again: user and assistant turns in order, tool calls as one
// short line each, the model's own Markdown (code blocks included) kept as it was written.
import { readMessage, type MessagePart, type ToolItem } from "../../engine/message-reader";
import { stampText } from "./figures";
import type { ExportMessage } from "./snapshot";

const ROLE_HEADINGS: Record<string, string> = { user: "用户", assistant: "助手" };
const DETAIL_LIMIT = 120;

const text = (value: unknown) => (typeof value === "string" ? value : "");

function oneLine(value: string): string {
  const flat = value.replace(/\s+/g, " ").trim();
  return flat.length > DETAIL_LIMIT ? flat.slice(0, DETAIL_LIMIT - 1) + "…" : flat;
}

function toolLine(part: ToolItem): string {
  const { input } = part;
  const detail =
    part.title || text(input.command) || text(input.filePath) || text(input.pattern) || text(input.url);
  return "- 工具 " + (part.tool || "?") + (detail ? "：" + oneLine(detail) : "") + "（" + part.status + "）";
}

/** A reply cut off inside a code block would swallow everything after it: close the fence. */
function closeFences(body: string): string {
  const fences = body.split("\n").filter((line) => /^\s*(```|~~~)/.test(line)).length;
  return fences % 2 === 1 ? body + "\n```" : body;
}

function messageBody(parts: MessagePart[]): string {
  const blocks: string[] = [];
  let tools: string[] = [];
  const flushTools = () => {
    if (tools.length) blocks.push(tools.join("\n"));
    tools = [];
  };
  for (const part of parts) {
    if (part.kind === "text" && !part.synthetic && part.text.trim()) {
      flushTools();
      blocks.push(closeFences(part.text.trim()));
    } else if (part.kind === "tool") {
      tools.push(toolLine(part));
    }
  }
  flushTools();
  return blocks.join("\n\n");
}

export function transcriptMarkdown(title: string, messages: ExportMessage[]): string {
  const sections = ["# " + oneLine(title || "会话")];
  for (const raw of messages) {
    // An exported message needs no id to be read again.
    const message = readMessage({ ...raw, info: { id: "export", ...raw.info } });
    if (!message) continue;
    const when = message.created > 0 ? " · " + stampText(message.created) : "";
    sections.push(
      "## " + ROLE_HEADINGS[message.role] + when + "\n\n" + (messageBody(message.parts) || "（无文本）"),
    );
  }
  return sections.join("\n\n") + "\n";
}
