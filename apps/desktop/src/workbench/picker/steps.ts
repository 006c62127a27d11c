// What the picker's views do: open and close, search and keys, choose and star, connect,
// disconnect and re-verify provider keys.
import type { Workbench } from "../context";
import { errorText } from "../text/error-text";
import { chooseModel } from "./models";
import { batch } from "../signals";
import { detectProvider } from "./keys";
import { FAVOURITES_FULL, rememberRecent, storeFavourites, toggleFavourite } from "./model-lists";
import { moveActive } from "./pool";
import { providerById, type ProviderMeta } from "./providers";
import { refreshKeys, type PickerSession, type PickerView } from "./session";

/** Where OpenCode keys are made, and how they begin. */
export const OPENCODE_CONSOLE_URL = "https://opencode.ai/auth";
export const OPENCODE_KEY_PREFIX = "sk-oc-";

/** Opens the picker; "管理密钥" of the usage section opens it at key management. */
export function openModelPicker(wb: Workbench, start: "list" | "manage" = "list"): void {
  batch(() => {
    wb.state.views.modelPickerStart.value = start;
    wb.state.views.modelPicker.value = true;
  });
}

export function closeModelPicker(wb: Workbench): void {
  wb.state.views.modelPicker.value = false;
}

export function setView(p: PickerSession, view: PickerView): void {
  batch(() => {
    p.view.value = view;
    p.effortMenu.value = null;
  });
}

export function setQuery(p: PickerSession, text: string): void {
  batch(() => {
    p.query.value = text;
    p.active.value = 0;
    p.keyboard.value = false;
  });
}

export function toggleGroup(p: PickerSession, providerId: string): void {
  const next = new Set(p.collapsed.peek());
  if (!next.delete(providerId)) next.add(providerId);
  p.collapsed.value = next;
}

export function hoverRow(p: PickerSession, index: number): void {
  p.active.value = index;
}

/** Chooses a model id: remembered first among the recent ones, then set and the picker closed. */
export function pickModel(p: PickerSession, id: string): void {
  const wb = p.wb;
  p.recent.value = rememberRecent(wb.deps.settings, id);
  chooseModel(wb, id);
}

export function toggleStar(p: PickerSession, id: string): void {
  const result = toggleFavourite(p.favourites.peek(), id);
  if (!result.ok) {
    p.banner.value = { text: FAVOURITES_FULL, tone: "error" };
    return;
  }
  storeFavourites(p.wb.deps.settings, result.favourites);
  p.favourites.value = result.favourites;
}

export interface ListKey {
  key: string;
  ctrlKey: boolean;
  metaKey: boolean;
}

/** Keys of the list view; true when the key was used. */
export function listKeyDown(p: PickerSession, e: ListKey): boolean {
  const rows = p.rows.peek();
  const count = rows.length;
  if (e.key === "ArrowDown" || e.key === "ArrowUp") {
    batch(() => {
      p.active.value = moveActive(p.active.peek(), e.key === "ArrowDown" ? 1 : -1, count);
      p.keyboard.value = true;
    });
    return true;
  }
  const row = rows[Math.min(p.active.peek(), count - 1)];
  if (e.key === "Enter") {
    if (row) pickModel(p, row.id);
    return true;
  }
  if ((e.ctrlKey || e.metaKey) && e.key.toLowerCase() === "f") {
    if (row) toggleStar(p, row.id);
    return true;
  }
  return false;
}

/** Escape: closes from the list, goes back to the list from the other views. */
export function escapePicker(p: PickerSession): void {
  if (p.effortMenu.peek()) p.effortMenu.value = null;
  else if (p.view.peek() === "list") closeModelPicker(p.wb);
  else setView(p, "list");
}

/** A provider row: a connected provider keeps the form's fields, another starts afresh. */
export function openProvider(p: PickerSession, provider: ProviderMeta, connected: boolean): void {
  const f = p.form;
  batch(() => {
    f.provider.value = provider.id;
    if (!connected) {
      f.key.value = "";
      f.baseUrl.value = "";
      f.label.value = "";
      f.advanced.value = false;
    }
    f.error.value = "";
    setView(p, "connect");
  });
}

