// Everything after the loading card: the workbench, its turns, panels and history, and the app's
// view of them. The entry loads this chunk once the card is on screen.
import { messageActions } from "./workbench/turns/message-actions";
import { installRetryPick } from "./workbench/turns/retry-reply";
import { render } from "preact";

import { App, SignInView, WorkbenchView } from "./views/App";
import type { AppModel } from "./views/app-context";
import { ReviewPanel, slots } from "./views/slots";
import { lazyView } from "./views/lazy-view";
import { createConversationSlot } from "./views/thread/conversation-slot";
import { createAppDeps, createExtensionPorts, createTurnPorts } from "./workbench/app-deps";
import { createExtensionsPanel } from "./workbench/extensions/panel";
import { createExtensionSteps } from "./workbench/extensions/steps";
import { sendToConversation } from "./workbench/review/send-prompt";
import { messageWriter } from "./workbench/review/write-message";
import { createInspectorPorts } from "./workbench/inspector/app-ports";
import {
  createInspectorKit,
  exportConversation,
  installInspectorReload,
} from "./workbench/inspector/inspector";
import {
  deleteHistoryEntry,
  loadHistory,
  openHistoryEntry,
  renameHistoryEntry,
} from "./workbench/history/list";
import { installHistory } from "./workbench/history/restore";
import { loadSearchTexts } from "./workbench/history/search-texts";
import { compactConversation } from "./workbench/turns/compaction";
import {
  cancelClose,
  confirmClose,
  newConversation,
  openConversation,
  requestClose,
} from "./workbench/turns/conversations";
import { installTurnEndOnEngineExit } from "./workbench/turns/engine-exit";
import { installQueue } from "./workbench/turns/queue-steps";
import { installDrafts } from "./workbench/composer/drafts";
import { pageDraftStore } from "./workbench/composer/draft-store";
import { dropPlaced } from "./workbench/composer/drop";
import { onFilesDropped } from "./host/events";
import { createTurnKit } from "./workbench/turns/runtime";
import { createWorkbench } from "./workbench/workbench";
import { newWorktreeConversation, openWorktree } from "./workbench/worktrees/steps";
import { installNotificationClicks } from "./workbench/frame/notify";

/** After the workbench's chunk is in: late enough to leave the first screen alone. */
const PANEL_PRELOAD_MS = 1500;

export function boot(root: HTMLElement): void {
  const wb = createWorkbench(createAppDeps());
  const kit = createTurnKit(wb, createTurnPorts());
  const inspector = createInspectorKit(wb, createInspectorPorts());
  const uninstallInspector = installInspectorReload(inspector);
  const uninstallHistory = installHistory(kit);
  const uninstallQueue = installQueue(wb);
  const uninstallDrafts = installDrafts(wb, pageDraftStore);
  // The host takes file drops on the window (the web view hides their paths) and names them.
  const stopDrops = onFilesDropped((files) => void dropPlaced(wb, files));
  const extensions = createExtensionSteps(wb, createExtensionPorts());
  const uninstallExtensions = extensions.install();
  const endTurnsOnEngineExit = installTurnEndOnEngineExit(kit);
  const stopNotificationClicks = installNotificationClicks(wb, (id) => openConversation(kit, id));
  const uninstallRetryPick = installRetryPick(kit);
  const app: AppModel = {
    wb,
    conversations: {
      open: (id) => openConversation(kit, id),
      create: () => newConversation(kit),
      close: (id) => requestClose(kit, id),
      confirmClose: () => confirmClose(kit),
      cancelClose: () => cancelClose(kit),
    },
    history: {
      load: () => void loadHistory(kit),
      open: (session, messageId) =>
        openHistoryEntry(
          kit,
          session,
          messageId ? { messageId, query: wb.state.views.paletteQuery.value.trim() } : undefined,
        ),
      rename: (session, title) => void renameHistoryEntry(kit, session, title),
      remove: (session) => void deleteHistoryEntry(kit, session),
      prepareSearch: () => void loadHistory(kit).then(() => loadSearchTexts(kit)),
    },
    worktrees: {
      startNew: () => void newWorktreeConversation(kit),
      open: (entry) => openWorktree(kit, entry),
    },
    actions: {
      wb,
      focusComposer: () => document.querySelector<HTMLElement>("[data-composer-input]")?.focus(),
      newConversation: () => newConversation(kit),
      compact: () => void compactConversation(kit),
      exportConversation: () => void exportConversation(inspector),
      messages: messageActions(kit),
    },
    review: {
      sendPrompt: (prompt) => sendToConversation(kit, prompt),
      writeMessage: messageWriter(wb, kit.ports.chat),
    },
    // The side panels come with chunks of their own, loaded when first opened.
    slots: {
      Main: createConversationSlot(kit),
      ContextPanel: lazyView(() =>
        import("./views/context/context-slot").then((m) => m.createContextPanelSlot(inspector)),
      ),
      ExtensionsPanel: lazyView(() =>
        import("./views/extensions/extensions-slot").then((m) =>
          m.createExtensionsSlot(createExtensionsPanel(extensions)),
        ),
      ),
      ...slots,
    },
  };
  window.addEventListener("pagehide", () => {
    uninstallInspector();
    uninstallHistory();
    uninstallQueue();
    uninstallDrafts();
    stopDrops();
    uninstallExtensions();
    endTurnsOnEngineExit();
    stopNotificationClicks();
    uninstallRetryPick();
    wb.dispose();
  });

  render(<App app={app} />, root);
  // The review panel is opened often and soon: its code is read a moment after the workbench's,
  // so opening it asks the host for the review at once instead of after loading its chunk.
  void WorkbenchView.preload().then(() => setTimeout(() => void ReviewPanel.preload(), PANEL_PRELOAD_MS));
  void SignInView.preload();
}
