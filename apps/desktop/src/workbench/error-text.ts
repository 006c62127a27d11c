const FALLBACK = "请求失败，请稍后重试";

/** The one text shown for any failure the workbench reports. */
export function errorText(error: unknown): string {
  if (error instanceof Error && error.message) return error.message;
  if (typeof error === "string") return error.trim() || FALLBACK;
  if (error !== null && typeof error === "object") {
    const message = (error as { message?: unknown }).message;
    if (typeof message === "string" && message.trim()) return message.trim();
    try {
      const json = JSON.stringify(error);
      if (json && json !== "{}") return json;
    } catch {
      // cyclic or otherwise unserialisable: fall through
    }
  }
  return FALLBACK;
}
