// Each conversation keeps what its composer holds (text, mentions, images) while another tab is
// open, and across a restart. Images can be large, so drafts are kept in the page's database
// rather than its local storage.
import type { Workbench } from "../context";
import type { Mention } from "../finder/mentions";
import { finderOf } from "../finder/open";
import { batch, effect } from "../signals";
import type { DraftImage } from "./images";

export interface Draft {
  text: string;
  mentions: Mention[];
  images: DraftImage[];
}

/** By conversation id; "" is the composer with no conversation open. */
export type Drafts = Record<string, Draft>;

export interface DraftStore {
  load(): Promise<unknown>;
  save(drafts: Drafts): Promise<void>;
}

const EMPTY: Draft = { text: "", mentions: [], images: [] };
const SAVE_DELAY_MS = 400;

const isEmpty = (d: Draft) => d.text === "" && d.mentions.length === 0 && d.images.length === 0;
const record = (v: unknown) => (v !== null && typeof v === "object" ? (v as Record<string, unknown>) : null);

function readMention(v: unknown): Mention[] {
  const r = record(v);
  if (!r || typeof r.path !== "string" || typeof r.folder !== "boolean") return [];
  const note = r.note === "large" || r.note === "binary" ? r.note : undefined;
  return [note ? { path: r.path, folder: r.folder, note } : { path: r.path, folder: r.folder }];
}

function readImage(v: unknown): DraftImage[] {
  const r = record(v);
  if (!r) return [];
  const { id, mime, name, size, url } = r;
  if (typeof id !== "string" || typeof mime !== "string" || typeof name !== "string") return [];
  if (typeof size !== "number" || typeof url !== "string" || !/^(data|file):/.test(url)) return [];
  return [{ id, mime, name, size, url }];
}

/** The stored drafts; anything unreadable reads as none. */
export function readDrafts(value: unknown): Drafts {
  const drafts: Drafts = {};
  for (const [id, raw] of Object.entries(record(value) ?? {})) {
    const r = record(raw);
    if (!r || typeof r.text !== "string") continue;
    const draft: Draft = {
      text: r.text,
      mentions: (Array.isArray(r.mentions) ? r.mentions : []).flatMap(readMention),
      images: (Array.isArray(r.images) ? r.images : []).flatMap(readImage),
    };
    if (!isEmpty(draft)) drafts[id] = draft;
  }
  return drafts;
}

/**
 * Keeps the open conversation's composer in its draft, puts another conversation's draft in the
 * composer when its tab opens, and saves the drafts a moment after each change.
 */
export function installDrafts(wb: Workbench, store: DraftStore): () => void {
  const { state } = wb;
  const c = state.conversation;
  const finder = finderOf(wb);
  let drafts: Drafts = {};
  let current = c.openId.peek() ?? "";
  const { timers } = wb.deps;
  let timer: unknown = null;

  const snapshot = (): Draft => ({
    text: c.composerText.value,
    mentions: finder.mentions.value,
    images: c.composerImages.value,
  });
  const apply = (draft: Draft) =>
    batch(() => {
      c.composerText.value = draft.text;
      finder.mentions.value = draft.mentions;
      c.composerImages.value = draft.images;
      c.composerNotice.value = null;
    });
  const save = () => {
    if (timer !== null) timers.clearTimeout(timer);
    timer = timers.setTimeout(() => {
      timer = null;
      const open = new Set(["", ...c.conversations.peek().map((x) => x.id)]);
      void store
        .save(Object.fromEntries(Object.entries(drafts).filter(([id]) => open.has(id))))
        .catch(() => {});
    }, SAVE_DELAY_MS);
  };
  const keep = (id: string, draft: Draft) => {
    if (isEmpty(draft)) delete drafts[id];
    else drafts[id] = draft;
  };

  const switching = effect(() => {
    const next = c.openId.value ?? "";
    if (next === current) return;
    const leaving = current;
    current = next;
    // Untracked: only the tab switch runs this.
    keep(leaving, { ...EMPTY, ...peekSnapshot() });
    apply(drafts[next] ?? EMPTY);
    save();
  });
  function peekSnapshot(): Draft {
    return { text: c.composerText.peek(), mentions: finder.mentions.peek(), images: c.composerImages.peek() };
  }

  let loaded = false;
  const watching = effect(() => {
    const draft = snapshot();
    if (!loaded) return;
    keep(current, draft);
    save();
  });

  void store
    .load()
    .catch(() => null)
    .then((value) => {
      const stored = readDrafts(value);
      const typed = peekSnapshot();
      drafts = { ...stored, ...drafts };
      loaded = true;
      // What was typed before the drafts came back wins over the stored draft.
      if (isEmpty(typed) && drafts[current]) apply(drafts[current]);
      else keep(current, typed);
    });

  return () => {
    switching();
    watching();
    if (timer !== null) timers.clearTimeout(timer);
  };
}
