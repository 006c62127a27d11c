// The thread's scrolling: only the messages near the viewport drawn once the thread is long,
// their measured heights standing in for the rest, and the end followed while the user has not
// scrolled away. The thread view draws what this lays out.
import { useEffect, useLayoutEffect, useRef, useState } from "preact/hooks";

import type { Workbench } from "../../workbench/context";
import { effect } from "../../workbench/signals";
import {
  coversView,
  ESTIMATED_MESSAGE_PX,
  threadLayout,
  visibleRange,
  WINDOW_FROM,
  type ThreadLayout,
} from "../../workbench/thread/thread-window";
import {
  CONTENT_SETTLE_MS,
  followsAfterScroll,
  isScrollKey,
  USER_INPUT_MS,
} from "../../workbench/thread/thread-follow";
import type { LiveSignal } from "../../workbench/turns/live-reply";
import type { ThreadMessage } from "../../workbench/types";

/** The message column's top padding, where the first message starts. */
const COLUMN_TOP_PX = 42;

export function useThreadScroll(
  wb: Workbench,
  live: LiveSignal,
  thread: readonly ThreadMessage[],
  empty: boolean,
) {
  const scroller = useRef<HTMLDivElement>(null);
  const column = useRef<HTMLDivElement>(null);
  const following = useRef(true);
  /** Measured height of each drawn message of a long thread, gap included. */
  const heights = useRef(new Map<string, number>());
  /** The viewport, relative to the first message; drawing follows it only when it must. */
  const view = useRef({ top: 0, height: 900 });
  /** What the last drawing of a long thread laid out and drew. */
  const drawn = useRef<{ layout: ThreadLayout; start: number; end: number } | null>(null);
  const [, redraw] = useState(0);
  const frame = useRef(0);
  const pending = useRef<string | null>(null);

  /** Where the thread's own scrolling last put the view (the browser clamps what is set). */
  const ownScrollTop = useRef(-1);
  /** When the user last used wheel, touch or keys in the thread, and whether a pointer is held in it. */
  const userInputAt = useRef(-Infinity);
  const pointerHeld = useRef(false);
  /** When the thread's content last changed. */
  const contentChangedAt = useRef(-Infinity);
  const noteUserInput = () => {
    userInputAt.current = performance.now();
  };
  const welcome = useRef(empty);
  welcome.current = empty;
  const scrollToEnd = () => {
    const el = scroller.current;
    if (!el) return;
    // The welcome of an empty conversation is read from its top, even when the window is too
    // short for all of it.
    el.scrollTop = welcome.current ? 0 : el.scrollHeight;
    ownScrollTop.current = el.scrollTop;
  };

  const readView = () => {
    const el = scroller.current;
    // A short thread is drawn whole: scrolling it never needs a new drawing, and reading where it
    // is scrolled would only make the browser lay out a streaming reply early. The drawing that
    // makes it long reads the view again.
    const last = drawn.current;
    if (!el || !last) return;
    view.current = { top: el.scrollTop - COLUMN_TOP_PX, height: el.clientHeight };
    if (!coversView(last.layout, last, view.current.top, view.current.height)) redraw((n) => n + 1);
  };

  useEffect(
    () =>
      effect(() => {
        // Everything that adds height at the end: follow it when following is on.
        void wb.state.conversation.thread.value;
        void wb.derived.openTurn.value.busy.value;
        void wb.derived.openTurn.value.activity.value;
        void wb.derived.openTurn.value.waiting.value;
        void live.value;
        contentChangedAt.current = performance.now();
        if (!following.current) return;
        requestAnimationFrame(() => {
          if (scroller.current && following.current) {
            scrollToEnd();
            readView();
          }
        });
      }),
    [wb, live],
  );
  useEffect(() => () => cancelAnimationFrame(frame.current), []);
  useEffect(() => {
    const el = scroller.current;
    if (!el) return;
    // The view gets shorter when a bar, a permission card or a taller composer appears below it,
    // with no scroll event: the end must stay in sight when following.
    const observer = new ResizeObserver(() => {
      if (following.current) scrollToEnd();
      readView();
    });
    observer.observe(el);
    return () => observer.disconnect();
  }, []);
  useEffect(() => {
    // Released anywhere, also outside the thread.
    const release = () => {
      pointerHeld.current = false;
    };
    window.addEventListener("pointerup", release);
    window.addEventListener("pointercancel", release);
    return () => {
      window.removeEventListener("pointerup", release);
      window.removeEventListener("pointercancel", release);
    };
  }, []);

  const onScroll = () => {
    const el = scroller.current;
    if (!el) return;
    // By the time the event for one of our own scrolls, or for one the browser made when content
    // got shorter, arrives, the end may have moved on: only the user's own scrolling decides.
    const now = performance.now();
    following.current = followsAfterScroll(following.current, {
      distanceFromEnd: el.scrollHeight - el.scrollTop - el.clientHeight,
      ours: Math.abs(el.scrollTop - ownScrollTop.current) <= 1,
      byUser: pointerHeld.current || now - userInputAt.current < USER_INPUT_MS,
      contentJustChanged: now - contentChangedAt.current < CONTENT_SETTLE_MS,
    });
    cancelAnimationFrame(frame.current);
    frame.current = requestAnimationFrame(readView);
  };

  useEffect(() => {
    const content = column.current;
    if (!content) return;
    // The content growing (a streaming reply): followed in the same frame, after its layout and
    // before it is drawn, instead of drawing the grown text first and scrolling a frame later.
    const observer = new ResizeObserver(() => {
      if (following.current) scrollToEnd();
    });
    observer.observe(content);
    return () => observer.disconnect();
  }, [empty]);

  const windowed = thread.length > WINDOW_FROM;
  const layout = windowed
    ? threadLayout(
        thread.map((m) => m.id),
        heights.current,
      )
    : null;
  const range = layout
    ? visibleRange(layout, view.current.top, view.current.height)
    : { start: 0, end: thread.length };
  drawn.current = layout ? { layout, ...range } : null;
  const above = layout ? (layout.offsets[range.start] ?? 0) : 0;
  const below = layout ? layout.total - (layout.offsets[range.end] ?? layout.total) : 0;

  const scrollToMessage = (id: string) => {
    const el = column.current?.querySelector<HTMLElement>(`[data-mid="${CSS.escape(id)}"]`);
    if (el) {
      el.scrollIntoView({ block: "center" });
      pending.current = null;
      return;
    }
    const index = thread.findIndex((m) => m.id === id);
    const box = scroller.current;
    if (!layout || index < 0 || !box) return;
    // Not drawn yet: jump near it, draw it, then place it exactly.
    box.scrollTop = layout.offsets[index] + COLUMN_TOP_PX - box.clientHeight / 2;
    pending.current = id;
    readView();
  };

  useLayoutEffect(() => {
    if (windowed && column.current && scroller.current) {
      let changed = false;
      // A message above the viewport that turns out taller or shorter than guessed would move
      // what the user looks at; the scroll offset takes the difference instead.
      let shift = 0;
      const viewTop = scroller.current.getBoundingClientRect().top;
      for (const el of column.current.querySelectorAll<HTMLElement>(":scope > [data-mid]")) {
        const id = el.dataset.mid ?? "";
        const height = el.offsetHeight;
        const known = heights.current.get(id);
        if (known === undefined || Math.abs(known - height) > 1) {
          heights.current.set(id, height);
          changed = true;
          if (!following.current && el.getBoundingClientRect().bottom <= viewTop) {
            shift += height - (known ?? ESTIMATED_MESSAGE_PX);
          }
        }
      }
      if (shift) {
        scroller.current.scrollTop += shift;
        ownScrollTop.current = scroller.current.scrollTop;
      }
      if (changed) {
        contentChangedAt.current = performance.now();
        // New heights of drawn messages move neither space above nor below them: the same
        // messages are drawn again only when they no longer cover the view, which readView tells.
        // Drawing again for every new height mounted and measured more messages in the same frame.
        const last = drawn.current;
        if (last)
          drawn.current = {
            ...last,
            layout: threadLayout(
              thread.map((m) => m.id),
              heights.current,
            ),
          };
      }
      if (following.current) scrollToEnd();
      readView();
    }
    if (pending.current) scrollToMessage(pending.current);
  });

  const handlers = {
    onScroll,
    onWheel: noteUserInput,
    onTouchMove: noteUserInput,
    onKeyDown: (e: KeyboardEvent) => {
      const target = e.target as HTMLElement;
      if (isScrollKey(e.key, target.tagName, target.isContentEditable)) noteUserInput();
    },
    onPointerDown: () => {
      pointerHeld.current = true;
    },
  };
  return { scroller, column, following, windowed, range, above, below, scrollToMessage, handlers };
}
