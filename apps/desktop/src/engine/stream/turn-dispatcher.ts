// Turns engine events into the reply's text, reasoning and tool activity for one session's turn.
//
// Text and reasoning are reported by `flush`, once per batch of events (the reader's chunk), not
// per delta: nothing can paint between the deltas of one chunk, and building the whole text for
// each of them would cost more than all the parsing. Other reports flush first, so the order of
// what the caller sees stays the order of the events.
import { readError, readPart, type ToolItem } from "../message-reader";
import type { PermissionRequest, SessionStatus } from "../types";
import { PartTexts, type TextPieces } from "./part-texts";

export interface StreamCallbacks {
  /** The whole reply text so far, over every assistant message of the turn, and its pieces. */
  onText?: (text: string, pieces: TextPieces) => void;
  /** The whole reasoning so far. */
  onReasoning?: (text: string) => void;
  /** Each update of a tool part, as read: one part goes from pending to running to its end. */
  onTool?: (part: ToolItem) => void;
  onError?: (message: string) => void;
  /** The engine's own state of the session: working, or waiting to try the model again. */
  onStatus?: (status: SessionStatus) => void;
  /** A permission request of the session, as the engine announces it, and its answer by id. */
  onPermissionAsked?: (request: PermissionRequest) => void;
  onPermissionReplied?: (requestId: string) => void;
  /** A subagent's session the turn started, once, as soon as it is known. */
  onChildSession?: (sessionId: string) => void;
  /** Each update of a tool part in a subagent's session. */
  onChildTool?: (sessionId: string, part: ToolItem) => void;
  /** The engine summarised the session's earlier messages to make room in the context. */
  onCompacted?: () => void;
}

type Properties = Record<string, unknown>;

function record(value: unknown): Properties | undefined {
  return value !== null && typeof value === "object" ? (value as Properties) : undefined;
}

function text(value: unknown): string | undefined {
  return typeof value === "string" ? value : undefined;
}

export class TurnDispatcher {
  private readonly assistantMessages = new Set<string>();
  private readonly texts = new PartTexts();
  private readonly reasoning = new PartTexts();
  private readonly reasoningParts = new Set<string>();
  private textChanged = false;
  private reasoningChanged = false;
  /** The message and part of the last delta, and whether that part is reasoning. */
  private lastDeltaMessage: string | undefined;
  private lastDeltaPart: string | undefined;
  private lastDeltaReasoning = false;
  /** Sessions of the subagents this turn started. */
  private readonly children = new Set<string>();

  constructor(
    private readonly sessionId: string,
    private readonly callbacks: StreamCallbacks,
  ) {}

  /** Reports the text and reasoning changed since the last flush. */
  flush(): void {
    if (this.reasoningChanged) {
      this.reasoningChanged = false;
      this.callbacks.onReasoning?.(this.reasoning.text);
    }
    if (this.textChanged) {
      this.textChanged = false;
      this.callbacks.onText?.(this.texts.text, this.texts.pieces);
    }
  }

  dispatch(event: unknown): void {
    const type = record(event)?.type;
    const properties = record(record(event)?.properties);
    if (!properties) return;
    switch (type) {
      case "session.created":
      case "session.updated": {
        const info = record(properties.info);
        if (info?.parentID === this.sessionId && typeof info.id === "string") this.addChild(info.id);
        return;
      }
      case "message.updated":
        return this.messageUpdated(properties);
      case "message.part.updated":
        return this.partUpdated(properties);
      case "message.part.delta":
        return this.partDelta(properties);
      case "session.status":
        return this.statusChanged(properties);
      case "permission.asked":
        if (this.ours(properties.sessionID) && typeof properties.id === "string") {
          this.flush();
          this.callbacks.onPermissionAsked?.(properties as PermissionRequest);
        }
        return;
      case "permission.replied":
        if (this.ours(properties.sessionID) && typeof properties.requestID === "string") {
          this.flush();
          this.callbacks.onPermissionReplied?.(properties.requestID);
        }
        return;
      case "session.compacted":
        if (properties.sessionID === this.sessionId) {
          this.flush();
          this.callbacks.onCompacted?.();
        }
        return;
      case "session.error":
        if (properties.sessionID === this.sessionId) {
          this.flush();
          this.callbacks.onError?.(readError(properties.error ?? "")?.text ?? "");
        }
        return;
    }
  }

