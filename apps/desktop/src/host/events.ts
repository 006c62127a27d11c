// Events the host sends unasked: an engine that ended by itself, started again, or could not be
// started again. The host hands them to the page as JSON text in a DOM event, read once here.
import type { EngineConnection } from "./commands";
import { isDesktop } from "./mode";

export type EngineEvent =
  | { kind: "exited"; code: number | null; signal: number | null }
  | { kind: "restarted"; connection: EngineConnection }
  | { kind: "failed"; error: string; repeatedExit: boolean };

const num = (value: unknown): number | null => (typeof value === "number" ? value : null);

/** The event, or null for anything this front end does not know. */
export function parseEngineEvent(text: string): EngineEvent | null {
  let message: unknown;
  try {
    message = JSON.parse(text);
  } catch {
    return null;
  }
  if (message === null || typeof message !== "object") return null;
  const { event, detail } = message as { event?: unknown; detail?: unknown };
  const d = (detail !== null && typeof detail === "object" ? detail : {}) as Record<string, unknown>;
  switch (event) {
    case "engine-exited":
      return { kind: "exited", code: num(d.code), signal: num(d.signal) };
    case "engine-restarted":
      if (typeof d.url !== "string" || typeof d.password !== "string") return null;
      return { kind: "restarted", connection: { url: d.url, password: d.password } };
    case "engine-failed":
      return {
        kind: "failed",
        error: typeof d.error === "string" ? d.error : "",
        repeatedExit: d.cause === "repeated-exit",
      };
    default:
      return null;
  }
}

/** The tag of a clicked desktop notification, from the host's "notification-activated" event. */
export function parseNotificationClick(text: string): string | null {
  try {
    const message = JSON.parse(text) as { event?: unknown; detail?: { tag?: unknown } | null };
    if (message?.event !== "notification-activated") return null;
    return typeof message.detail?.tag === "string" ? message.detail.tag : null;
  } catch {
    return null;
  }
}

/** A file dropped on the window, as the host found it. */
export interface PlacedFile {
  path: string;
  folder: boolean;
  size: number;
  binary: boolean;
  unreadable: boolean;
  /** The image type its bytes are (the host looked at them), or null for anything else. */
  image: string | null;
}

/** The files of the host's "files-dropped" event. */
export function parseFilesDropped(text: string): PlacedFile[] | null {
  try {
    const message = JSON.parse(text) as { event?: unknown; detail?: { files?: unknown } | null };
    if (message?.event !== "files-dropped" || !Array.isArray(message.detail?.files)) return null;
    return message.detail.files.flatMap((f: unknown): PlacedFile[] => {
      const r = f !== null && typeof f === "object" ? (f as Record<string, unknown>) : {};
      if (typeof r.path !== "string") return [];
      return [
        {
          path: r.path,
          folder: r.folder === true,
          size: typeof r.size === "number" ? r.size : 0,
          binary: r.binary === true,
          unreadable: r.unreadable === true,
          image: typeof r.image === "string" ? r.image : null,
        },
      ];
    });
  } catch {
    return null;
  }
}

/** Calls `listener` with the files of each drop on the window. */
export function onFilesDropped(listener: (files: PlacedFile[]) => void): () => void {
  return onHostEvent(parseFilesDropped, listener);
}

function onHostEvent<T>(parse: (text: string) => T | null, listener: (value: T) => void): () => void {
  if (!isDesktop) return () => {};
  const handle = (event: Event) => {
    const text = (event as CustomEvent<unknown>).detail;
    if (typeof text !== "string") return;
    const parsed = parse(text);
    if (parsed !== null) listener(parsed);
  };
  document.addEventListener("corvane:event", handle);
  return () => document.removeEventListener("corvane:event", handle);
}

/** Calls `listener` with the tag of each desktop notification the user clicks. */
export function onNotificationClick(listener: (tag: string) => void): () => void {
  return onHostEvent(parseNotificationClick, listener);
}

/** Calls `listener` for each engine event; the returned function stops listening. */
export function onEngineEvent(listener: (event: EngineEvent) => void): () => void {
  return onHostEvent(parseEngineEvent, listener);
}
