// How a turn that failed, or that the user stopped, ends in the thread.
import { describeFailure, type FailureContext } from "../text/error-text";
import { randomId } from "../text/text";
import { STOPPED_REPLY } from "./labels";
import { addMessage, patchMessage } from "./thread-ops";
import { nowSeconds, type RunningTurn, type TurnKit } from "./runtime";

/** An error the engine reported for the model's answer, not a failure to reach the engine. */
export class ModelReplyError extends Error {
  constructor(
    message: string,
    /** The provider's HTTP status, when the engine gave it. */
    readonly status?: number,
  ) {
    super(message);
  }
}

/** Where a turn's failure came from, for the error text rule. */
export function turnFailureContext(turn: RunningTurn | null, error: unknown): FailureContext {
  if (error instanceof ModelReplyError)
    return { source: "gateway", ...(error.status !== undefined ? { status: error.status } : {}) };
  if (turn?.onEngine) return { source: "engine" };
  if (turn?.direct) return { source: "gateway" };
  return {};
}

/**
 * The placeholder, when there is one and nothing had streamed into it, becomes the failure;
 * otherwise a failure notice is added, after the reply that had streamed.
 */
export function endTurnWithFailure(
  k: TurnKit,
  turn: RunningTurn | null,
  conversationId: string | null,
  error: unknown,
) {
  const { text, detail, kind } = describeFailure(error, turnFailureContext(turn, error));
  const extra = {
    ...(detail ? { detail } : {}),
    ...(kind ? { failureKind: kind } : {}),
    // A command-mode command is typed again; a turn's prompt can be sent again as it was.
    ...(turn ? { retry: turn.request } : {}),
  };
  const { state } = k.wb;
  if (kind === "gateway-unreachable") state.engine.gatewayUnreachable.value = true;
  if (turn?.placeholderId && turn.streamedText) {
    endTurnAsStopped(k, turn);
  } else if (turn?.placeholderId) {
    const streamed = turn.live.current();
    patchMessage(state, conversationId, turn.placeholderId, {
      text,
      ...extra,
      streaming: false,
      error: true,
      ...(streamed && streamed.id === turn.placeholderId
        ? { reasoning: streamed.reasoning, tools: streamed.tools, calls: streamed.calls }
        : {}),
    });
    turn.live.end();
    turn.placeholderId = null;
    return;
  }
  addMessage(state, conversationId, {
    id: randomId("err-", 6),
    role: "system",
    text,
    ...extra,
    created_at: nowSeconds(k),
    error: true,
  });
}

/** A stopped turn keeps what had streamed, as a finished reply. */
export function endTurnAsStopped(k: TurnKit, turn: RunningTurn): void {
  if (!turn.placeholderId) return;
  const streamed = turn.live.current();
  const own = streamed && streamed.id === turn.placeholderId ? streamed : null;
  patchMessage(k.wb.state, turn.conversationId, turn.placeholderId, {
    text: turn.streamedText || STOPPED_REPLY,
    reasoning: own?.reasoning ?? "",
    tools: own?.tools ?? 0,
    ...(own?.calls.length ? { calls: own.calls } : {}),
    streaming: false,
  });
  turn.live.end();
  turn.placeholderId = null;
}
