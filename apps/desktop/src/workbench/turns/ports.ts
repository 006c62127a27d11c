// What turns need from the outside beyond the workbench's own dependencies: the engine client,
// the direct chat client, the terminal command, the file dialog and a frame scheduler.
import type { TextPieces } from "../../engine/stream/part-texts";
import type { ToolItem } from "../../engine/message-reader";
import type { EngineMessage, EngineSession, SessionStatus } from "../../engine/types";
import type { PromptFile } from "../../engine/prompt";
import type { QuestionRequest } from "../../engine/questions";
import type { TurnChanges, TurnDirection } from "../../host/commands";
import type { AgentMode, Effort, EngineConnection } from "../types";
import type { PermissionRequest } from "./labels";

export type { PromptFile };

export interface SendResult {
  text: string;
  tools: number;
  /** The answer's tool parts as they ended: the stream may not have told the last update yet. */
  calls?: ToolItem[];
  tokens: number;
  error?: string;
  errorStatus?: number;
}

export interface StreamCallbacks {
  onText?(text: string, pieces?: TextPieces): void;
  onReasoning?(text: string): void;
  onTool?(part: ToolItem): void;
  onError?(message: string): void;
  onStatus?(status: SessionStatus): void;
  onChildSession?(sessionId: string): void;
  onChildTool?(sessionId: string, part: ToolItem): void;
  /** The engine compacted the session on its own during the turn. */
  onCompacted?(): void;
}

export interface EventStreamHandle {
  opened: Promise<void>;
  close(): void;
}

export interface EnginePort {
  createSession(c: EngineConnection, directory: string): Promise<string>;
  sendPrompt(
    c: EngineConnection,
    sessionId: string,
    directory: string,
    text: string,
    modelId: string,
    effort: Effort,
    onPermissions: (list: PermissionRequest[]) => void,
    agent: AgentMode,
    options: {
      messageId: string;
      files?: PromptFile[];
      onQuestions?: (list: QuestionRequest[]) => void;
      belongs?: (session: unknown) => boolean;
    },
  ): Promise<SendResult>;
  openEventStream(
    c: EngineConnection,
    directory: string,
    sessionId: string,
    callbacks: StreamCallbacks,
  ): EventStreamHandle;
  getSession(c: EngineConnection, sessionId: string, directory: string): Promise<unknown>;
  replyPermission(
    c: EngineConnection,
    permissionId: string,
    directory: string,
    reply: PermissionReply,
  ): Promise<void>;
  /** The engine's pending questions over every session of the directory. */
  listQuestions(c: EngineConnection, directory: string): Promise<QuestionRequest[]>;
  replyQuestion(
    c: EngineConnection,
    requestId: string,
    directory: string,
    answers: string[][],
  ): Promise<void>;
  rejectQuestion(c: EngineConnection, requestId: string, directory: string): Promise<void>;
  summarizeSession(c: EngineConnection, sessionId: string, directory: string, modelId: string): Promise<void>;
  listMessages(c: EngineConnection, sessionId: string, directory: string): Promise<EngineMessage[]>;
  /** Root sessions of the workspace, newest first. */
  listSessions(c: EngineConnection, directory: string): Promise<EngineSession[]>;
  renameSession(c: EngineConnection, sessionId: string, directory: string, title: string): Promise<void>;
  deleteSession(c: EngineConnection, sessionId: string, directory: string): Promise<void>;
  /** Stops the session's running turn; its prompt request then answers with an aborted message. */
  abortSession(c: EngineConnection, sessionId: string, directory: string): Promise<void>;
  /** Hides the user message `messageId` and everything after it from the model. */
  revertSession(c: EngineConnection, sessionId: string, directory: string, messageId: string): Promise<void>;
  /** Brings back whatever the session's revert hid. */
  unrevertSession(c: EngineConnection, sessionId: string, directory: string): Promise<void>;
  /** A copy of the session's messages before `beforeMessageId` (all when none), as a new session. */
  forkSession(
    c: EngineConnection,
    sessionId: string,
    directory: string,
    beforeMessageId?: string,
  ): Promise<string>;
}

/** The host's snapshots of a workspace around each turn, keyed by the turn's user message id. */
export interface TurnFilesPort {
  snapshot(path: string): Promise<string>;
  record(path: string, key: string, before: string, after: string): Promise<void>;
  changes(path: string, key: string, direction: TurnDirection): Promise<TurnChanges>;
  /** Leaves the paths in `keep` as they are. */
  apply(path: string, key: string, direction: TurnDirection, keep?: readonly string[]): Promise<TurnChanges>;
}

export type PermissionReply = "once" | "always" | "reject";

export interface ChatRequest {
  model: string;
  messages: { role: string; content: string }[];
  effort?: Effort;
  signal?: AbortSignal;
}

export interface ChatReply {
  text: string;
  usage: { prompt_tokens?: number; completion_tokens?: number; total_tokens?: number };
  model?: string;
}

export interface CommandOutput {
  code: number;
  stdout: string;
  stderr: string;
}

export interface TurnPorts {
  engine: EnginePort;
  turnFiles: TurnFilesPort;
  /** A direct chat client for the gateway address and key. */
  chat(baseUrl: string, apiKey: string): { chat(request: ChatRequest): Promise<ChatReply> };
  runCommand(path: string, command: string): Promise<CommandOutput>;
  /** The platform's file dialog; null when cancelled or unavailable. */
  pickFile(title: string): Promise<string | null>;
  /** Runs `fn` before the next paint; returns a cancel function. */
  onNextFrame(fn: () => void): () => void;
}
