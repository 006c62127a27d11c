// The review panel's state while it is open, and its steps. One model per opening: closing the
// panel disposes it, so the next opening starts afresh on the review tab.
import type { ChatMessage } from "../../gateway/chat";
import type { Timers } from "../deps";
import { errorText } from "../text/error-text";
import { createSettings } from "../settings/settings";
import { randomId } from "../text/text";
import { batch, computed, effect, signal, untracked, type ReadonlySignal } from "../signals";
import { CommentsModel } from "./comment-model";
import { CommentStore } from "./comment-store";
import { CommitModel } from "./commit";
import { parseDiff, type DiffLine } from "./diff";
import { filterChanged, joinWorkspacePath } from "./files";
import { hunkNeedsConfirm, reverseHunk } from "./hunk";
import type { ReviewPort, WorkspaceReview } from "./port";
import { TerminalModel } from "./terminal";

export const REVIEW_INTERVAL_MS = 3000;
/** Review rows drawn at most; more on request, so a huge change set costs no more per frame. */
export const REVIEW_ROWS_STEP = 200;
/** Rows drawn in one frame, a screenful and more: the rest of the step follows as many at a time. */
export const REVIEW_ROWS_PER_FRAME = 40;

export type ReviewTab = "review" | "files" | "terminal";
export type DiffStyle = "unified" | "split";
export type DiffEntry =
  { state: "loading" } | { state: "text"; text: string } | { state: "error"; error: string };
/** No text and no error: still reading. */
export interface Preview {
  path: string;
  text?: string;
  error?: string;
}

export interface HunkAsk {
  path: string;
  index: number;
  changed: number;
}

export interface ReviewPanelOptions {
  port: ReviewPort;
  timers: Timers;
  workspace: ReadonlySignal<string>;
  /** Ids for terminal commands, so a command can be stopped while it runs. */
  newId?: () => string;
  /** Runs `fn` once what the page shows now is on screen; at once when not given. */
  afterPaint?: (fn: () => void) => void;
  /** Where diff comments are kept; in memory only when not given. */
  comments?: CommentStore;
  /** Asks the conversation's model for a commit message ("生成提交说明"). */
  writeMessage?: (messages: ChatMessage[]) => Promise<string>;
  /** Told after each commit made here (the branch chip's counts change). */
  afterCommit?: () => void;
  /** Hands a prompt to the open conversation; false when there is none to take it. */
  sendPrompt?: (prompt: string) => boolean;
}

export class ReviewPanelModel {
  readonly tab = signal<ReviewTab>("review");
  readonly record = signal<WorkspaceReview | null>(null);
  readonly loading = signal(false);
  readonly error = signal("");
  readonly filter = signal("");
  readonly diffStyle = signal<DiffStyle>("unified");
  readonly expanded = signal<ReadonlySet<string>>(new Set());
  readonly diffs = signal<ReadonlyMap<string, DiffEntry>>(new Map());
  readonly selected = signal(-1);
  readonly rowsShown = signal(REVIEW_ROWS_PER_FRAME);
  /** The file whose undo waits for the user's confirmation. */
  readonly revertAsk = signal<string | null>(null);
  /** The hunk of a shown diff whose revert waits for the user's confirmation. */
  readonly hunkAsk = signal<HunkAsk | null>(null);

  readonly fileList = signal<string[]>([]);
  readonly filesLoading = signal(false);
  readonly filesError = signal("");
  readonly fileSearch = signal("");
  readonly preview = signal<Preview | null>(null);

  readonly terminal: TerminalModel;
  readonly commit: CommitModel;
  readonly comments: CommentsModel;

  /** Whether the record has its line counts: the quick listing that comes first has none yet. */
  readonly counted = computed(() => this.record.value?.counted !== false);

  /** The record's files that match the filter, in the record's order. */
  readonly visibleFiles = computed(() => filterChanged(this.record.value?.files ?? [], this.filter.value));

  private readonly port: ReviewPort;
  private readonly timers: Timers;
  private readonly afterPaint: (fn: () => void) => void;
  private readonly workspace: ReadonlySignal<string>;
  // Bumped when the workspace changes or the panel closes: answers of older requests are dropped.
  private generation = 0;
  private reviewInFlight = false;
  private reviewAgain = false;
  private lastRecordJson = "";
  private filesRequest = 0;
  private readonly parsed = new Map<string, DiffLine[]>();
  private readonly interval: unknown;
  private readonly stopWatching: () => void;

