// The turn machinery's own state: the running turn, the current event stream and the live reply.
import type { Workbench } from "../context";
import type { TurnRequest } from "../types";
import { createLiveReply, type LiveReply } from "./live-reply";
import type { EventStreamHandle, TurnPorts } from "./ports";

export interface RunningTurn {
  conversationId: string | null;
  /** The prompt as sent. */
  request: TurnRequest;
  /** The engine's id for the turn's user message, chosen here; the turn's snapshots are kept under it. */
  messageId: string;
  /** The engine path's reply placeholder, once added. */
  placeholderId: string | null;
  /** The last text the stream delivered. */
  streamedText: string;
  stopped: boolean;
  /** Cancels the direct request and the preview's wait. */
  abort: AbortController;
  /** Set while the engine path runs, so a stop can reach the engine session. */
  engineSession: string | null;
  /** Answered by the engine: ends when the engine ends. */
  onEngine: boolean;
  /** Answered by the gateway's chat endpoint directly. */
  direct?: boolean;
  /** Permission ids already answered in this turn; polls that still list them are not shown again. */
  answered: Set<string>;
  /** Tool call id → the link it was given, for calls whose link leads out of the workspace. */
  links: Map<string, string>;
  /** Tool call id → its arguments, for the permission cards to show what the call would do. */
  inputs: Map<string, Record<string, unknown>>;
  /** Sessions of the subagents the turn started: their requests are the turn's too. */
  children: Set<string>;
  /** Prompts sent into this turn while it ran; the engine answers each at the turn's next step. */
  steers: Promise<unknown>[];
}

export interface TurnRuntime {
  live: LiveReply;
  turn: RunningTurn | null;
  stream: EventStreamHandle | null;
  /** Settles the wait for the current stream when it is closed before it opened. */
  releaseStreamWait: (() => void) | null;
  /** The last of the host's snapshot steps, which run one after another. */
  turnFiles: Promise<unknown>;
}

/** Everything a turn step works on. */
export interface TurnKit {
  wb: Workbench;
  ports: TurnPorts;
  rt: TurnRuntime;
}

export function createTurnKit(wb: Workbench, ports: TurnPorts): TurnKit {
  return {
    wb,
    ports,
    rt: {
      live: createLiveReply(ports.onNextFrame),
      turn: null,
      stream: null,
      releaseStreamWait: null,
      turnFiles: Promise.resolve(),
    },
  };
}

export function nowSeconds(k: TurnKit): number {
  return Math.floor(k.wb.deps.clock.now() / 1000);
}

/** Closes the current event stream (if any) and forgets it. */
export function closeCurrentStream(k: TurnKit): void {
  const stream = k.rt.stream;
  k.rt.stream = null;
  stream?.close();
  k.rt.releaseStreamWait?.();
  k.rt.releaseStreamWait = null;
}
