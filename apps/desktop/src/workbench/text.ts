// Small text rules shared by the frame, the palette and the home view.

/** The last non-empty piece of a path split at "/"; the whole path when there is none. */
export function folderName(path: string): string {
  const pieces = path.split("/").filter((piece) => piece !== "");
  return pieces.length ? pieces[pieces.length - 1] : path;
}

/** Relative time of a seconds timestamp, as of `nowSeconds`. */
export function relativeTime(timestamp: number | null | undefined, nowSeconds: number): string {
  if (!timestamp) return "";
  const d = nowSeconds - timestamp;
  if (d < 60) return "刚刚";
  if (d < 3600) return `${Math.floor(d / 60)} 分钟前`;
  if (d < 86400) return `${Math.floor(d / 3600)} 小时前`;
  if (d < 172800) return "昨天";
  return `${Math.floor(d / 86400)} 天前`;
}

/** `prefix` followed by up to `length` random base-36 characters. */
export function randomId(prefix: string, length: number): string {
  return (
    prefix +
    Math.random()
      .toString(36)
      .slice(2, 2 + length)
  );
}
