// Address and credentials of the running engine, as the host's opencode_start returns them.

export interface EngineConnection {
  /** "http://127.0.0.1:" + port, no trailing slash. */
  url: string;
  /** The per-start server password (48 hex characters). */
  password: string;
}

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
