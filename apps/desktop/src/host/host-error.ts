// A failed host command as the bridge reports it: a code the front end decides by, the text the
// user sees unchanged, and the code's own datum. Nothing decides by the text.
import { looseRecord } from "./json-reply";

/** The skill's folder already holds a SKILL.md; the detail is its path. */
export const SKILL_EXISTS = "SKILL_EXISTS";
/** Git has no name and e-mail to sign a commit with. */
export const GIT_IDENTITY_MISSING = "GIT_IDENTITY_MISSING";
/** The code of a failure nothing decides on. */
export const FAILED = "FAILED";

export class HostError extends Error {
  readonly code: string;
  /** The code's own datum (SKILL_EXISTS: the file that is there). */
  readonly detail: string | undefined;

  constructor(code: string, message: string, detail?: string) {
    super(message);
    this.name = "HostError";
    this.code = code;
    this.detail = detail;
  }
}

/** The bridge's failure value {code, message, detail?}; a bare text reads as one with no code to decide by. */
export function readHostError(value: unknown): HostError {
  const r = looseRecord(value);
  if (!r) return new HostError(FAILED, typeof value === "string" ? value : String(value));
  const message = typeof r.message === "string" ? r.message : "";
  const code = typeof r.code === "string" && r.code ? r.code : FAILED;
  return new HostError(code, message, typeof r.detail === "string" ? r.detail : undefined);
}

/** The code of a failure that carries one (a host error, a transport error), else undefined. */
export function failureCode(failure: unknown): string | undefined {
  const code = looseRecord(failure)?.code;
  return typeof code === "string" ? code : undefined;
}

/** A host error's detail, else undefined. */
export function failureDetail(failure: unknown): string | undefined {
  return failure instanceof HostError ? failure.detail : undefined;
}

/** A request the host's HTTP client could not carry out: a TypeError as the page's own fetch
 * gives, with the host's code (libcurl's, e.g. "CURLE_COULDNT_CONNECT") and the address asked. */
export class TransportError extends TypeError {
  readonly code: string;
  readonly url: string;

  constructor(code: string, message: string, url: string) {
    super(message);
    this.name = "TransportError";
    this.code = code;
    this.url = url;
  }
}
