// What the extensions panel needs from the engine client and the host.
import type { EngineConnection } from "../types";

export interface ExtensionPorts {
  /** Resolves once a new engine answers at all; requests sent earlier may never be answered. */
  whenServing(c: EngineConnection): Promise<void>;
  /** Never fails: an empty object stands in. */
  getMcpStatus(
    c: EngineConnection,
    directory: string,
  ): Promise<Record<string, { status?: unknown; error?: unknown }>>;
  listSkills(
    c: EngineConnection,
    directory: string,
  ): Promise<{ name: string; description: string; location: string }[]>;
  /** Never fails: an empty object stands in. */
  getEngineConfig(c: EngineConnection, directory: string): Promise<{ plugin?: unknown }>;
  addMcpServer(c: EngineConnection, directory: string, name: string, config: unknown): Promise<void>;
  removeMcpServer(c: EngineConnection | null, directory: string, name: string): Promise<void>;
  connectMcpServer(c: EngineConnection, directory: string, name: string): Promise<void>;
  /** The app's own configuration file. */
  readConfigFile(): Promise<unknown>;
  writePlugins(plugins: unknown[]): Promise<void>;
  /** Answers the SKILL.md path; fails with the code SKILL_EXISTS, the path as its detail, when one
   * is there and not replaced. */
  installSkill(name: string, content: string, replace: boolean): Promise<string>;
}
