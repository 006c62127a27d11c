// The turn machinery's own state: the turn running in each conversation, with its event stream and
// live reply.
import type { Workbench } from "../context";
import type { TurnState } from "../state";
import { turnStateOf } from "../turn-state";
import type { TurnRequest } from "../types";
import { createLiveReply, type LiveReply } from "./live-reply";
import { readTurnLog, TURN_LOG_KEY, type TurnWindow } from "./overlap";
import type { EventStreamHandle, TurnPorts } from "./ports";

export interface RunningTurn {
  conversationId: string | null;
  /** What the conversation shows of its turn. */
  state: TurnState;
  /** The folder the turn works in. */
  workspace: string;
  /** The prompt as sent. */
  request: TurnRequest;
  /** The engine's id for the turn's user message, chosen here; the turn's snapshots are kept under it. */
  messageId: string;
  /** The engine turn's reply placeholder, once added. */
  placeholderId: string | null;
  /** The last text the stream delivered. */
  streamedText: string;
  /** The streaming reply, drawn from `state.live`. */
  live: LiveReply;
  /** The turn's event stream while it is open. */
  stream: EventStreamHandle | null;
  /** Settles the wait for the stream when it is closed before it opened. */
  releaseStreamWait: (() => void) | null;
  stopped: boolean;
  /** Cancels the direct request and the preview's wait. */
  abort: AbortController;
  /** Set while an engine turn runs, so a stop can reach the engine session. */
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
  /** When the turn started, in milliseconds (the workbench clock). */
  startedAt: number;
}

export interface TurnRuntime {
  /** The running turn of each conversation, by conversation id ("" for none open). */
  turns: Map<string, RunningTurn>;
  /** The last of the host's snapshot steps, which run one after another. */
  turnFiles: Promise<unknown>;
  /** Engine session → its parent (null: none), as read from the engine, for routing requests. */
  parents: Map<string, string | null>;
  /** Sessions whose parent is being read. */
  parentLookups: Set<string>;
  /** When each turn with snapshots ran, this run of the app: turns in one folder can overlap. */
  turnLog: TurnWindow[];
  /** Turn key → the files its undo and redo leave alone (another turn changed them too). */
  keptFiles: Map<string, readonly string[]>;
}

/** Everything a turn step works on. */
export interface TurnKit {
  wb: Workbench;
  ports: TurnPorts;
  rt: TurnRuntime;
}

export function createTurnKit(wb: Workbench, ports: TurnPorts): TurnKit {
  // Undo after a restart still knows which turns ran beside each other.
  const stored = readTurnLog(wb.deps.settings.read(TURN_LOG_KEY));
  return {
    wb,
    ports,
    rt: {
      turns: new Map(),
      turnFiles: Promise.resolve(),
      parents: new Map(),
      parentLookups: new Set(),
      turnLog: stored.log,
      keptFiles: stored.kept,
    },
  };
}

export function nowSeconds(k: TurnKit): number {
  return Math.floor(k.wb.deps.clock.now() / 1000);
}

const keyOf = (conversationId: string | null) => conversationId ?? "";

/** The turn running in `conversationId`, if one is. */
export function runningTurn(k: TurnKit, conversationId: string | null): RunningTurn | null {
  return k.rt.turns.get(keyOf(conversationId)) ?? null;
}

/** Whether `turn` is still its conversation's running turn. */
export function isCurrent(k: TurnKit, turn: RunningTurn): boolean {
  return k.rt.turns.get(keyOf(turn.conversationId)) === turn;
}

/** A new turn of `conversationId`, made its conversation's running turn. */
export function beginTurn(
  k: TurnKit,
  fields: Pick<RunningTurn, "conversationId" | "workspace" | "request" | "messageId">,
): RunningTurn {
  const state = turnStateOf(k.wb.state, fields.conversationId);
  const turn: RunningTurn = {
    ...fields,
    state,
    placeholderId: null,
    streamedText: "",
    live: createLiveReply(k.ports.onNextFrame, state.live),
    stream: null,
    releaseStreamWait: null,
    stopped: false,
    abort: new AbortController(),
    engineSession: null,
    answered: new Set(),
    links: new Map(),
    inputs: new Map(),
    children: new Set(),
    steers: [],
    onEngine: false,
    startedAt: k.wb.deps.clock.now(),
  };
  k.rt.turns.set(keyOf(fields.conversationId), turn);
  return turn;
}

/** Forgets `turn` as its conversation's running turn, if it still is. */
export function endTurn(k: TurnKit, turn: RunningTurn): void {
  if (isCurrent(k, turn)) k.rt.turns.delete(keyOf(turn.conversationId));
}

/** Closes the turn's event stream (if open) and forgets it. */
export function closeTurnStream(turn: RunningTurn): void {
  const stream = turn.stream;
  turn.stream = null;
  stream?.close();
  turn.releaseStreamWait?.();
  turn.releaseStreamWait = null;
}
