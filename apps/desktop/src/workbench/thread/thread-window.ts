// Which messages of a long thread to draw: those near the viewport, with the rest standing in
// as empty space of their measured (or estimated) height.

/** Threads up to this length are drawn whole. */
export const WINDOW_FROM = 60;
/** Height of a message not drawn yet, gap included. */
export const ESTIMATED_MESSAGE_PX = 120;
/** Drawn above and below the viewport, so that scrolling shows no gaps. */
export const OVERSCAN_PX = 1200;

export interface ThreadLayout {
  /** Top of each message, from the top of the first. */
  offsets: number[];
  total: number;
}

export function threadLayout(ids: readonly string[], heights: ReadonlyMap<string, number>): ThreadLayout {
  const offsets = new Array<number>(ids.length);
  let total = 0;
  for (let i = 0; i < ids.length; i++) {
    offsets[i] = total;
    total += heights.get(ids[i]) ?? ESTIMATED_MESSAGE_PX;
  }
  return { offsets, total };
}

/** Index of the last message whose top is at or above `y` (0 when none is). */
function indexAt(offsets: readonly number[], y: number): number {
  let lo = 0;
  let hi = offsets.length - 1;
  while (lo < hi) {
    const mid = (lo + hi + 1) >> 1;
    if (offsets[mid] <= y) lo = mid;
    else hi = mid - 1;
  }
  return Math.max(0, lo);
}

/** The messages [start, end) to draw for a viewport at `top` (relative to the first message). */
export function visibleRange(
  layout: ThreadLayout,
  top: number,
  height: number,
  overscan = OVERSCAN_PX,
): { start: number; end: number } {
  const count = layout.offsets.length;
  if (count === 0) return { start: 0, end: 0 };
  // A viewport past the end (the thread just got shorter) shows the end.
  top = Math.max(0, Math.min(top, layout.total - height));
  const start = indexAt(layout.offsets, top - overscan);
  const end = Math.min(count, indexAt(layout.offsets, top + height + overscan) + 1);
  return { start, end };
}

/**
 * Whether the drawn messages [start, end) still reach at least `margin` past both edges of the
 * viewport (or the ends of the thread). While they do, scrolling needs no new drawing: redrawing
 * on every scrolled frame costs more than scrolling itself.
 */
export function coversView(
  layout: ThreadLayout,
  drawn: { start: number; end: number },
  top: number,
  height: number,
  margin = OVERSCAN_PX / 2,
): boolean {
  const count = layout.offsets.length;
  if (drawn.end > count) return false;
  top = Math.max(0, Math.min(top, layout.total - height));
  const above = drawn.start === 0 || layout.offsets[drawn.start] <= top - margin;
  const below = drawn.end === count || (layout.offsets[drawn.end] ?? layout.total) >= top + height + margin;
  return above && below;
}