  constructor(options: ReviewPanelOptions) {
    this.port = options.port;
    this.timers = options.timers;
    this.afterPaint = options.afterPaint ?? ((fn) => fn());
    this.workspace = options.workspace;
    this.terminal = new TerminalModel(options.port, options.workspace, options.newId);
    this.commit = new CommitModel({
      port: options.port,
      workspace: options.workspace,
      files: computed(() => this.record.value?.files ?? []),
      writeMessage: options.writeMessage,
      committed: () => {
        options.afterCommit?.();
        return this.loadReview();
      },
    });
    this.comments = new CommentsModel({
      store:
        options.comments ??
        new CommentStore(
          createSettings(() => null),
          () => randomId("c-", 10),
        ),
      workspace: options.workspace,
      diffLines: (file) => this.currentLines(file),
      shownLines: (file) => this.shownLines(file),
      send: options.sendPrompt ?? (() => false),
    });
    this.stopWatching = effect(() => {
      void this.workspace.value;
      untracked(() => this.startWorkspace());
    });
    this.interval = this.timers.setInterval(() => this.tick(), REVIEW_INTERVAL_MS);
  }

  dispose(): void {
    this.generation++;
    this.timers.clearInterval(this.interval);
    this.stopWatching();
    this.terminal.dispose();
  }

  private get ws(): string {
    return this.workspace.peek();
  }

  private startWorkspace(): void {
    this.generation++;
    this.reviewInFlight = false;
    this.reviewAgain = false;
    this.lastRecordJson = "";
    batch(() => {
      this.record.value = null;
      this.error.value = "";
      this.loading.value = false;
      this.diffs.value = new Map();
      this.expanded.value = new Set();
      this.selected.value = -1;
      this.revertAsk.value = null;
      this.hunkAsk.value = null;
      this.preview.value = null;
      this.fileList.value = [];
      this.filesError.value = "";
      this.terminal.reset();
      this.commit.reset();
      this.comments.reset();
    });
    void this.listThenReview();
    if (this.tab.peek() === "files") void this.loadFiles();
  }

  /**
   * The changed files' names first, then the review, which counts their lines (most of its
   * time): the rows show at once, and the counting starts once they are on screen, so that it
   * does not slow down drawing them. A failed listing leaves it to the review to say why.
   */
  private async listThenReview(): Promise<void> {
    const ws = this.ws;
    const mine = this.generation;
    // Loading, not an empty or untracked workspace, until the listing says which.
    if (ws) this.loading.value = true;
    const answer = ws ? await this.port.changes(ws).catch(() => null) : null;
    // A refresh that came in first has the whole record already.
    if (mine !== this.generation || this.record.peek() !== null) return;
    if (!answer) {
      void this.loadReview();
      return;
    }
    this.record.value = answer;
    this.afterPaint(() => {
      if (mine === this.generation) void this.loadReview();
    });
  }

  /** The 3-second reload: skipped while a review is still running, so requests never pile up. */
  tick(): void {
    if (!this.reviewInFlight) void this.loadReview();
  }

  /** Loads the review now, or right after the one in flight when one is running. */
  async loadReview(): Promise<void> {
    const ws = this.ws;
    if (!ws) {
      this.record.value = null;
      return;
    }
    if (this.reviewInFlight) {
      this.reviewAgain = true;
      return;
    }
    const mine = this.generation;
    this.reviewInFlight = true;
    batch(() => {
      this.loading.value = true;
      this.error.value = "";
    });
    try {
      const answer = await this.port.review(ws);
      if (mine !== this.generation) return;
      // An unchanged answer keeps the old record, so the rows are not drawn again every 3 s.
      const json = JSON.stringify(answer);
      if (json !== this.lastRecordJson) {
        this.lastRecordJson = json;
        const before = this.record.peek();
        this.record.value = answer;
        this.refetchChanged(before, answer);
      }
    } catch (failure) {
      if (mine === this.generation) this.error.value = errorText(failure);
    } finally {
      if (mine === this.generation) {
        this.loading.value = false;
        this.reviewInFlight = false;
        if (this.reviewAgain) {
          this.reviewAgain = false;
          void this.loadReview();
        }
      }
    }
  }

