// Addressing the running engine: its authorisation, the workspace query and path segments.
import type { EngineConnection } from "../host/commands";

export type { EngineConnection };

/** The engine's Basic authorisation; the user name is always "opencode". */
export function engineAuthorization(connection: EngineConnection): string {
  const credentials = new TextEncoder().encode("opencode:" + connection.password);
  let binary = "";
  for (const byte of credentials) binary += String.fromCharCode(byte);
  return "Basic " + btoa(binary);
}

/** Query naming the workspace a request concerns. */
export function directoryQuery(directory: string): string {
  return "?directory=" + encodeURIComponent(directory);
}

/** Path segment for a session or permission id. */
export function segment(id: string): string {
  return encodeURIComponent(id);
}
