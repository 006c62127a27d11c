// One JSON request to the engine. In desktop mode it travels through the host's HTTP client.
import { hostFetch } from "../host/fetch";
import { engineAuthorization, type EngineConnection } from "./connection";

export interface EngineRequestOptions {
  method?: string;
  /** Sent as JSON text when present. */
  body?: unknown;
  headers?: Record<string, string>;
}

function parseOrNull(text: string): unknown {
  if (!text) return null;
  try {
    return JSON.parse(text);
  } catch {
    return null;
  }
}

function refusalMessage(answer: unknown, status: number): string {
  const record = (answer !== null && typeof answer === "object" ? answer : {}) as {
    error?: { message?: unknown };
    message?: unknown;
  };
  const nested = record.error !== null && typeof record.error === "object" ? record.error.message : undefined;
  if (typeof nested === "string" && nested) return nested;
  if (typeof record.message === "string" && record.message) return record.message;
  return "内核请求失败（HTTP " + status + "）";
}

/** Resolves with the parsed answer (null when empty or not JSON); rejects on a refusal or no answer. */
export async function engineRequest<T = unknown>(
  connection: EngineConnection,
  pathWithQuery: string,
  options: EngineRequestOptions = {},
): Promise<T | null> {
  const headers: Record<string, string> = {
    ...options.headers,
    Authorization: engineAuthorization(connection),
  };
  const hasBody = options.body !== undefined;
  if (hasBody) headers["Content-Type"] = "application/json";

  let status: number;
  let text: string;
  try {
    const response = await hostFetch(connection.url + pathWithQuery, {
      method: options.method ?? "GET",
      headers,
      body: hasBody ? JSON.stringify(options.body) : undefined,
    });
    status = response.status;
    text = await response.text();
  } catch (failure) {
    // The bridge may reject with its bare error text; callers always get an Error.
    throw failure instanceof Error ? failure : new Error(String(failure));
  }

  const answer = parseOrNull(text);
  if (status < 200 || status > 299) throw new Error(refusalMessage(answer, status));
  return answer as T | null;
}
