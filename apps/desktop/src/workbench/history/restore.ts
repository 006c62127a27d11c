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
  const next = { ...k.wb.s.history.restoring.value };
  if (state) next[id] = state;
  else delete next[id];
  k.wb.s.history.restoring.value = next;
}

function savedTabsOf(k: TurnKit): string {
  const { s } = k.wb;
  const sessions = s.conversation.engineSessions.value;
  const tabs: SavedTab[] = s.conversation.conversations.value.map((c) => ({
    id: c.id,
    title: c.title,
    workspace: c.workspace ?? s.workspace.workspace.value,
    session: c.session ?? sessions[c.id] ?? "",
    model: s.engine.engineModel.value,
    effort: s.engine.effort.value,
    agent: s.engine.agentMode.value,
    ...(c.rewind ? { rewind: c.rewind } : {}),
    ...(c.worktree ? { worktree: c.worktree } : {}),
  }));
  return writeSavedTabs({ account: accountId(s), open: s.conversation.openId.value, tabs });
}

/** Reads the thread of a restored or reopened tab from the engine. */
export async function loadThread(k: TurnKit, id: string): Promise<void> {
  const { s } = k.wb;
  const find = () => s.conversation.conversations.value.find((c) => c.id === id);
  const conversation = find();
  const connection = s.engine.connection.value;
  if (!conversation?.session) return setRestoring(k, id, null);
  if (!connection) return; // the tab keeps waiting for the engine
  const session = conversation.session;
  const directory = conversation.workspace || s.workspace.workspace.value;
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
    prependMessages(s, id, thread);
    void restoreSubagents(k, id, thread, directory);
    void restoreQuestions(k, session, directory, thread);
    // Tabs in the background read theirs when they are opened.
    if (id === s.conversation.openId.value) void readTurnFiles(k, id, directory);
    const updated = s.history.entries.value.find((e) => e.session === session)?.updated ?? 0;
    s.history.texts.value = {
      ...s.history.texts.value,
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
    s.conversation.conversations.value = s.conversation.conversations.value.map((c) =>
      c.id === id ? { ...c, session: undefined } : c,
    );
    const map = { ...s.conversation.engineSessions.value };
    delete map[id];
    s.conversation.engineSessions.value = map;
    addMessage(s, id === s.conversation.openId.value ? null : id, {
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
  const connection = k.wb.s.engine.connection.value;
  if (!connection) return;
  for (const message of thread) {
    const children = childSessions([message]);
    if (children.size === 0) continue;
    const subcalls = await readSubcalls(k, connection, directory, children);
    if (Object.keys(subcalls).length) patchMessage(k.wb.s, id, message.id, { subcalls });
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
  const { s, deps } = k.wb;
  const read = readSavedTabs(deps.settings.read(TABS_KEY));
  if (read.notice) s.views.errorBar.value = read.notice;
  if (!read.tabs) return;
  if (!read.tabs.account || read.tabs.account !== accountId(s)) return deps.settings.write(TABS_KEY, "");
  if (read.tabs.tabs.length === 0) return;
  const { tabs, open } = read.tabs;
  const now = nowSeconds(k);
  const workspace = s.workspace.workspace.value;
  const known = new Set(s.conversation.conversations.value.map((c) => c.id));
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
  const sessions = { ...s.conversation.engineSessions.value };
  const restoring = { ...s.history.restoring.value };
  for (const c of restored) {
    if (!c.session) continue;
    restoring[c.id] = "loading";
    // A session lives in its own workspace; turns in another one start a new session.
    if (c.workspace === workspace || (c.worktree && c.workspace === c.worktree.path))
      sessions[c.id] = c.session;
  }
  s.conversation.conversations.value = [...s.conversation.conversations.value, ...restored];
  s.conversation.engineSessions.value = sessions;
  s.history.restoring.value = restoring;
  if (s.conversation.openId.value === null) {
    s.conversation.openId.value = open;
    s.conversation.thread.value = [];
  }
}

/** Loads every waiting tab, the open one first so that it is drawn soonest. */
async function loadWaiting(k: TurnKit): Promise<void> {
  const { s } = k.wb;
  const waiting = Object.keys(s.history.restoring.value);
  const open = s.conversation.openId.value;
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
  const { s, deps } = k.wb;
  let restored = false;
  let lastSaved = "";
  let waitTimer: unknown = null;
  const stops = [
    effect(() => {
      if (restored || s.account.signIn.value !== "ready" || s.account.previewMode.value) return;
      restored = true;
      untracked(() => {
        restoreTabs(k);
        lastSaved = deps.settings.read(TABS_KEY);
        if (Object.keys(s.history.restoring.value).length === 0 || s.engine.connection.value) return;
        waitTimer = deps.timers.setTimeout(() => {
          if (s.engine.connection.value) return;
          const failed: Record<string, RestoreState> = {};
          for (const id of Object.keys(s.history.restoring.value)) failed[id] = "failed";
          s.history.restoring.value = failed;
        }, ENGINE_WAIT_MS);
      });
    }),
    effect(() => {
      const connection = s.engine.connection.value;
      void s.account.signIn.value;
      if (!connection || !restored) return;
      untracked(() => void loadWaiting(k));
    }),
    effect(() => {
      void s.conversation.conversations.value;
      void s.conversation.openId.value;
      void s.conversation.engineSessions.value;
      void s.engine.engineModel.value;
      void s.engine.effort.value;
      void s.engine.agentMode.value;
      if (!restored || s.account.signIn.value !== "ready" || s.account.previewMode.value) return;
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
