// The main column's conversation: thread, permission cards and composer.
import type { ActionContext } from "../../workbench/actions/actions";
import { retryRestore } from "../../workbench/history/restore";
import { answerPermission } from "../../workbench/turns/permissions";
import { answerQuestion, skipQuestion } from "../../workbench/turns/questions";
import type { TurnKit } from "../../workbench/turns/runtime";
import {
  editInQueue,
  moveInQueue,
  removeFromQueue,
  resumeOpenQueue,
  runTurn,
  sendQueuedNow,
  submitComposer,
} from "../../workbench/turns/queue-steps";
import { openGatewaySettings } from "../../workbench/turns/retry";
import { stopTurn } from "../../workbench/turns/stop";
import {
  askTurnUndo,
  cancelTurnUndo,
  confirmTurnUndo,
  restoreTurn,
  toggleSharedFile,
} from "../../workbench/turns/turn-undo";
import {
  cancelEdit,
  confirmEdit,
  restoreRewind,
  setEditText,
  startEdit,
  submitEdit,
} from "../../workbench/turns/edit-resend";
import { forkConversation } from "../../workbench/turns/fork";
import { retryReply, retryWithPickedModel, showVersion } from "../../workbench/turns/retry-reply";
import { TurnUndoDialog } from "../dialogs/TurnUndoDialog";
import { ImageDialog } from "../dialogs/ImageDialog";
import { DropAskDialog } from "../dialogs/DropAskDialog";
import { attachDropped, cancelDropped } from "../../workbench/composer/drop";
import { Composer } from "../composer/Composer";
import { QueueList } from "../composer/QueueList";
import { TurnNotice } from "../composer/TurnNotice";
import { dismissNotice } from "../../workbench/turns/shared-folder";
import { ContextNotice } from "../composer/ContextNotice";
import { EngineFailedBar } from "../frame/EngineFailedBar";
import { ErrorBar } from "../frame/ErrorBar";
import { FindBar } from "./FindBar";
import { MergeConflicts } from "./MergeConflicts";
import { PermissionCards } from "./PermissionCards";
import { QuestionCards } from "./QuestionCards";
import { TodoPill } from "./TodoPill";
import { Thread } from "./Thread";

export function ConversationPane({ kit, ctx }: { kit: TurnKit; ctx: ActionContext }) {
  const { wb } = kit;
  const onStarter = (prompt: string) => {
    wb.state.conversation.composerText.value = prompt;
    ctx.focusComposer();
  };
  return (
    <div class="conversation-pane">
      <FindBar wb={wb} />
      <Thread
        wb={wb}
        live={wb.derived.openTurn.value.live}
        onStarter={onStarter}
        onRetry={(id) => retryRestore(kit, id)}
        onUndoTurn={(key) => void askTurnUndo(kit, key)}
        onRestoreTurn={(key) => void restoreTurn(kit, key)}
        onFailure={{ retry: (id) => void retryReply(kit, id), openSettings: () => openGatewaySettings(kit) }}
        onMessage={{
          edit: (id) => startEdit(kit, id),
          fork: (id) => void forkConversation(kit, id),
          retry: (id) => void retryReply(kit, id),
          retryPick: (id) => retryWithPickedModel(kit, id),
        }}
        onShowVersion={(turn, index) => showVersion(kit, turn, index)}
        onEdit={{
          text: (text) => setEditText(kit, text),
          submit: () => void submitEdit(kit),
          cancel: () => cancelEdit(kit),
        }}
        onRestoreRewind={() => void restoreRewind(kit)}
        after={
          <QuestionCards
            wb={wb}
            on={{
              answer: (question, answers) =>
                void answerQuestion(kit, question, answers, (text) => runTurn(kit, text)),
              skip: (question) => void skipQuestion(kit, question),
            }}
          />
        }
      />
      <EngineFailedBar />
      <ErrorBar />
      <MergeConflicts wb={wb} />
      <TurnNotice wb={wb} onDismiss={() => dismissNotice(kit, wb.state.conversation.openId.value)} />
      <PermissionCards wb={wb} onAnswer={(request, reply) => void answerPermission(kit, request, reply)} />
      <TodoPill wb={wb} live={wb.derived.openTurn.value.live} />
      <QueueList
        wb={wb}
        on={{
          sendNow: (id) => sendQueuedNow(kit, id),
          remove: (id) => removeFromQueue(wb, id),
          edit: (id, text) => editInQueue(wb, id, text),
          move: (id, delta) => moveInQueue(wb, id, delta),
          resume: () => resumeOpenQueue(kit),
        }}
      />
      <ContextNotice wb={wb} onCompact={() => ctx.compact()} />
      <Composer
        ctx={ctx}
        send={(choice) => submitComposer(kit, choice)}
        stop={() => stopTurn(kit)}
        pickFile={(title) => kit.ports.pickFile(title)}
      />
      {wb.state.views.dropAsk.value ? (
        <DropAskDialog
          names={wb.state.views.dropAsk.value.files.map((f) => f.name)}
          onAttach={() => void attachDropped(wb)}
          onCancel={() => cancelDropped(wb)}
        />
      ) : null}
      {wb.state.views.imagePreview.value ? (
        <ImageDialog
          image={wb.state.views.imagePreview.value}
          onClose={() => (wb.state.views.imagePreview.value = null)}
        />
      ) : null}
      {wb.state.views.turnUndo.value ? (
        <TurnUndoDialog
          ask={wb.state.views.turnUndo.value}
          onCancel={() => cancelTurnUndo(kit)}
          onConfirm={() =>
            void (wb.state.views.turnUndo.value?.edit ? confirmEdit(kit) : confirmTurnUndo(kit))
          }
          onToggleShared={(path) => toggleSharedFile(kit, path)}
        />
      ) : null}
    </div>
  );
}
