// Message texts for search, read from the engine once per session and read again only when the
// session changed since.
import type { TurnKit } from "../turns/runtime";
import { searchableTexts, threadFromEngine } from "./rebuild";

const running = new WeakSet<TurnKit>();

/** Reads the texts of the listed sessions that are not cached yet, one session at a time. */
export async function loadSearchTexts(k: TurnKit): Promise<void> {
  const { state } = k.wb;
  const connection = state.engine.connection.value;
  const workspace = state.workspace.workspace.value;
  if (!connection || !workspace || running.has(k)) return;
  running.add(k);
  try {
    for (const entry of state.history.entries.value) {
      const cached = state.history.texts.value[entry.session];
      if (cached && cached.updated >= entry.updated) continue;
      if (state.engine.connection.value !== connection || state.workspace.workspace.value !== workspace)
        return;
      try {
        const messages = await k.ports.engine.listMessages(connection, entry.session, workspace);
        state.history.texts.value = {
          ...state.history.texts.value,
          [entry.session]: { updated: entry.updated, messages: searchableTexts(threadFromEngine(messages)) },
        };
      } catch {
        // a session that cannot be read is simply not searched
      }
    }
  } finally {
    running.delete(k);
  }
}
