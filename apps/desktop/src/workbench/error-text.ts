// The one rule for turning any failure into the text the user sees.

const FALLBACK = "请求失败，请稍后重试";

export function errorText(failure: unknown): string {
  if (failure instanceof Error && failure.message) return failure.message;
  if (typeof failure === "string" && failure.trim()) return failure.trim();
  if (failure !== null && typeof failure === "object") {
    const message = (failure as { message?: unknown }).message;
    if (typeof message === "string" && message.trim()) return message.trim();
    try {
      const json = JSON.stringify(failure);
      if (json && json !== "{}") return json;
    } catch {
      // Cyclic or otherwise unserialisable: fall through to the fixed text.
    }
  }
  return FALLBACK;
}
