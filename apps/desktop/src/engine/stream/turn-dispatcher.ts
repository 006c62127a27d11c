// Turns engine events into the reply's text, reasoning and tool activity for one session's turn.
import { PartTexts } from "./part-texts";

export interface StreamCallbacks {
  /** The whole reply text so far, over every assistant message of the turn. */
  onText?: (text: string) => void;
  /** The whole reasoning so far. */
  onReasoning?: (text: string) => void;
  onTool?: (tool: string, status: string) => void;
  onError?: (message: string) => void;
}

const ENGINE_ERROR = "内核返回错误";

type Properties = Record<string, unknown>;

function record(value: unknown): Properties | undefined {
  return value !== null && typeof value === "object" ? (value as Properties) : undefined;
}

function text(value: unknown): string | undefined {
  return typeof value === "string" ? value : undefined;
}

/** Text of a session error: a string as it is; an object's data.message, message or name. */
export function sessionErrorText(error: unknown): string {
  if (typeof error === "string") return error || ENGINE_ERROR;
  const object = record(error);
  const found = text(record(object?.data)?.message) || text(object?.message) || text(object?.name) || "";
  return found || ENGINE_ERROR;
}

export class TurnDispatcher {
  private readonly assistantMessages = new Set<string>();
  private readonly texts = new PartTexts();
  private readonly reasoning = new PartTexts();
  private readonly reasoningParts = new Set<string>();

  constructor(
    private readonly sessionId: string,
    private readonly callbacks: StreamCallbacks,
  ) {}

  dispatch(event: unknown): void {
    const type = record(event)?.type;
    const properties = record(record(event)?.properties);
    if (!properties) return;
    switch (type) {
      case "message.updated":
        return this.messageUpdated(properties);
      case "message.part.updated":
        return this.partUpdated(properties);
      case "message.part.delta":
        return this.partDelta(properties);
      case "session.error":
        if (properties.sessionID === this.sessionId) {
          this.callbacks.onError?.(sessionErrorText(properties.error));
        }
        return;
    }
  }

  private messageUpdated(properties: Properties): void {
    const info = record(properties.info);
    if (info?.role === "assistant" && typeof info.id === "string") this.assistantMessages.add(info.id);
  }

  private partUpdated(properties: Properties): void {
    if (properties.sessionID !== this.sessionId) return;
    const part = record(properties.part);
    if (!part || !this.assistantMessages.has(part.messageID as string)) return;
    const id = text(part.id);
    const partText = text(part.text);
    if (part.type === "text" && partText !== undefined && id !== undefined) {
      this.callbacks.onText?.(this.texts.set(id, partText));
    } else if (part.type === "reasoning" && partText !== undefined && id !== undefined) {
      this.reasoningParts.add(id);
      this.callbacks.onReasoning?.(this.reasoning.set(id, partText));
    } else if (part.type === "tool" && typeof part.tool === "string") {
      const status = text(record(part.state)?.status) ?? "running";
      this.callbacks.onTool?.(part.tool, status);
    }
  }

  private partDelta(properties: Properties): void {
    if (properties.sessionID !== this.sessionId) return;
    const field = properties.field;
    if (field !== "text" && field !== "reasoning") return;
    if (!this.assistantMessages.has(properties.messageID as string)) return;
    const partId = properties.partID;
    const delta = properties.delta;
    if (typeof partId !== "string" || typeof delta !== "string") return;
    if (field === "reasoning" || this.reasoningParts.has(partId)) {
      // Later "text" deltas of this part then stay with the reasoning too.
      this.reasoningParts.add(partId);
      this.callbacks.onReasoning?.(this.reasoning.append(partId, delta));
    } else {
      this.callbacks.onText?.(this.texts.append(partId, delta));
    }
  }
}
