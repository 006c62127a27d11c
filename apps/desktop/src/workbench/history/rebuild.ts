// A thread rebuilt from the engine's stored messages, drawn as the live turn drew it: one reply
// per turn (the engine keeps one message per model step), tool counts, reasoning, failures.
import {
  countTools,
  readMessages,
  type MessageError,
  type MessagePart,
  type ReadMessage,
} from "../../engine/message-reader";
import type { EngineMessage } from "../../engine/types";
import { callsOf, placesOf } from "../turns/tool-calls";
import { isImagePart } from "../composer/images";
import { NO_TEXT_REPLY, STOPPED_REPLY } from "../turns/labels";
import type { CommandRun, ThreadMessage } from "../types";

function texts(parts: MessagePart[], kind: "text" | "reasoning"): string[] {
  return parts.flatMap((p) =>
    p.kind === kind && p.text !== "" && !(p.kind === "text" && p.synthetic) ? [p.text] : [],
  );
}

const seconds = (m: ReadMessage) => Math.floor(m.created / 1000);

/** A command the engine ran for the user (its session's "shell" request): one bash tool part and nothing else. */
function commandRunOf(parts: MessagePart[]): CommandRun | null {
  if (parts.some((p) => p.kind === "text" && p.text !== "")) return null;
  const tools = parts.flatMap((p) => (p.kind === "tool" ? [p] : []));
  if (tools.length !== 1 || tools[0].tool !== "bash") return null;
  const tool = tools[0];
  const command = typeof tool.input.command === "string" ? tool.input.command : "";
  const output = tool.output || (typeof tool.metadata.output === "string" ? tool.metadata.output : "");
  const failed = tool.status === "error";
  const exit = typeof tool.metadata.exit === "number" ? tool.metadata.exit : failed ? 1 : 0;
  return { command, code: exit, stdout: output, stderr: failed ? tool.error : "" };
}

interface Reply {
  first: ReadMessage;
  text: string[];
  reasoning: string[];
  parts: MessagePart[];
  tokens: number;
  error: MessageError | null;
  model: string;
}

function finishReply(reply: Reply): ThreadMessage {
  const text = reply.text.join("\n\n");
  const error = reply.error && (reply.error.aborted ? { text: STOPPED_REPLY, aborted: true } : reply.error);
  const message: ThreadMessage = {
    id: "a-" + reply.first.id,
    role: "assistant",
    text: error && !error.aborted ? error.text : text || (error?.text ?? NO_TEXT_REPLY),
    created_at: seconds(reply.first),
    reasoning: reply.reasoning.join(""),
    tools: countTools(reply.parts),
    tokens: reply.tokens,
  };
  const calls = callsOf(reply.parts);
  if (calls.length) {
    message.calls = calls;
    message.callPlaces = placesOf(reply.parts, "\n\n");
  }
  if (reply.model) message.model = "OpenCode · " + reply.model;
  if (error && !error.aborted) message.error = true;
  return message;
}

/**
 * The engine's messages of one session, oldest first, as thread messages. `revertedFrom` is the
 * session's revert point: that user message and every later one belong to undone turns.
 */
export function threadFromEngine(
  messages: readonly EngineMessage[],
  revertedFrom: string | null = null,
): ThreadMessage[] {
  const thread: ThreadMessage[] = [];
  let reply: Reply | null = null;
  let commandTurn = false;
  const flush = () => {
    if (reply) thread.push(finishReply(reply));
    reply = null;
  };
  for (const message of readMessages(messages)) {
    const { parts } = message;
    if (message.role === "user") {
      flush();
      const text = texts(parts, "text").join("\n");
      // The engine's runs of the user's commands are announced by a user message of synthetic text only.
      commandTurn = text === "" && parts.some((p) => p.kind === "text");
      const images = parts.flatMap((p) =>
        p.kind === "file" && isImagePart(p)
          ? [{ type: "file" as const, mime: p.mime, url: p.url, filename: p.filename }]
          : [],
      );
      if (text)
        thread.push({
          id: "u-" + message.id,
          role: "user",
          text,
          created_at: seconds(message),
          ...(images.length ? { images } : {}),
        });
      continue;
    }
    const commandRun = commandTurn ? commandRunOf(parts) : null;
    if (commandRun) {
      flush();
      thread.push({
        id: "sh-" + message.id,
        role: "assistant",
        text: commandRun.stdout || commandRun.stderr || "（无输出）",
        created_at: seconds(message),
        tools: 1,
        commandRun,
      });
      continue;
    }
    const current: Reply = reply ?? {
      first: message,
      text: [],
      reasoning: [],
      parts: [],
      tokens: 0,
      error: null,
      model: "",
    };
    reply = current;
    current.text.push(...texts(parts, "text"));
    current.reasoning.push(...texts(parts, "reasoning"));
    current.parts.push(...parts);
    const tokens = message.tokens.input + message.tokens.output;
    if (tokens > 0) current.tokens = tokens;
    current.error = message.error;
    if (message.modelId) current.model = message.modelId;
  }
  flush();
  const undoneFrom = revertedFrom === null ? -1 : thread.findIndex((m) => m.id === "u-" + revertedFrom);
  return undoneFrom < 0 ? thread : thread.map((m, i) => (i >= undoneFrom ? { ...m, undone: true } : m));
}

/** The searchable text of each message of a thread rebuilt from the engine, keyed by its id. */
export function searchableTexts(thread: readonly ThreadMessage[]): { id: string; text: string }[] {
  return thread.map((m) => ({
    id: m.id,
    text: m.commandRun ? m.commandRun.command + "\n" + m.text : m.text,
  }));
}