  /**
   * A shown diff whose file changed since is read again, so its comments can tell whether their
   * lines are still there. Rows without counts yet (the quick listing) say nothing either way.
   */
  private refetchChanged(before: WorkspaceReview | null, after: WorkspaceReview): void {
    if (!before || before.counted === false || after.counted === false) return;
    const old = new Map(before.files.map((f) => [f.path, f]));
    for (const file of after.files) {
      const was = old.get(file.path);
      const cached = this.diffs.peek().get(file.path);
      const changed =
        !was || was.status !== file.status || was.added !== file.added || was.removed !== file.removed;
      if (changed && cached?.state === "text") void this.fetchDiff(file.path, { keepShown: true });
    }
  }

  /** The file's diff as parsed for the view; the same text is parsed once. */
  linesOf(text: string): DiffLine[] {
    let lines = this.parsed.get(text);
    if (!lines) {
      // Keep only the texts still cached: a long session would otherwise keep every version.
      if (this.parsed.size > 64) this.parsed.clear();
      lines = parseDiff(text);
      this.parsed.set(text, lines);
    }
    return lines;
  }

  private shownLines(file: string): DiffLine[] | null {
    const entry = this.diffs.peek().get(file);
    return entry?.state === "text" ? this.linesOf(entry.text) : null;
  }

  /** The file's diff as git has it now; a file no longer changed has none. */
  private async currentLines(file: string): Promise<DiffLine[] | null> {
    try {
      const text = await this.port.diff(this.ws, file);
      this.setDiff(file, { state: "text", text });
      return this.linesOf(text);
    } catch {
      return null;
    }
  }

  /** "刷新": the review, and every diff shown, read again. */
  refresh(): void {
    void this.loadReview();
    void this.commit.loadHooks();
    for (const [path, entry] of this.diffs.peek())
      if (entry.state === "text" && this.expanded.peek().has(path))
        void this.fetchDiff(path, { keepShown: true });
  }

  showTab(tab: ReviewTab): void {
    this.tab.value = tab;
    if (tab === "files") void this.loadFiles();
  }

  toggleRow(path: string): void {
    const open = new Set(this.expanded.peek());
    if (open.has(path)) {
      open.delete(path);
      this.expanded.value = open;
      return;
    }
    open.add(path);
    this.expanded.value = open;
    const cached = this.diffs.peek().get(path);
    const settled = cached?.state === "loading" || (cached?.state === "text" && cached.text !== "");
    if (!settled) void this.fetchDiff(path);
  }

  private setDiff(path: string, entry: DiffEntry | null): void {
    const next = new Map(this.diffs.peek());
    if (entry) next.set(path, entry);
    else next.delete(path);
    this.diffs.value = next;
  }

  private async fetchDiff(path: string, options: { keepShown?: boolean } = {}): Promise<void> {
    const mine = this.generation;
    if (!options.keepShown) this.setDiff(path, { state: "loading" });
    try {
      const text = await this.port.diff(this.ws, path);
      if (mine === this.generation) this.setDiff(path, { state: "text", text });
    } catch (failure) {
      if (mine === this.generation) this.setDiff(path, { state: "error", error: errorText(failure) });
    }
  }

  /** Moves the keyboard's row by an index step result; clamps to the visible rows. */
  select(index: number): void {
    this.selected.value = Math.max(-1, Math.min(index, this.visibleFiles.peek().length - 1));
  }

  showMoreRows(): void {
    this.rowsShown.value += REVIEW_ROWS_STEP;
  }

  /** Once the rows drawn so far are on screen: the next of the first step's rows. */
  fillFirstStep(): void {
    const shown = this.rowsShown.peek();
    if (shown < REVIEW_ROWS_STEP)
      this.rowsShown.value = Math.min(REVIEW_ROWS_STEP, shown + REVIEW_ROWS_PER_FRAME);
  }

