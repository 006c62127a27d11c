// A command typed in the composer's command mode, run in the workspace without a model call.
import { batch } from "../signals";
import { turnStateOf } from "../turn-state";
import { randomId } from "../text/text";
import { endTurnWithFailure } from "./failure";
import { addMessage, applyTitle, isUntitled, saveOpenThread } from "./thread-ops";
import { nowSeconds, type TurnKit } from "./runtime";
import { workspaceOf } from "../worktrees/workspace-of";

export const NO_FOLDER_FOR_COMMAND = "先选择一个工作区，Shell 命令会在工作区里执行";
export const NO_OUTPUT = "（无输出）";

export async function runCommandStep(k: TurnKit, command: string): Promise<void> {
  const { state: s } = k.wb;
  const conversationId = s.conversation.openId.value;
  const rename = isUntitled(s, conversationId);
  const state = turnStateOf(s, conversationId);
  batch(() => {
    s.conversation.composerText.value = "";
    state.busy.value = true;
    state.errorBar.value = null;
  });
  try {
    const folder = workspaceOf(s, conversationId) || s.workspace.defaultWorkspace.value;
    if (!folder) throw new Error(NO_FOLDER_FOR_COMMAND);
    const output = await k.ports.runCommand(folder, command);
    addMessage(s, conversationId, {
      id: randomId("sh-", 8),
      role: "assistant",
      text: output.stdout || output.stderr || NO_OUTPUT,
      created_at: nowSeconds(k),
      tools: 1,
      commandRun: { command, code: output.code, stdout: output.stdout, stderr: output.stderr },
    });
    applyTitle(s, conversationId, command, nowSeconds(k), rename);
  } catch (error) {
    endTurnWithFailure(k, null, conversationId, error);
  } finally {
    if (conversationId === s.conversation.openId.value) saveOpenThread(s);
    state.busy.value = false;
  }
}
