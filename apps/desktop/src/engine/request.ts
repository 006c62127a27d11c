// One JSON request to the engine. In desktop mode it travels through the host's HTTP client.
import { hostFetch } from "../host/fetch";
import { looseRecord, readJsonReply, type RefusedReply } from "../host/json-reply";
import { engineAuthorization, type EngineConnection } from "./connection";

export interface EngineRequestOptions {
  method?: string;
  /** Sent as JSON text when present. */
  body?: unknown;
  headers?: Record<string, string>;
  signal?: AbortSignal;
}

/** The refusal's own text (error.message, else message), or the fixed text with the status. */
function refusalError({ body, status }: RefusedReply): Error {
  const record = looseRecord(body) ?? {};
  const nested = looseRecord(record.error)?.message;
  if (typeof nested === "string" && nested) return new Error(nested);
  if (typeof record.message === "string" && record.message) return new Error(record.message);
  return new Error("内核请求失败（HTTP " + status + "）");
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

  try {
    const response = await hostFetch(connection.url + pathWithQuery, {
      method: options.method ?? "GET",
      headers,
      body: hasBody ? JSON.stringify(options.body) : undefined,
      signal: options.signal,
    });
    return (await readJsonReply<T>(response, refusalError)) ?? null;
  } catch (failure) {
    // The bridge may reject with its bare error text; callers always get an Error.
    throw failure instanceof Error ? failure : new Error(String(failure));
  }
}
