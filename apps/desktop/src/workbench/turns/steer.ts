// "立即发送" while a turn runs. The engine keeps a prompt sent to a busy session and answers it
// at the running turn's next step, in the same turn; elsewhere the turn is stopped and the
// message sent after it.
import { isImagePart, type PromptFile } from "../composer/images";
import { newMessageId } from "../../engine/message-id";
import { threadFromEngine } from "../history/rebuild";
import { showFailure } from "../text/error-text";
import type { EngineConnection } from "../types";
import { nowSeconds, runningTurn, type RunningTurn, type TurnKit } from "./runtime";
import { turnStateOf } from "../turn-state";
import { stopTurn } from "./stop";
import { addMessage, updateMessages } from "./thread-ops";

/** Whether `text` joined the running turn; false when there was none the engine could take it into. */
export function steerRunningTurn(
  k: TurnKit,
  text: string,
  files: PromptFile[] = [],
  conversationId: string | null = k.wb.state.conversation.openId.value,
): boolean {
  const { state: s } = k.wb;
  const turn = runningTurn(k, conversationId);
  const connection = s.engine.connection.value;
  const session = turn?.engineSession;
  if (!turn || turn.stopped || !turn.onEngine || !session || !connection) return false;
  const messageId = newMessageId();
  addMessage(s, turn.conversationId, {
    id: "u-" + messageId,
    role: "user",
    text,
    created_at: nowSeconds(k),
    ...(files.some(isImagePart) ? { images: files.filter(isImagePart) } : {}),
  });
  const sent = k.ports.engine
    .sendPrompt(
      connection,
      session,
      turn.workspace,
      text,
      s.engine.engineModel.value,
      s.engine.effort.value,
      // The running turn's own poll shows the session's permission requests.
      () => {},
      s.engine.agentMode.value,
      { messageId, files },
    )
    .catch((error: unknown) => {
      if (!turn.stopped) showFailure(turn.state, error, { source: "engine" });
    });
  turn.steers.push(sent);
  return true;
}

/**
 * Stops a turn the engine cannot take the message into and resolves once it has ended, so the
 * caller can send the message as the next turn.
 */
export async function stopForMessage(
  k: TurnKit,
  conversationId: string | null = k.wb.state.conversation.openId.value,
): Promise<void> {
  stopTurn(k, conversationId);
  const { busy } = turnStateOf(k.wb.state, conversationId);
  if (!busy.peek()) return;
  await new Promise<void>((resolve) => {
    const stop = busy.subscribe((value) => {
      if (value) return;
      queueMicrotask(() => stop());
      resolve();
    });
  });
}

/**
 * The live reply streamed every answer of a steered turn into one placeholder; once the turn
 * ends, the part from the placeholder on is read back from the engine, a reply after each prompt.
 */
export async function splitSteeredReplies(
  k: TurnKit,
  turn: RunningTurn,
  connection: EngineConnection,
  sessionId: string,
  workspace: string,
): Promise<void> {
  const conversationId = turn.conversationId;
  const placeholderId = turn.placeholderId;
  if (!conversationId || !placeholderId) return;
  const messages = await k.ports.engine.listMessages(connection, sessionId, workspace).catch(() => null);
  if (!messages) return;
  const rebuilt = threadFromEngine(messages);
  const from = rebuilt.findIndex((m) => m.id === "u-" + turn.messageId);
  if (from < 0) return;
  const model = "OpenCode · " + k.wb.state.engine.engineModel.value;
  const later = rebuilt.slice(from + 1).map((m) => (m.role === "assistant" ? { ...m, model } : m));
  updateMessages(k.wb.state, conversationId, (list) => {
    const at = list.findIndex((m) => m.id === placeholderId);
    return at < 0 ? list : [...list.slice(0, at), ...later];
  });
}
