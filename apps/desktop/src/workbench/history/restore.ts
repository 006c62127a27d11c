// Tabs that come back after a restart: saved whenever they change, read once after sign-in, and
// their threads read back from the engine as it answers. The window never waits for it.
import { effect, untracked } from "../signals";
import { randomId } from "../text/text";
import { nowSeconds, type TurnKit } from "../turns/runtime";
import { addMessage, patchMessage, prependMessages } from "../turns/thread-ops";
import { readSubcalls } from "../turns/engine-turn";
import { childSessions, restoreQuestions } from "../turns/questions";
import { readTurnFiles } from "../turns/turn-undo";
import type { Conversation, ThreadMessage } from "../types";
import { accountId } from "./owned";
import { threadFromEngine, searchableTexts } from "./rebuild";
import { withVersions } from "./reply-versions";
import { readSavedTabs, TABS_KEY, writeSavedTabs, type SavedTab } from "./saved-tabs";
import type { RestoreState } from "../state";

export const SESSION_GONE = "这段对话在内核里已不存在";
/** How long restored tabs wait for the engine before they offer a retry. */
export const ENGINE_WAIT_MS = 20_000;

function setRestoring(k: TurnKit, id: string, state: RestoreState | null): void {
  const next = { ...k.wb.state.history.restoring.value };
  if (state) next[id] = state;
  else delete next[id];
  k.wb.state.history.restoring.value = next;
}

function savedTabsOf(k: TurnKit): string {
  const { state } = k.wb;
  const sessions = state.conversation.engineSessions.value;
  const tabs: SavedTab[] = state.conversation.conversations.value.map((c) => ({
    id: c.id,
    title: c.title,
    workspace: c.workspace ?? state.workspace.workspace.value,
    session: c.session ?? sessions[c.id] ?? "",
    model: state.engine.engineModel.value,
    effort: state.engine.effort.value,
    agent: state.engine.agentMode.value,
    ...(c.rewind ? { rewind: c.rewind } : {}),
    ...(c.worktree ? { worktree: c.worktree } : {}),
  }));
  return writeSavedTabs({ account: accountId(state), open: state.conversation.openId.value, tabs });
}

/** Reads the thread of a restored or reopened tab from the engine. */
export async function loadThread(k: TurnKit, id: string): Promise<void> {
  const { state } = k.wb;
  const find = () => state.conversation.conversations.value.find((c) => c.id === id);
  const conversation = find();
  const connection = state.engine.connection.value;
  if (!conversation?.session) return setRestoring(k, id, null);
  if (!connection) return; // the tab keeps waiting for the engine
  const session = conversation.session;
  const directory = conversation.workspace || state.workspace.workspace.value;
  const engine = k.ports.engine;
  setRestoring(k, id, "loading");
  try {
    const [messages, info] = await Promise.all([
      engine.listMessages(connection, session, directory),
      // Without the session's revert point undone turns look live; the thread still comes back.
      engine.getSession(connection, session, directory).catch(() => null),
    ]);
    if (find()?.session !== session) return;
    const thread = withVersions(k.wb.deps.settings, session, threadFromEngine(messages, revertPoint(info)));
    prependMessages(state, id, thread);
    void restoreSubagents(k, id, thread, directory);
    void restoreQuestions(k, session, directory, thread);
    // Tabs in the background read theirs when they are opened.
    if (id === state.conversation.openId.value) void readTurnFiles(k, id, directory);
    const updated = state.history.entries.value.find((e) => e.session === session)?.updated ?? 0;
    state.history.texts.value = {
      ...state.history.texts.value,
      [session]: { updated, messages: searchableTexts(thread) },
    };
    setRestoring(k, id, null);
  } catch {
    let gone = false;
    try {
      gone = !(await engine.listSessions(connection, directory)).some((e) => e.id === session);
    } catch {
      // the engine does not answer: keep the tab and offer a retry
    }
    const current = find();
    if (current?.session !== session) return;
    if (!gone) return setRestoring(k, id, "failed");
    state.conversation.conversations.value = state.conversation.conversations.value.map((c) =>
      c.id === id ? { ...c, session: undefined } : c,
    );
    const map = { ...state.conversation.engineSessions.value };
    delete map[id];
    state.conversation.engineSessions.value = map;
    addMessage(state, id === state.conversation.openId.value ? null : id, {
      id: randomId("err-", 6),
      role: "system",
      text: SESSION_GONE,
      created_at: nowSeconds(k),
    });
    setRestoring(k, id, null);
  }
}

/** The rows of the subagents the thread's task calls started, read from their own sessions. */
async function restoreSubagents(
  k: TurnKit,
  id: string,
  thread: readonly ThreadMessage[],
  directory: string,
): Promise<void> {
  const connection = k.wb.state.engine.connection.value;
  if (!connection) return;
  for (const message of thread) {
    const children = childSessions([message]);
    if (children.size === 0) continue;
    const subcalls = await readSubcalls(k, connection, directory, children);
    if (Object.keys(subcalls).length) patchMessage(k.wb.state, id, message.id, { subcalls });
  }
}

