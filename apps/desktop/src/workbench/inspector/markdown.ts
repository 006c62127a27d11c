// A transcript a person can read again: user and assistant turns in order, tool calls as one
// short line each, the model's own Markdown (code blocks included) kept as it was written.
import { readMessage, type MessagePart, type ToolItem } from "../../engine/message-reader";
import { callState, STATE_LABELS, summarize } from "../turns/tool-calls";
import { stampText } from "./figures";
import type { ExportMessage } from "./snapshot";

const ROLE_HEADINGS: Record<string, string> = { user: "用户", assistant: "助手" };
const DETAIL_LIMIT = 120;

const text = (value: unknown) => (typeof value === "string" ? value : "");

function oneLine(value: string): string {
  const flat = value.replace(/\s+/g, " ").trim();
  return flat.length > DETAIL_LIMIT ? flat.slice(0, DETAIL_LIMIT - 1) + "…" : flat;
}

/** A call's output in the transcript: its first lines, enough to recall what it said. */
const OUTPUT_LINES = 12;
const OUTPUT_CHARS = 1200;

function outputBlock(output: string): string {
  const trimmed = output.replace(/\s+$/, "");
  if (!trimmed) return "";
  let cut = trimmed.split("\n").slice(0, OUTPUT_LINES).join("\n");
  if (cut.length > OUTPUT_CHARS) cut = cut.slice(0, OUTPUT_CHARS);
  const more = cut.length < trimmed.length ? "\n…" : "";
  // A fence longer than any run of backticks in the output keeps the output inside it.
  const fence = "`".repeat(Math.max(3, ...Array.from(cut.matchAll(/`+/g), (m) => m[0].length + 1)));
  return "\n\n" + ["  " + fence, ...(cut + more).split("\n").map((l) => "  " + l), "  " + fence].join("\n");
}

// Listed as the thread's rows show them: name, target, state, and the output cut short.
function toolLine(part: ToolItem, workspace: string): string {
  const summary = summarize(part, workspace);
  const target = summary.target || part.title || text(part.input.url);
  const figure = summary.files.length
    ? summary.files.map((f) => "+" + f.added + " −" + f.removed).join("，")
    : summary.figure;
  const state = STATE_LABELS[callState(part)];
  const output = part.status === "error" ? part.error : part.output || text(part.metadata.output);
  return (
    "- 工具 " +
    (summary.name || "?") +
    (target ? "：" + oneLine(target) : "") +
    (figure ? " · " + figure : "") +
    "（" +
    state +
    "）" +
    outputBlock(output)
  );
}

/** A reply cut off inside a code block would swallow everything after it: close the fence. */
function closeFences(body: string): string {
  const fences = body.split("\n").filter((line) => /^\s*(```|~~~)/.test(line)).length;
  return fences % 2 === 1 ? body + "\n```" : body;
}

function messageBody(parts: MessagePart[], workspace: string): string {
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
      tools.push(toolLine(part, workspace));
    }
  }
  flushTools();
  return blocks.join("\n\n");
}

/** `workspace`: paths inside it are written relative to it, as the thread shows them. */
export function transcriptMarkdown(title: string, messages: ExportMessage[], workspace = ""): string {
  const sections = ["# " + oneLine(title || "会话")];
  for (const raw of messages) {
    // An exported message needs no id to be read again.
    const message = readMessage({ ...raw, info: { id: "export", ...raw.info } });
    if (!message) continue;
    const when = message.created > 0 ? " · " + stampText(message.created) : "";
    sections.push(
      "## " +
        ROLE_HEADINGS[message.role] +
        when +
        "\n\n" +
        (messageBody(message.parts, workspace) || "（无文本）"),
    );
  }
  return sections.join("\n\n") + "\n";
}
