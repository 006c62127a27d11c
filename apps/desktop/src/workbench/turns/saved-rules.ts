// "始终允许" as the app keeps it. The engine holds such approvals only in memory for its run, with
// no way to list or remove one, so the app saves each rule per workspace, answers the engine
// "once", and itself answers later requests that a saved rule covers.
import type { Workbench } from "../context";
import { SettingKey } from "../settings/settings";
import type { PermissionRequest } from "./labels";
import type { SavedRule } from "../state";

export type { SavedRule } from "../state";

/** The engine's wildcard match: "*" any text, "?" one character, and "cmd *" also "cmd" alone. */
export function patternMatches(pattern: string, text: string): boolean {
  let source = pattern
    .replaceAll("\\", "/")
    .replace(/[.+^${}()|[\]\\]/g, "\\$&")
    .replace(/\*/g, ".*")
    .replace(/\?/g, ".");
  if (source.endsWith(" .*")) source = source.slice(0, -3) + "( .*)?";
  return new RegExp("^" + source + "$", "s").test(text.replaceAll("\\", "/"));
}

function strings(value: unknown): string[] {
  return Array.isArray(value) ? value.filter((p): p is string => typeof p === "string" && p !== "") : [];
}

/** The rules "始终允许" saves for a request in a workspace. */
export function rulesOf(request: PermissionRequest, workspace: string): SavedRule[] {
  const permission = request.permission ?? "";
  if (!permission || !workspace) return [];
  return strings(request.always).map((pattern) => ({ workspace, permission, pattern }));
}

/** Whether saved rules answer the request: each of its patterns matches a rule of its kind there. */
export function coveredBy(rules: SavedRule[], workspace: string, request: PermissionRequest): boolean {
  const patterns = strings(request.patterns);
  const own = rules.filter((r) => r.workspace === workspace && r.permission === request.permission);
  return patterns.length > 0 && patterns.every((p) => own.some((r) => patternMatches(r.pattern, p)));
}

const same = (a: SavedRule, b: SavedRule) =>
  a.workspace === b.workspace && a.permission === b.permission && a.pattern === b.pattern;

export function loadSavedRules(wb: Workbench): void {
  let parsed: unknown;
  try {
    parsed = JSON.parse(wb.deps.settings.read(SettingKey.permissionRules) || "[]");
  } catch {
    parsed = [];
  }
  wb.state.conversation.savedRules.value = (Array.isArray(parsed) ? parsed : []).filter(
    (r): r is SavedRule =>
      typeof r?.workspace === "string" && typeof r?.permission === "string" && typeof r?.pattern === "string",
  );
}

function store(wb: Workbench, rules: SavedRule[]): void {
  wb.state.conversation.savedRules.value = rules;
  wb.deps.settings.write(SettingKey.permissionRules, rules.length > 0 ? JSON.stringify(rules) : "");
}

export function saveRules(wb: Workbench, added: SavedRule[]): void {
  const rules = wb.state.conversation.savedRules.value;
  const fresh = added.filter(
    (r, i) => !rules.some((x) => same(x, r)) && added.findIndex((x) => same(x, r)) === i,
  );
  if (fresh.length > 0) store(wb, [...rules, ...fresh]);
}

export function removeRule(wb: Workbench, rule: SavedRule): void {
  store(
    wb,
    wb.state.conversation.savedRules.value.filter((r) => !same(r, rule)),
  );
}

/** The rules grouped by workspace, workspaces in the order their first rule was saved. */
export function rulesByWorkspace(rules: SavedRule[]): [string, SavedRule[]][] {
  const groups = new Map<string, SavedRule[]>();
  for (const rule of rules) groups.set(rule.workspace, [...(groups.get(rule.workspace) ?? []), rule]);
  return [...groups];
}
