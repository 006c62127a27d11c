// One opening of the model picker: its view, search, keys and key models, banners and the connect
// form. Answers that arrive after the picker closed are dropped.
import type { ProviderKey, ServiceProvider } from "../../gateway/types";
import type { Workbench } from "../context";
import { batch, computed, signal, type ReadonlySignal, type Signal } from "../signals";
import type { ModelEntry } from "../types";
import { needsVerify, servingKeys } from "./keys";
import { readFavourites, readRecent } from "./model-lists";
import { modelPool, navigableRows, pickerSections, type PickerSections } from "./pool";
import { normalizeServiceProvider, type ProviderMeta } from "./providers";

export type PickerView = "list" | "providers" | "connect" | "manage";

export interface Banner {
  text: string;
  tone: "ok" | "error";
}

export interface ConnectForm {
  provider: Signal<string>;
  key: Signal<string>;
  label: Signal<string>;
  baseUrl: Signal<string>;
  advanced: Signal<boolean>;
  connecting: Signal<boolean>;
  error: Signal<string>;
}

export interface PickerSession {
  wb: Workbench;
  /** False once the picker closed; late answers check it. */
  alive: boolean;
  view: Signal<PickerView>;
  query: Signal<string>;
  active: Signal<number>;
  keyboard: Signal<boolean>;
  collapsed: Signal<ReadonlySet<string>>;
  favourites: Signal<string[]>;
  recent: Signal<string[]>;
  keys: Signal<ProviderKey[]>;
  keysLoaded: Signal<boolean>;
  /** Key id → plan ("go", "zen") from its models reply. */
  plans: Signal<Record<string, string>>;
  keyModels: Signal<ModelEntry[]>;
  serviceProviders: Signal<ServiceProvider[]>;
  banner: Signal<Banner | null>;
  providerQuery: Signal<string>;
  form: ConnectForm;
  customId: Signal<string>;
  /** The model whose effort menu is open, and where it sits (null: its default place). */
  effortMenu: Signal<{ model: string; top?: number; right?: number } | null>;
  /** Keys verified automatically during this opening. */
  verified: Set<string>;
  keysGeneration: number;

  pool: ReadonlySignal<ModelEntry[]>;
  sections: ReadonlySignal<PickerSections>;
  rows: ReadonlySignal<ModelEntry[]>;
  providersMeta: ReadonlySignal<ProviderMeta[]>;
}

export function createPickerSession(wb: Workbench, start: PickerView = "list"): PickerSession {
  const query = signal("");
  const collapsed = signal<ReadonlySet<string>>(new Set());
  const favourites = signal(readFavourites(wb.deps.settings));
  const recent = signal(readRecent(wb.deps.settings));
  const keyModels = signal<ModelEntry[]>([]);
  const serviceProviders = signal<ServiceProvider[]>([]);
  const pool = computed(() => modelPool(keyModels.value, wb.derived.models.value));
  const sections = computed(() => pickerSections(pool.value, query.value, favourites.value, recent.value));
  return {
    wb,
    alive: true,
    view: signal(start),
    query,
    active: signal(0),
    keyboard: signal(false),
    collapsed,
    favourites,
    recent,
    keys: signal([]),
    keysLoaded: signal(false),
    plans: signal({}),
    keyModels,
    serviceProviders,
    banner: signal(null),
    providerQuery: signal(""),
    form: {
      provider: signal("deepseek"),
      key: signal(""),
      label: signal(""),
      baseUrl: signal(""),
      advanced: signal(false),
      connecting: signal(false),
      error: signal(""),
    },
    customId: signal(""),
    effortMenu: signal(null),
    verified: new Set(),
    keysGeneration: 0,
    pool,
    sections,
    rows: computed(() => navigableRows(sections.value, query.value, collapsed.value)),
    providersMeta: computed(() => serviceProviders.value.filter((p) => p.id).map(normalizeServiceProvider)),
  };
}

/** Loads the keys, key models and service providers; the picker calls it once it opens. */
export function startPickerSession(p: PickerSession): void {
  void refreshKeys(p);
  p.wb.deps.gateway.providers().then(
    (reply) => {
      if (p.alive) p.serviceProviders.value = reply?.providers ?? [];
    },
    () => {},
  );
}

export function closePickerSession(p: PickerSession): void {
  p.alive = false;
}

/**
 * Reads the key list again and then the models of every serving key; the keys that need it are
 * then verified in the background (once per key per opening). Failures leave the lists as they were.
 */
export async function refreshKeys(p: PickerSession): Promise<void> {
  const mine = ++p.keysGeneration;
  let keys: ProviderKey[];
  try {
    keys = (await p.wb.deps.gateway.keys())?.keys ?? [];
  } catch {
    return;
  } finally {
    if (p.alive) p.keysLoaded.value = true;
  }
  if (!p.alive || mine !== p.keysGeneration) return;
  p.keys.value = keys;
  await loadKeyModels(p, keys, mine);
  void verifyPending(p);
}

async function loadKeyModels(p: PickerSession, keys: ProviderKey[], mine: number): Promise<void> {
  const serving = servingKeys(keys);
  const replies = await Promise.allSettled(serving.map((k) => p.wb.deps.gateway.keyModels(k.id)));
  if (!p.alive || mine !== p.keysGeneration) return;
  const models: ModelEntry[] = [];
  const plans: Record<string, string> = {};
  replies.forEach((reply, i) => {
    if (reply.status !== "fulfilled") return;
    const key = serving[i];
    const vendor = key.provider_name || key.provider;
    if (reply.value?.plan) plans[key.id] = reply.value.plan;
    for (const m of reply.value?.models ?? []) {
      if (m.id) models.push({ id: m.id, name: m.name || m.id, vendor });
    }
  });
  batch(() => {
    p.keyModels.value = models;
    p.plans.value = plans;
  });
}

async function verifyPending(p: PickerSession): Promise<void> {
  const due = p.keys.peek().filter((k) => needsVerify(k) && !p.verified.has(k.id));
  if (due.length === 0) return;
  for (const key of due) {
    p.verified.add(key.id);
    try {
      await p.wb.deps.gateway.verifyKey(key.id);
    } catch {
      // a failed check shows in the key's state line once the list is read again
    }
    if (!p.alive) return;
  }
  await refreshKeys(p);
}
