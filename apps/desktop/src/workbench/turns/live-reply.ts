// The streaming reply's text, reasoning, tool count and calls, kept apart from the thread so that a
// long reply arriving as thousands of deltas redraws only its own message, once per frame.
import type { ToolItem } from "../../engine/message-reader";
import type { TextPieces } from "../../engine/stream/part-texts";
import { signal, type ReadonlySignal, type Signal } from "../signals";

export type { TextPieces };

export interface LiveContent {
  id: string;
  text: string;
  /** `text` as the pieces it grew from, where the stream has them: read those, not the text. */
  pieces?: TextPieces;
  reasoning: string;
  tools: number;
  calls: ToolItem[];
  /** Where each call was made in `text`. */
  places?: Record<string, number>;
  /** Subagents' calls, by their session. */
  subcalls?: Record<string, ToolItem[]>;
}

/** The streaming reply as views read it. */
export type LiveSignal = ReadonlySignal<LiveContent | null>;

export interface LiveReply {
  /** What the streaming message shows; changes at most once per frame. */
  readonly shown: Signal<LiveContent | null>;
  start(id: string): void;
  update(change: Partial<Omit<LiveContent, "id">>): void;
  /** The latest content, including changes not yet shown. */
  current(): LiveContent | null;
  /** Stops showing; the message's record holds the final content from now on. */
  end(): void;
}

/** `shown` is where the reply is drawn from: the turn state of its conversation. */
export function createLiveReply(
  onNextFrame: (fn: () => void) => () => void,
  shown: Signal<LiveContent | null> = signal<LiveContent | null>(null),
): LiveReply {
  let latest: LiveContent | null = null;
  let cancelFrame: (() => void) | null = null;

  const flush = () => {
    cancelFrame = null;
    shown.value = latest;
  };

  return {
    shown,
    start(id) {
      cancelFrame?.();
      cancelFrame = null;
      latest = { id, text: "", reasoning: "", tools: 0, calls: [] };
      shown.value = latest;
    },
    update(change) {
      if (!latest) return;
      latest = { ...latest, ...change };
      cancelFrame ??= onNextFrame(flush);
    },
    current: () => latest,
    end() {
      cancelFrame?.();
      cancelFrame = null;
      latest = null;
      shown.value = null;
    },
  };
}
