// Send: the composer's text as a turn, answered by the engine, the gateway or the preview.
import type { TurnRoute } from "../derived";
import { awaitRunningEngine, engineStopsWithin } from "../agent/engine-health";
import { isTransportFailure } from "../text/error-text";
import { noticeTurnDone } from "../frame/notify";
import { newMessageId } from "../../engine/message-id";
import { batch } from "../signals";
import { finderOf } from "../finder/open";
import { mentionParts } from "../finder/mentions";
import { composerImageBlock } from "../composer/image-steps";
import { imageParts, isImagePart } from "../composer/images";
import { runDirectTurn } from "./direct-turn";
import { runEngineTurn } from "./engine-turn";
import { endTurnAsStopped, endTurnWithFailure, ModelReplyError } from "./failure";
import { runPreviewTurn } from "./preview-turn";
import { runCommandStep } from "./command-step";
import { endRewind } from "./rewind-record";
import { addMessage, isUntitled, makeConversation, saveOpenThread } from "./thread-ops";
import { beginTurn, endTurn, nowSeconds, type TurnKit } from "./runtime";
import { noteSharedFolder } from "./shared-folder";
import { turnView } from "../turn-state";
import type { TurnRequest } from "../types";
import { workspaceOf } from "../worktrees/workspace-of";
import { WORKTREE_REMOVED, worktreeBeforeFirstTurn, worktreeRemoved } from "../worktrees/steps";

// Back-off and the engine's own start-up, with room for a busy machine.
const ENGINE_RESTART_WAIT_MS = 90_000;
// How long a failed engine request waits for the host to report the engine's exit.
const EXIT_REPORT_WAIT_MS = 1_500;

export function chooseTurnRoute(k: TurnKit): TurnRoute {
  return k.wb.derived.turnRoute.value;
}

/** How a turn ended; "none" when nothing was sent as a turn (nothing to send, a command-mode command). */
export type TurnOutcome = "end" | "failure" | "stop" | "none";

/**
 * Sends `text` (a queued message, or a failed turn's request sent again), or else the composer's
 * text (which is then cleared), as a turn of `conversationId` (the open conversation by default).
 * Turns of different conversations run side by side.
 */
export async function send(
  k: TurnKit,
  text?: string | TurnRequest,
  conversationId: string | null = k.wb.state.conversation.openId.value,
): Promise<TurnOutcome> {
  const { state: s, derived } = k.wb;
  const given = typeof text === "string" ? { prompt: text, files: [] } : text;
  const prompt = (given?.prompt ?? s.conversation.composerText.value).trim();
  if (!prompt || turnView(s, conversationId).busy.value) return "none";
  if (given === undefined && s.conversation.composerMode.value === "command") {
    await runCommandStep(k, prompt);
    return "none";
  }
  const finder = finderOf(k.wb);
  if (given === undefined) {
    // Images are never left behind: a model or route that takes none stops the send.
    const blocked = composerImageBlock(k.wb);
    if (blocked) {
      s.conversation.composerNotice.value = blocked;
      return "none";
    }
  }
  // The composer's "在新工作树中": the conversation gets its worktree before its first turn.
  if (s.conversation.composerWorktree.peek() && !(await worktreeBeforeFirstTurn(k))) return "none";
  if (worktreeRemoved(k.wb)) {
    s.views.errorBar.value = WORKTREE_REMOVED;
    return "none";
  }
  const files = given?.files ?? [
    ...mentionParts(derived.activeWorkspace.value, prompt, finder.mentions.value),
    ...imageParts(s.conversation.composerImages.value),
  ];
  const images = files.filter(isImagePart);

  // The engine takes this id for the prompt: the turn's snapshots and its undo are kept under it.
  const messageId = newMessageId();
  // A worktree made for the first turn opened its conversation just now.
  let id = conversationId ?? s.conversation.openId.value;
  endRewind(k, id);
  batch(() => {
    if (id === null) {
      const created = makeConversation(nowSeconds(k));
      s.conversation.conversations.value = [created, ...s.conversation.conversations.value];
      s.conversation.openId.value = created.id;
      id = created.id;
    }
    addMessage(s, id, {
      id: "u-" + messageId,
      role: "user",
      text: prompt,
      created_at: nowSeconds(k),
      ...(images.length ? { images } : {}),
    });
    if (given === undefined) {
      s.conversation.composerText.value = "";
      s.conversation.composerImages.value = [];
      s.conversation.composerNotice.value = null;
      finder.clear();
    }
  });

  // Only a conversation whose record holds no turn yet is named after this prompt.
  const rename = isUntitled(s, id);
  const turn = beginTurn(k, {
    conversationId: id,
    workspace: workspaceOf(s, id),
    request: { prompt, files },
    messageId,
  });
  batch(() => {
    turn.state.busy.value = true;
    turn.state.errorBar.value = null;
    turn.state.errorBarDetail.value = null;
  });

  const route = chooseTurnRoute(k);
  const model = derived.selectedChatModel.value;
  let outcome: TurnOutcome = "end";
  try {
    if (route === "engine" && s.engine.connection.value) {
      // A prompt sent while the engine is being started again waits for it.
      const connection = await awaitRunningEngine(k.wb, ENGINE_RESTART_WAIT_MS, turn.abort.signal);
      turn.onEngine = true;
      noteSharedFolder(k, turn);
      await runEngineTurn(k, turn, connection, turn.workspace, prompt, rename, files);
    } else if (route === "direct" && model) {
      turn.direct = true;
      await runDirectTurn(k, turn, model, prompt, rename);
    } else {
      await runPreviewTurn(k, turn, prompt, rename);
    }
    if (turn.stopped) {
      outcome = "stop";
      endTurnAsStopped(k, turn);
    } else noticeTurnDone(k.wb, id);
  } catch (error) {
    // A request cut off by the engine's own end fails a moment before the host reports that end;
    // the turn then ends as the engine's exit rather than as a broken connection.
    if (!turn.stopped && turn.onEngine && !(error instanceof ModelReplyError) && isTransportFailure(error))
      await engineStopsWithin(k.wb, EXIT_REPORT_WAIT_MS);
    outcome = turn.stopped ? "stop" : "failure";
    if (turn.stopped) endTurnAsStopped(k, turn);
    else endTurnWithFailure(k, turn, id, error);
  } finally {
    endTurn(k, turn);
    batch(() => {
      if (id === s.conversation.openId.value) saveOpenThread(s);
      turn.state.pendingPermissions.value = [];
      turn.state.busy.value = false;
      turn.state.activity.value = null;
      turn.state.waiting.value = null;
    });
  }
  return outcome;
}