  private ours(session: unknown): boolean {
    return session === this.sessionId || (typeof session === "string" && this.children.has(session));
  }

  private addChild(id: string): void {
    if (this.children.has(id)) return;
    this.children.add(id);
    this.flush();
    this.callbacks.onChildSession?.(id);
  }

  private statusChanged(properties: Properties): void {
    if (properties.sessionID !== this.sessionId) return;
    const status = record(properties.status);
    if (status?.type !== "busy" && status?.type !== "retry") return;
    this.flush();
    this.callbacks.onStatus?.(
      status.type === "busy"
        ? { type: "busy" }
        : {
            type: "retry",
            attempt: typeof status.attempt === "number" ? status.attempt : 1,
            message: text(status.message) ?? "",
          },
    );
  }

  private messageUpdated(properties: Properties): void {
    const info = record(properties.info);
    if (info?.role === "assistant" && typeof info.id === "string") this.assistantMessages.add(info.id);
  }

  private partUpdated(properties: Properties): void {
    const session = properties.sessionID;
    if (typeof session === "string" && this.children.has(session))
      return this.childPartUpdated(session, properties);
    if (session !== this.sessionId) return;
    const part = readPart(properties.part);
    if (!part || !this.assistantMessages.has(part.messageId)) return;
    // Texts are kept by part id: one without is no part the deltas can reach.
    if (part.kind === "text" && part.id) {
      this.texts.set(part.id, part.text);
      this.textChanged = true;
    } else if (part.kind === "reasoning" && part.id) {
      this.reasoningParts.add(part.id);
      if (part.id === this.lastDeltaPart) this.lastDeltaReasoning = true;
      this.reasoning.set(part.id, part.text);
      this.reasoningChanged = true;
    } else if (part.kind === "tool") {
      // A subagent's session is named on its call before the session says anything.
      const child = part.tool === "task" ? part.metadata.sessionId : undefined;
      if (typeof child === "string" && child) this.addChild(child);
      this.flush();
      this.callbacks.onTool?.(part);
    }
  }

  private childPartUpdated(session: string, properties: Properties): void {
    const part = readPart(properties.part);
    if (part?.kind !== "tool") return;
    this.flush();
    this.callbacks.onChildTool?.(session, part);
  }

  private partDelta(properties: Properties): void {
    if (properties.sessionID !== this.sessionId) return;
    const field = properties.field;
    if (field !== "text" && field !== "reasoning") return;
    const messageId = properties.messageID;
    const partId = properties.partID;
    const delta = properties.delta;
    if (typeof messageId !== "string" || typeof partId !== "string" || typeof delta !== "string") return;
    // Deltas come in long runs on one part: comparing with the last one spares hashing each
    // delta's fresh id strings for the set lookups.
    if (messageId !== this.lastDeltaMessage) {
      if (!this.assistantMessages.has(messageId)) return;
      this.lastDeltaMessage = messageId;
    }
    if (partId !== this.lastDeltaPart) {
      this.lastDeltaPart = partId;
      this.lastDeltaReasoning = this.reasoningParts.has(partId);
    }
    if (field === "reasoning" && !this.lastDeltaReasoning) {
      // Later "text" deltas of this part then stay with the reasoning too.
      this.reasoningParts.add(partId);
      this.lastDeltaReasoning = true;
    }
    if (this.lastDeltaReasoning) {
      this.reasoning.append(partId, delta);
      this.reasoningChanged = true;
    } else {
      this.texts.append(partId, delta);
      this.textChanged = true;
    }
  }
}
