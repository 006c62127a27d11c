// The @ finder beside the composer: the workspace's paths (cached, read again when older than the
// review's reload), the query at the caret, the highlight, and the mentions chosen so far.
import { computed, signal, type ReadonlySignal, type Signal } from "../signals";
import {
  backspaceMention,
  finderQuery,
  insertMention,
  liveMentions,
  MENTION_SIZE_LIMIT,
  mentionToken,
  type Edit,
  type Mention,
} from "./mentions";
import type { FinderPort } from "./port";
import { buildIndex, rankPaths, type FinderEntry, type FinderIndex } from "./rank";

/** Rows the finder shows at most. */
export const FINDER_ROWS = 50;
/** Recently mentioned paths kept for the empty query. */
const RECENT_KEPT = 20;
/** A listing older than this is read again when the finder opens. */
const FRESH_MS = 3000;

export interface FinderDeps {
  port: FinderPort;
  workspace: ReadonlySignal<string>;
  text: Signal<string>;
  now(): number;
}

export interface FinderKey {
  key: string;
  shiftKey: boolean;
}

export class FinderModel {
  readonly caret = signal(0);
  readonly highlight = signal(0);
  readonly mentions = signal<Mention[]>([]);
  readonly recent = signal<string[]>([]);
  readonly index = signal<FinderIndex | null>(null);
  readonly truncated = signal(false);
  readonly loadError = signal<string | null>(null);
  /** The text the user closed the finder on; it stays closed until the text changes. */
  private readonly dismissed = signal<string | null>(null);
  /** Where the caret goes after the view draws an edit of ours. */
  pendingCaret: number | null = null;
  private loaded = { workspace: "", at: -Infinity };
  private loading: Promise<void> | null = null;
  private loadingFor = "";
  /** The query as the last typing left it. */
  private shown: { start: number; query: string } | null = null;

  readonly query: ReadonlySignal<{ start: number; query: string } | null>;
  readonly results: ReadonlySignal<FinderEntry[]>;

  constructor(private readonly deps: FinderDeps) {
    this.query = computed(() => {
      const text = deps.text.value;
      if (this.dismissed.value === text) return null;
      return finderQuery(text, this.caret.value, this.mentions.value);
    });
    this.results = computed(() => {
      const index = this.index.value;
      const q = this.query.value;
      if (!index || !q) return [];
      return rankPaths(index, q.query, FINDER_ROWS, this.recent.value);
    });
  }

  get open(): boolean {
    return this.query.value !== null;
  }

  /**
   * Reads the workspace's paths unless a fresh listing of it is at hand; `opened` reads them in
   * any case (the rows of the listing at hand show meanwhile), so a file made a moment ago is found.
   */
  refresh(opened = false): Promise<void> {
    const workspace = this.deps.workspace.value;
    if (!workspace) return Promise.resolve();
    const fresh = this.loaded.workspace === workspace && this.deps.now() - this.loaded.at < FRESH_MS;
    if (this.loading && this.loadingFor === workspace) return this.loading;
    if (fresh && !opened) return Promise.resolve();
    this.loadingFor = workspace;
    if (this.loaded.workspace !== workspace) this.index.value = null;
    const load: Promise<void> = this.deps.port
      .paths(workspace)
      .then((reply) => {
        // A reply for a workspace left meanwhile is dropped.
        if (this.deps.workspace.value !== workspace) return;
        const entries: FinderEntry[] = [
          ...reply.folders.map((path) => ({ path, folder: true })),
          ...reply.files.map((path) => ({ path, folder: false })),
        ];
        this.index.value = buildIndex(entries);
        this.truncated.value = reply.truncated;
        this.loadError.value = null;
        this.loaded = { workspace, at: this.deps.now() };
      })
      .catch((error: unknown) => {
        if (this.deps.workspace.value === workspace)
          this.loadError.value = error instanceof Error ? error.message : String(error);
      })
      .finally(() => {
        if (this.loading === load) this.loading = null;
      });
    this.loading = load;
    return load;
  }

