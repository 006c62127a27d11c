// What the inspector needs beyond the workbench: the engine's four reads and the export file.
import type { EngineMessage, EngineProvider, EngineSession } from "../../engine/types";
import type { EngineConnection } from "../types";

export interface InspectorEngine {
  /** Never fails: null when the engine gives no session. */
  getSession(c: EngineConnection, sessionId: string, directory: string): Promise<EngineSession | null>;
  listMessages(c: EngineConnection, sessionId: string, directory: string): Promise<EngineMessage[]>;
  /** Never fails: "" when unknown. */
  getSessionContext(c: EngineConnection, sessionId: string): Promise<string>;
  /** The configured providers only (the full catalogue is megabytes); never fails: [] when unknown. */
  listConfiguredProviders(c: EngineConnection, directory: string): Promise<EngineProvider[]>;
}

export interface InspectorPorts {
  engine: InspectorEngine;
  /** Writes a new file (never replacing one) and answers its full path. */
  saveSessionFile(name: string, content: string): Promise<string>;
  /** The operating system named in the generated system prompt ("Windows", "Linux", "macOS"). */
  system: string;
}
