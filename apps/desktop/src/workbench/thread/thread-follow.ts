// Whether the thread keeps following its end after a scroll: the user's own scrolling decides.
// The browser moves the view too, when the content under it gets shorter (a working line or a
// card removed at the end), and by the time that scroll event arrives more messages may have
// come, so the view then looks scrolled away although nobody scrolled it.

/** Following stays on while the distance from the bottom is below this. */
export const FOLLOW_DISTANCE_PX = 90;
/** A scroll this soon after the user's wheel, touch or key input in the thread is theirs. */
export const USER_INPUT_MS = 1000;
/** A scroll this soon after the thread's content changed may be the browser's. */
export const CONTENT_SETTLE_MS = 300;

const SCROLL_KEYS = new Set(["PageUp", "PageDown", "Home", "End", "ArrowUp", "ArrowDown", " "]);

/** Whether a key pressed in the thread scrolls it: not one that works a button or field in it. */
export function isScrollKey(key: string, targetTag: string, editable: boolean): boolean {
  if (!SCROLL_KEYS.has(key) || editable) return false;
  return !["BUTTON", "INPUT", "TEXTAREA", "SELECT", "SUMMARY"].includes(targetTag.toUpperCase());
}

export interface ScrollFacts {
  distanceFromEnd: number;
  /** The position is the one the thread's own scrolling set. */
  ours: boolean;
  /** The user's wheel, touch or key input in the thread came just now, or the pointer is held in it. */
  byUser: boolean;
  /** The thread's content changed just now. */
  contentJustChanged: boolean;
}

export function followsAfterScroll(following: boolean, scroll: ScrollFacts): boolean {
  if (scroll.distanceFromEnd < FOLLOW_DISTANCE_PX) return true;
  if (scroll.ours) return following;
  // With no change to the content the browser has no reason to move the view: the user did.
  if (scroll.byUser || !scroll.contentJustChanged) return false;
  return following;
}