  /** The composer's text after typing: mentions whose token was broken are let go. */
  textChanged(text: string, caret: number): void {
    this.caret.value = caret;
    this.mentions.value = liveMentions(text, this.mentions.value);
    const after = this.query.value;
    // The text has changed already when this runs: the query shown before is remembered.
    const before = this.shown;
    this.shown = after;
    if (after?.query !== before?.query) this.highlight.value = 0;
    if (after) void this.refresh(before === null);
  }

  /** "@" put at the end of the text (the attach menu's row), the finder open on it. */
  startAtEnd(text: string): void {
    this.dismissed.value = null;
    this.apply({ text, caret: text.length });
    void this.refresh(true);
  }

  close(): void {
    this.shown = null;
    this.dismissed.value = this.deps.text.value;
  }

  clear(): void {
    this.mentions.value = [];
  }

  /** Puts `entry` into the composer as a mention; a large or binary file goes as its path only. */
  async choose(entry: FinderEntry): Promise<void> {
    const q = this.query.value;
    if (!q) return;
    const mention: Mention = { path: entry.path, folder: entry.folder };
    if (!entry.folder) {
      const info = await this.deps.port.pathInfo(this.deps.workspace.value, entry.path).catch(() => null);
      if (info?.binary) mention.note = "binary";
      else if (info && info.size > MENTION_SIZE_LIMIT) mention.note = "large";
    }
    const edit = insertMention(this.deps.text.value, q.start, this.caret.value, mention);
    this.recent.value = [entry.path, ...this.recent.value.filter((p) => p !== entry.path)].slice(
      0,
      RECENT_KEPT,
    );
    this.mentions.value = [...this.mentions.value.filter((m) => m.path !== entry.path), mention];
    this.apply(edit);
  }

  /** The host's word on a workspace path: folder, size, binary. */
  pathInfo(path: string) {
    return this.deps.port.pathInfo(this.deps.workspace.value, path);
  }

  /** Mentions put at the end of the text (files dropped on the composer), each once. */
  addMentions(list: Mention[]): void {
    let text = this.deps.text.value;
    const kept = [...this.mentions.value];
    for (const mention of list) {
      if (kept.some((m) => m.path === mention.path)) continue;
      text = (text === "" || /\s$/.test(text) ? text : text + " ") + mentionToken(mention) + " ";
      kept.push(mention);
    }
    this.mentions.value = kept;
    this.apply({ text, caret: text.length });
  }

  /** Takes a chip out of the text. */
  remove(mention: Mention): void {
    const token = backspaceMention(this.deps.text.value, this.endOf(mention), [mention]);
    if (token) this.apply(token);
    this.mentions.value = this.mentions.value.filter((m) => m !== mention);
  }

  private endOf(mention: Mention): number {
    const text = this.deps.text.value;
    const token = "@" + mention.path + (mention.folder ? "/" : "");
    const at = text.indexOf(token);
    return at < 0 ? -1 : at + token.length;
  }

  private apply(edit: Edit): void {
    this.pendingCaret = edit.caret;
    this.deps.text.value = edit.text;
    this.caret.value = edit.caret;
    this.shown = this.query.value;
  }

  /**
   * A key in the composer: the finder's own while it is open, and Backspace at the end of a
   * mention. True when consumed.
   */
  key(key: FinderKey, selectionCollapsed: boolean): boolean {
    if (this.open) {
      const rows = this.results.value;
      switch (key.key) {
        case "ArrowDown":
        case "ArrowUp": {
          const n = rows.length;
          if (n) this.highlight.value = (this.highlight.value + (key.key === "ArrowDown" ? 1 : n - 1)) % n;
          return true;
        }
        case "Enter":
        case "Tab": {
          // With nothing to choose, the key does what it does without the finder (Enter sends).
          const row = rows[Math.min(this.highlight.value, rows.length - 1)];
          if (key.shiftKey || !row) return false;
          void this.choose(row);
          return true;
        }
        case "Escape":
          this.close();
          return true;
      }
    }
    if (key.key === "Backspace" && selectionCollapsed) {
      const edit = backspaceMention(this.deps.text.value, this.caret.value, this.mentions.value);
      if (!edit) return false;
      this.apply(edit);
      this.mentions.value = liveMentions(edit.text, this.mentions.value);
      return true;
    }
    return false;
  }
}