  async initGit(): Promise<void> {
    const mine = this.generation;
    try {
      await this.port.initGit(this.ws);
    } catch (failure) {
      if (mine === this.generation) this.error.value = errorText(failure);
      return;
    }
    if (mine === this.generation) await this.loadReview();
  }

  /** "打开文件": a failure shows on the tab it came from. */
  async openFile(relative: string): Promise<void> {
    const tab = this.tab.peek();
    try {
      await this.port.openPath(joinWorkspacePath(this.ws, relative));
    } catch (failure) {
      (tab === "files" ? this.filesError : this.error).value = errorText(failure);
    }
  }

  revealFile(relative: string): void {
    void this.port.revealPath(joinWorkspacePath(this.ws, relative));
  }

  askRevert(path: string): void {
    this.revertAsk.value = path;
  }

  cancelRevert(): void {
    this.revertAsk.value = null;
  }

  /** Undoes the file the user confirmed; only ever after askRevert named it. */
  async confirmRevert(): Promise<void> {
    const path = this.revertAsk.peek();
    if (!path || !this.ws) return;
    this.revertAsk.value = null;
    const mine = this.generation;
    try {
      await this.port.revertFile(this.ws, path);
    } catch (failure) {
      if (mine === this.generation) this.error.value = errorText(failure);
      return;
    }
    if (mine !== this.generation) return;
    const open = new Set(this.expanded.peek());
    open.delete(path);
    batch(() => {
      this.expanded.value = open;
      this.setDiff(path, null);
    });
    await this.loadReview();
  }

  /** "还原此块": puts one hunk of the file's shown diff back; a large one asks first. */
  revertHunk(path: string, index: number): void {
    const reversed = this.reversedHunk(path, index);
    if (!reversed) return;
    if (hunkNeedsConfirm(reversed.changed)) {
      this.hunkAsk.value = { path, index, changed: reversed.changed };
      return;
    }
    void this.applyHunk(path, reversed.hunk);
  }

  cancelHunk(): void {
    this.hunkAsk.value = null;
  }

  async confirmHunk(): Promise<void> {
    const ask = this.hunkAsk.peek();
    this.hunkAsk.value = null;
    const reversed = ask && this.reversedHunk(ask.path, ask.index);
    if (ask && reversed) await this.applyHunk(ask.path, reversed.hunk);
  }

  private reversedHunk(path: string, index: number) {
    const entry = this.diffs.peek().get(path);
    return entry?.state === "text" ? reverseHunk(entry.text, index) : null;
  }

  private async applyHunk(path: string, hunk: string): Promise<void> {
    if (!this.ws) return;
    const mine = this.generation;
    let failed = false;
    try {
      await this.port.revertHunk(this.ws, path, hunk);
    } catch (failure) {
      failed = true;
      if (mine === this.generation) this.error.value = errorText(failure);
    }
    if (mine !== this.generation) return;
    // Read again after a failure too: the file most likely changed since its diff was shown.
    void this.fetchDiff(path);
    if (!failed) await this.loadReview();
  }

  // Files tab.

  async loadFiles(): Promise<void> {
    const ws = this.ws;
    const mine = ++this.filesRequest;
    const generation = this.generation;
    if (!ws) {
      this.fileList.value = [];
      return;
    }
    batch(() => {
      this.filesLoading.value = true;
      this.filesError.value = "";
    });
    const current = () =>
      mine === this.filesRequest && generation === this.generation && this.tab.peek() === "files";
    try {
      const list = await this.port.files(ws);
      if (current()) this.fileList.value = list;
    } catch (failure) {
      if (current()) {
        batch(() => {
          this.fileList.value = [];
          this.filesError.value = errorText(failure);
        });
      }
    } finally {
      if (mine === this.filesRequest) this.filesLoading.value = false;
    }
  }

  async openPreview(relative: string): Promise<void> {
    const generation = this.generation;
    this.preview.value = { path: relative };
    const still = () => generation === this.generation && this.preview.peek()?.path === relative;
    try {
      const text = await this.port.readText(this.ws, joinWorkspacePath(this.ws, relative));
      if (still()) this.preview.value = { path: relative, text };
    } catch (failure) {
      if (still()) this.preview.value = { path: relative, error: errorText(failure) };
    }
  }

  closePreview(): void {
    this.preview.value = null;
  }
}