/** The provider the key will be filed under: the detected one when its prefix says so. */
export function detectedProvider(p: PickerSession): ProviderMeta | null {
  const found = detectProvider(p.form.key.value, p.providersMeta.value);
  return found && found.id !== p.form.provider.value ? found : null;
}

export function providerName(p: PickerSession, id: string): string | undefined {
  return providerById(id, p.keys.peek(), p.serviceProviders.peek())?.name;
}

export async function connectKey(p: PickerSession): Promise<void> {
  const f = p.form;
  const key = f.key.peek().trim();
  if (key === "" || f.connecting.peek()) return;
  // The detection line promises the key goes to the provider its prefix names; keep that promise.
  const provider = detectedProvider(p)?.id ?? f.provider.peek();
  batch(() => {
    f.connecting.value = true;
    f.error.value = "";
  });
  try {
    const reply = await p.wb.deps.gateway.createKey({
      key,
      provider,
      label: f.label.peek().trim(),
      baseUrl: f.baseUrl.peek().trim(),
    });
    if (!p.alive) return;
    batch(() => {
      f.key.value = "";
      f.label.value = "";
      f.baseUrl.value = "";
      f.advanced.value = false;
    });
    await refreshKeys(p).catch(() => {});
    await refreshCatalogue(p.wb).catch(() => {});
    if (!p.alive) return;
    const name = providerName(p, provider);
    const text = (reply?.message || "已连接") + (name ? " · " + name + " 的模型已接入网关" : "");
    const collapsed = new Set(p.collapsed.peek());
    collapsed.delete(provider);
    batch(() => {
      p.banner.value = { text, tone: "ok" };
      p.query.value = "";
      p.active.value = 0;
      p.collapsed.value = collapsed;
      setView(p, "list");
    });
  } catch (error) {
    if (p.alive)
      f.error.value = error instanceof Error && error.message ? error.message : "连接失败，请检查密钥";
  } finally {
    if (p.alive) f.connecting.value = false;
  }
}

async function keyAction(p: PickerSession, run: () => Promise<unknown>, done: string, failed: string) {
  try {
    await run();
    if (!p.alive) return;
    await refreshKeys(p);
    if (p.alive) p.banner.value = { text: done, tone: "ok" };
  } catch (error) {
    if (p.alive) p.banner.value = { text: error instanceof Error ? errorText(error) : failed, tone: "error" };
  }
}

export function revokeKey(p: PickerSession, keyId: string): Promise<void> {
  return keyAction(p, () => p.wb.deps.gateway.revokeKey(keyId), "已断开该提供商", "断开失败");
}

export function reverifyKey(p: PickerSession, keyId: string): Promise<void> {
  return keyAction(p, () => p.wb.deps.gateway.verifyKey(keyId), "已重新验证", "验证失败");
}

/** Reloads the pricing catalogue; an empty one leaves the list as it was. */
export async function refreshCatalogue(wb: Workbench) {
  const entries = await wb.deps.loadCatalogue(wb.state.account.gatewayAddress.peek());
  if (entries.length) wb.state.engine.catalogue.value = entries;
  return wb.derived.models.peek();
}

export function chooseCustomModel(p: PickerSession): void {
  const id = p.customId.peek().trim();
  if (!id) return;
  p.customId.value = "";
  pickModel(p, id);
}

export function openConsole(p: PickerSession): void {
  void p.wb.deps.host.openExternal(OPENCODE_CONSOLE_URL).catch(() => {});
}

/** The model the picker marks as current: the engine's while it runs, else the chat model. */
export function currentModel(wb: Workbench): string {
  return wb.state.engine.connection.value
    ? wb.state.engine.engineModel.value
    : (wb.derived.selectedChatModel.value?.id ?? "");
}
