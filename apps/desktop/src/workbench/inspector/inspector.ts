// The inspector's steps: load the snapshot of the open conversation, export it, and the rule that
// reloads it while the panel is open. Only the newest load may store its answer, so a slow load of
// the previous conversation can never replace the current one.
import type { Workbench } from "../context";
import { errorText } from "../text/error-text";
import { effect, untracked } from "../signals";
import { engineSnapshot } from "./engine-snapshot";
import { exportFileName, type ExportFormat } from "./export-name";
import { localSnapshot } from "./local-snapshot";
import { transcriptMarkdown } from "./markdown";
import type { InspectorPorts } from "./ports";
import type { InspectorSnapshot, InspectorState } from "./snapshot";

export interface InspectorKit {
  wb: Workbench;
  ports: InspectorPorts;
  /** Counts loads; an answer is stored only when no newer load has started since. */
  generation: number;
}

export function createInspectorKit(wb: Workbench, ports: InspectorPorts): InspectorKit {
  return { wb, ports, generation: 0 };
}

function patch(k: InspectorKit, change: Partial<InspectorState>): void {
  const inspector = k.wb.state.panels.inspector;
  inspector.value = { ...inspector.peek(), ...change };
}

/** Reads the open conversation as it is now: the engine's record when it has one, else our own. */
async function readSnapshot(k: InspectorKit): Promise<InspectorSnapshot> {
  const { state, derived } = k.wb;
  const conversationId = state.conversation.openId.peek();
  const record = state.conversation.conversations.peek().find((c) => c.id === conversationId);
  const connection = state.engine.connection.peek();
  const workspace = state.workspace.workspace.peek();
  const engineModel = state.engine.engineModel.peek();
  const sessionId =
    conversationId === null ? undefined : state.conversation.engineSessions.peek()[conversationId];
  if (connection && workspace && sessionId) {
    const engine = k.ports.engine;
    const [session, messages, systemPrompt, providers] = await Promise.all([
      engine.getSession(connection, sessionId, workspace),
      engine.listMessages(connection, sessionId, workspace),
      engine.getSessionContext(connection, sessionId),
      engine.listConfiguredProviders(connection, workspace),
    ]);
    return engineSnapshot({
      conversationId,
      recordTitle: record?.title,
      engineModel,
      models: derived.models.peek(),
      session,
      messages,
      systemPrompt,
      providers,
    });
  }
  return localSnapshot({
    conversationId,
    record,
    thread: state.conversation.thread.peek(),
    engineRunning: connection !== null,
    models: derived.models.peek(),
    engineModel,
    chatModel: derived.selectedChatModel.peek(),
  });
}

type LoadOutcome = { snapshot: InspectorSnapshot } | { error: string };

async function load(k: InspectorKit): Promise<LoadOutcome> {
  const mine = ++k.generation;
  patch(k, { loading: true, status: "", exportedPath: "" });
  let outcome: LoadOutcome;
  try {
    outcome = { snapshot: await readSnapshot(k) };
  } catch (failure) {
    outcome = { error: errorText(failure) };
  }
  if (mine === k.generation) {
    // A failure keeps the previous snapshot.
    if ("snapshot" in outcome) patch(k, { snapshot: outcome.snapshot, loading: false });
    else patch(k, { status: outcome.error, loading: false });
  }
  return outcome;
}

/** Loads the snapshot of the open conversation (the panel's "刷新"). */
export async function loadSnapshot(k: InspectorKit): Promise<void> {
  await load(k);
}

/**
 * Exports the open conversation. It is read afresh first, so the file always holds the
 * conversation on screen, also when the panel was never opened or shows an older one.
 */
export async function exportConversation(k: InspectorKit, format: ExportFormat = "json"): Promise<void> {
  if (k.wb.state.panels.inspector.peek().exporting) return;
  patch(k, { exporting: true, status: "", exportedPath: "" });
  try {
    const outcome = await load(k);
    if ("error" in outcome) {
      patch(k, { status: outcome.error });
      return;
    }
    const { snapshot } = outcome;
    const name = exportFileName(snapshot.exportTitle, k.wb.deps.clock.now(), format);
    const content =
      format === "json"
        ? JSON.stringify(snapshot.exportPayload, null, 2)
        : transcriptMarkdown(
            snapshot.title,
            snapshot.exportPayload.messages,
            k.wb.state.workspace.workspace.value,
          );
    const path = await k.ports.saveSessionFile(name, content);
    patch(k, { status: "已导出到 " + path, exportedPath: path });
  } catch (failure) {
    patch(k, { status: errorText(failure), exportedPath: "" });
  } finally {
    patch(k, { exporting: false });
  }
}

/** Shows the last exported file in the file manager. */
export function revealExport(k: InspectorKit): void {
  const path = k.wb.state.panels.inspector.peek().exportedPath;
  if (path) void k.wb.deps.host.revealPath(path);
}

/** While the panel is open, it shows the open conversation of the current workspace and engine. */
export function installInspectorReload(k: InspectorKit): () => void {
  const { state } = k.wb;
  const stop = effect(() => {
    const open = state.views.sidePanel.value === "context";
    void state.conversation.openId.value;
    void state.workspace.workspace.value;
    void state.engine.connection.value;
    if (open) untracked(() => void loadSnapshot(k));
  });
  return () => {
    k.generation++;
    stop();
  };
}
