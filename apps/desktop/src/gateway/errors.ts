// The one error type of GatewayClient. Callers act on `status` only (401/403 end a stored sign-in);
// everything else just shows the message.

export class CorvaneError extends Error {
  override readonly name = "CorvaneError";
  /** HTTP status of the failed reply; 0 when no reply arrived. */
  readonly status: number;
  /** The reply's `error` field, else "http_" + status, or "network_error". */
  readonly code: string;

  /** `cause`: the transport failure behind a "network_error", for the error text rule. */
  constructor(status: number, code: string, message: string, cause?: unknown) {
    super(message, cause === undefined ? undefined : { cause });
    this.status = status;
    this.code = code;
  }
}

export const NETWORK_UNAVAILABLE = "网络不可用，请稍后重试";
export const REQUEST_FAILED = "请求失败";
