// Which engine sessions belong to which account. The engine keeps every session of this
// computer's user, whoever was signed in when it was made; the history shows an account only its
// own. The ids alone say nothing of a conversation, so they outlive sign-out.
import { parseJsonList, type Settings } from "../settings/settings";
import type { WorkbenchState } from "../state";

const ownedKey = (account: string) => "corvane.sessions." + account;

/** The signed-in account's id; "" when there is none, which owns nothing. */
export function accountId(s: WorkbenchState): string {
  return String(s.account.account.peek()?.user.id ?? "");
}

export function ownedSessions(settings: Settings, account: string): Set<string> {
  if (!account) return new Set();
  const ids = parseJsonList(settings.read(ownedKey(account)));
  return new Set(ids.filter((id): id is string => typeof id === "string"));
}

function changeOwned(settings: Settings, account: string, change: (ids: Set<string>) => void): void {
  if (!account) return;
  const ids = ownedSessions(settings, account);
  change(ids);
  settings.write(ownedKey(account), ids.size ? JSON.stringify([...ids]) : "");
}

export function claimSession(settings: Settings, account: string, session: string): void {
  changeOwned(settings, account, (ids) => ids.add(session));
}

export function disownSession(settings: Settings, account: string, session: string): void {
  changeOwned(settings, account, (ids) => ids.delete(session));
}
