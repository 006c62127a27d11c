// Provider key records: their state line, which of them serve models, prefix detection.
import type { ProviderKey } from "../../gateway/types";
import type { ProviderMeta } from "./providers";

export function keyStateLine(key: ProviderKey): string {
  const head = key.masked || "已加密保存";
  let state: string;
  if (key.status === "revoked") state = "已断开";
  else if (key.verify_state === "valid") state = "已验证";
  else state = key.verify_detail || "未验证";
  return head + " · " + state;
}

/** Keys whose models are loaded: neither revoked nor deleted. */
export function servingKeys(keys: readonly ProviderKey[]): ProviderKey[] {
  return keys.filter((k) => k.status !== "revoked" && k.status !== "deleted");
}

export function activeKeyCount(keys: readonly ProviderKey[]): number {
  return keys.filter((k) => k.status === "active").length;
}

export function needsVerify(key: ProviderKey): boolean {
  return key.status === "active" && key.verify_state !== "valid";
}

export function isConnected(providerId: string, keys: readonly ProviderKey[]): boolean {
  return keys.some((k) => k.provider === providerId && k.status === "active");
}

/** The provider whose longest prefix the trimmed key starts with. */
export function detectProvider(key: string, providers: readonly ProviderMeta[]): ProviderMeta | null {
  const text = key.trim();
  if (text === "") return null;
  const pairs = providers.flatMap((p) =>
    (p.prefixes ?? []).filter((x) => x !== "").map((prefix) => ({ prefix, p })),
  );
  pairs.sort((a, b) => b.prefix.length - a.prefix.length);
  return pairs.find(({ prefix }) => text.startsWith(prefix))?.p ?? null;
}

export function planTag(plan: string | undefined): string {
  if (plan === "go") return "Go";
  if (plan === "zen") return "Zen";
  return "";
}