/** The user message a session's revert starts at, if the session has one. */
function revertPoint(session: unknown): string | null {
  const id = (session as { revert?: { messageID?: unknown } } | null)?.revert?.messageID;
  return typeof id === "string" && id ? id : null;
}

export function retryRestore(k: TurnKit, id: string): void {
  setRestoring(k, id, "loading");
  void loadThread(k, id);
}

/**
 * Puts the saved tabs back (without threads) and marks those with an engine session as loading.
 * Tabs saved by another account, or by none, are dropped unseen.
 */
export function restoreTabs(k: TurnKit): void {
  const { state, deps } = k.wb;
  const read = readSavedTabs(deps.settings.read(TABS_KEY));
  if (read.notice) state.views.errorBar.value = read.notice;
  if (!read.tabs) return;
  if (!read.tabs.account || read.tabs.account !== accountId(state)) return deps.settings.write(TABS_KEY, "");
  if (read.tabs.tabs.length === 0) return;
  const { tabs, open } = read.tabs;
  const now = nowSeconds(k);
  const workspace = state.workspace.workspace.value;
  const known = new Set(state.conversation.conversations.value.map((c) => c.id));
  const restored: Conversation[] = tabs
    .filter((t) => !known.has(t.id))
    .map((t) => ({
      id: t.id,
      title: t.title,
      updated_at: now,
      messages: [],
      ...(t.session ? { session: t.session, workspace: t.workspace || workspace } : {}),
      ...(t.rewind && t.session ? { rewind: t.rewind } : {}),
      ...(t.worktree ? { worktree: t.worktree, workspace: t.worktree.path } : {}),
    }));
  const sessions = { ...state.conversation.engineSessions.value };
  const restoring = { ...state.history.restoring.value };
  for (const c of restored) {
    if (!c.session) continue;
    restoring[c.id] = "loading";
    // A session lives in its own workspace; turns in another one start a new session.
    if (c.workspace === workspace || (c.worktree && c.workspace === c.worktree.path))
      sessions[c.id] = c.session;
  }
  state.conversation.conversations.value = [...state.conversation.conversations.value, ...restored];
  state.conversation.engineSessions.value = sessions;
  state.history.restoring.value = restoring;
  if (state.conversation.openId.value === null) {
    state.conversation.openId.value = open;
    state.conversation.thread.value = [];
  }
}

/** Loads every waiting tab, the open one first so that it is drawn soonest. */
async function loadWaiting(k: TurnKit): Promise<void> {
  const { state } = k.wb;
  const waiting = Object.keys(state.history.restoring.value);
  const open = state.conversation.openId.value;
  if (open && waiting.includes(open)) await loadThread(k, open);
  // One after another: each tab's messages are read and built in a task of their own, so ten
  // restored tabs never land in one frame.
  for (const id of waiting.filter((other) => other !== open)) await loadThread(k, id);
}

/**
 * Restores the tabs once after sign-in (never in the preview), saves them whenever they change
 * from then on, and reads the threads whenever an engine connection arrives.
 */
export function installHistory(k: TurnKit): () => void {
  const { state, deps } = k.wb;
  let restored = false;
  let lastSaved = "";
  let waitTimer: unknown = null;
  const stops = [
    effect(() => {
      if (restored || state.account.signIn.value !== "ready" || state.account.previewMode.value) return;
      restored = true;
      untracked(() => {
        restoreTabs(k);
        lastSaved = deps.settings.read(TABS_KEY);
        if (Object.keys(state.history.restoring.value).length === 0 || state.engine.connection.value) return;
        waitTimer = deps.timers.setTimeout(() => {
          if (state.engine.connection.value) return;
          const failed: Record<string, RestoreState> = {};
          for (const id of Object.keys(state.history.restoring.value)) failed[id] = "failed";
          state.history.restoring.value = failed;
        }, ENGINE_WAIT_MS);
      });
    }),
    effect(() => {
      const connection = state.engine.connection.value;
      void state.account.signIn.value;
      if (!connection || !restored) return;
      untracked(() => void loadWaiting(k));
    }),
    effect(() => {
      void state.conversation.conversations.value;
      void state.conversation.openId.value;
      void state.conversation.engineSessions.value;
      void state.engine.engineModel.value;
      void state.engine.effort.value;
      void state.engine.agentMode.value;
      if (!restored || state.account.signIn.value !== "ready" || state.account.previewMode.value) return;
      untracked(() => {
        const text = savedTabsOf(k);
        if (text === lastSaved) return;
        lastSaved = text;
        deps.settings.write(TABS_KEY, text);
      });
    }),
  ];
  return () => {
    if (waitTimer !== null) deps.timers.clearTimeout(waitTimer);
    for (const stop of stops) stop();
  };
}
