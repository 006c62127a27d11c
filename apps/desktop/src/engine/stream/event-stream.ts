// The engine's event stream for one turn. The web view reads it with its own fetch in both modes:
// the host's HTTP client would hand the body over in bridge round trips, too slow for a live reply.
import { directoryQuery, engineAuthorization, type EngineConnection } from "../connection";
import { FrameSplitter, dataEvent, frameEvent } from "./frames";
import { TurnDispatcher, type StreamCallbacks } from "./turn-dispatcher";

export type { StreamCallbacks } from "./turn-dispatcher";

export interface EventStreamHandle {
  /** Settles once the engine accepted the stream; rejects when it could not be opened. Settles on close. */
  opened: Promise<void>;
  /** Aborts the stream; nothing is reported afterwards. */
  close(): void;
  /** The reading task; always resolves. */
  reading: Promise<void>;
}

function messageOf(failure: unknown): string {
  return failure instanceof Error ? failure.message : String(failure);
}

/**
 * Turns raw body chunks into events: UTF-8 decoding across chunks, framing, JSON. `afterChunk`
 * runs once the events of a chunk have all been handed over.
 */
export class EventStreamReader {
  private readonly decoder = new TextDecoder("utf-8");
  private readonly splitter = new FrameSplitter();
  private readonly onFrame: (frame: string) => void;
  private readonly onData: (data: string) => void;

  /** `wanted`: whether an event's raw text is worth parsing; all are without it. */
  constructor(
    onEvent: (event: unknown) => void,
    private readonly afterChunk?: () => void,
    wanted: (text: string) => boolean = () => true,
  ) {
    this.onFrame = (frame) => {
      if (!wanted(frame)) return;
      const event = frameEvent(frame);
      if (event !== undefined) onEvent(event);
    };
    this.onData = (data) => {
      if (!wanted(data)) return;
      const event = dataEvent(data);
      if (event !== undefined) onEvent(event);
    };
  }

  push(chunk: Uint8Array): void {
    this.splitter.push(this.decoder.decode(chunk, { stream: true }), this.onFrame, this.onData);
    this.afterChunk?.();
  }

  end(): void {
    this.splitter.push(this.decoder.decode(), this.onFrame, this.onData);
    this.afterChunk?.();
  }
}

export interface OpenOptions {
  /** How long the engine may take to answer one try before it is asked again. */
  answerWithinMs?: number;
  tries?: number;
}

// An engine that has just started may take a request and never answer it; asked again once it is
// ready, it answers at once.
const ANSWER_WITHIN_MS = 5_000;
const TRIES = 6;

/** The stream's response, asking again while the engine takes requests without answering them. */
async function fetchEvents(url: string, init: RequestInit, closing: AbortSignal, options: OpenOptions) {
  const tries = options.tries ?? TRIES;
  for (let attempt = 1; ; attempt++) {
    const attemptAbort = new AbortController();
    const close = () => attemptAbort.abort();
    closing.addEventListener("abort", close);
    let unanswered = false;
    const timer = setTimeout(() => {
      unanswered = true;
      attemptAbort.abort();
    }, options.answerWithinMs ?? ANSWER_WITHIN_MS);
    try {
      return await fetch(url, { ...init, signal: attemptAbort.signal });
    } catch (failure) {
      closing.removeEventListener("abort", close);
      if (!unanswered || closing.aborted) throw failure;
      if (attempt >= tries) throw new Error("事件流连接超时");
    } finally {
      clearTimeout(timer);
    }
  }
}

/**
 * The stream of a folder carries every session's events, and the deltas of a long reply are most
 * of them: with several conversations at work there, each turn's stream leaves the other sessions'
 * deltas unparsed (the dispatcher would drop them), and a stream that reads no text parses none.
 */
export function wantedBy(sessionId: string, callbacks: StreamCallbacks): (text: string) => boolean {
  const readsText = callbacks.onText !== undefined || callbacks.onReasoning !== undefined;
  return (text) => !text.includes('"message.part.delta"') || (readsText && text.includes(sessionId));
}

export function openEventStream(
  connection: EngineConnection,
  directory: string,
  sessionId: string,
  callbacks: StreamCallbacks = {},
  options: OpenOptions = {},
): EventStreamHandle {
  const abort = new AbortController();
  let closed = false;
  let settled = false;
  let resolveOpened!: () => void;
  let rejectOpened!: (failure: unknown) => void;
  const opened = new Promise<void>((resolve, reject) => {
    resolveOpened = resolve;
    rejectOpened = reject;
  });
  // A failure is reported through onError; an unobserved rejection must not surface on its own.
  opened.catch(() => undefined);
  const settle = (failure?: unknown) => {
    if (settled) return;
    settled = true;
    if (failure === undefined) resolveOpened();
    else rejectOpened(failure);
  };

  const read = async () => {
    const response = await fetchEvents(
      connection.url + "/event" + directoryQuery(directory),
      { headers: { Authorization: engineAuthorization(connection), Accept: "text/event-stream" } },
      abort.signal,
      options,
    );
    if (response.status < 200 || response.status > 299 || !response.body) {
      await response.body?.cancel().catch(() => undefined);
      throw new Error("事件流连接失败（HTTP " + response.status + "）");
    }
    settle();
    const dispatcher = new TurnDispatcher(sessionId, callbacks);
    const reader = new EventStreamReader(
      (event) => dispatcher.dispatch(event),
      () => dispatcher.flush(),
      wantedBy(sessionId, callbacks),
    );
    const body = response.body.getReader();
    for (;;) {
      const { done, value } = await body.read();
      if (closed) return;
      if (done) break;
      reader.push(value);
    }
    reader.end();
  };

  const reading = read().catch((failure: unknown) => {
    if (closed) return;
    const error = failure instanceof Error ? failure : new Error(messageOf(failure));
    settle(error);
    try {
      callbacks.onError?.(error.message);
    } catch {
      // The reading task always resolves; a throwing handler has nowhere else to go.
    }
  });

  return {
    opened,
    reading,
    close() {
      if (closed) return;
      closed = true;
      // Whoever waits for the stream to open must not wait forever.
      settle();
      abort.abort();
    },
  };
}
