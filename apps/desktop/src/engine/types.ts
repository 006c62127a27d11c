// Engine records, as far as the front end reads them; everything else passes through untouched.
import type { TokenCounts, ToolItem } from "./message-reader";

export type { TokenCounts } from "./message-reader";

export interface EngineSession {
  id: string;
  title?: string;
  /** US dollars. */
  cost?: number;
  tokens?: TokenCounts;
  model?: { providerID?: string; id?: string };
  /** Milliseconds since the epoch. */
  time?: { created?: number; updated?: number };
  /** Set while the session is taken back to before `messageID`: that message and all after it
   * are hidden from the model, and are deleted when the next prompt is sent. */
  revert?: { messageID?: string };
  [field: string]: unknown;
}

export interface EnginePart {
  type?: string;
  text?: unknown;
  [field: string]: unknown;
}

export interface EngineMessage {
  info?: {
    id?: string;
    role?: "user" | "assistant";
    time?: { created?: number };
    tokens?: TokenCounts;
    error?: unknown;
    [field: string]: unknown;
  };
  parts?: EnginePart[];
  [field: string]: unknown;
}

export type PermissionReply = "once" | "always" | "reject";

export interface PermissionRequest {
  id: string;
  sessionID: string;
  /** "bash", "edit", "webfetch", "external_directory", "read" or another kind. */
  permission: string;
  patterns?: string[];
  metadata?: { command?: string; filePath?: string; [field: string]: unknown };
  [field: string]: unknown;
}

export interface EngineModel {
  name?: string;
  limit?: { context?: number };
  [field: string]: unknown;
}

export interface EngineProvider {
  id: string;
  name?: string;
  models?: Record<string, EngineModel>;
  [field: string]: unknown;
}

export interface ProviderListing {
  all: EngineProvider[];
  connected: string[];
}

export interface SkillEntry {
  name: string;
  description: string;
  /** A file path, or "<built-in>". */
  location: string;
}

export interface McpStatusEntry {
  status?: string;
  error?: string;
}

export type McpStatus = Record<string, McpStatusEntry>;

export interface EngineConfig {
  /** A plugin name, or a pair of name and options. */
  plugin?: (string | [string, unknown])[];
  [field: string]: unknown;
}

/** Digest of a finished turn. */
export interface SendResult {
  text: string;
  tools: number;
  /** The tool parts of the answer, each as it ended. */
  calls?: ToolItem[];
  /** Input plus output tokens of the last assistant message. */
  tokens: number;
  error?: string;
  /** The HTTP status the model's provider answered the failed call with, when the engine says. */
  errorStatus?: number;
}

/** A session's state as the engine reports it during a turn: working, or waiting to send the
 *  model request again (`attempt` counts from 1; `message` is the engine's reason). */
export type SessionStatus = { type: "busy" } | { type: "retry"; attempt: number; message: string };
