// The review panel's side of diff comments: the lines picked in a diff, the comment being
// written, and sending the workspace's open comments to the conversation as one prompt.
import { batch, computed, signal, type ReadonlySignal } from "../signals";
import type { CommentStore } from "./comment-store";
import { anchorIndex, commentsPrompt, linesBetween, type ReviewComment } from "./comments";
import type { DiffLine } from "./diff";

/** Picked lines: indexes into the file's parsed diff, from the first click to the last. */
export interface LinePick {
  file: string;
  anchor: number;
  focus: number;
}

export interface CommentsOptions {
  store: CommentStore;
  workspace: ReadonlySignal<string>;
  /** The file's current diff, parsed, read anew when not at hand; null when it cannot be read. */
  diffLines(file: string): Promise<readonly DiffLine[] | null>;
  /** The file's diff as shown now, if it is shown. */
  shownLines(file: string): readonly DiffLine[] | null;
  /** Hands the prompt to the conversation; false when it could not take it. */
  send(prompt: string): boolean;
}

export const SEND_FAILED = "无法发送评论：没有打开的会话";

export class CommentsModel {
  readonly pick = signal<LinePick | null>(null);
  readonly draft = signal("");
  readonly error = signal("");
  readonly sending = signal(false);
  readonly comments: ReadonlySignal<readonly ReviewComment[]>;
  /** Comments not yet sent, which the send button and the counts are about. */
  readonly open = computed(() => this.comments.value.filter((c) => !c.sent));

  constructor(private readonly options: CommentsOptions) {
    this.comments = options.store.of(options.workspace);
  }

  reset(): void {
    batch(() => {
      this.pick.value = null;
      this.draft.value = "";
      this.error.value = "";
    });
  }

  ofFile(file: string): ReviewComment[] {
    return this.comments.value.filter((c) => c.file === file);
  }

  openCount(file: string): number {
    return this.open.value.filter((c) => c.file === file).length;
  }

  /** A click on a line's number; with shift, the pick grows from its first line to this one. */
  pickLine(file: string, index: number, extend: boolean): void {
    const current = this.pick.peek();
    if (extend && current?.file === file) this.pick.value = { ...current, focus: index };
    else this.pick.value = { file, anchor: index, focus: index };
  }

  cancel(): void {
    this.reset();
  }

  save(): void {
    const pick = this.pick.peek();
    const body = this.draft.peek().trim();
    const shown = pick && this.options.shownLines(pick.file);
    if (!pick || !shown) return;
    if (body === "") {
      this.error.value = "请填写评论内容";
      return;
    }
    const lines = linesBetween(shown, pick.anchor, pick.focus);
    if (lines.length === 0) return;
    this.options.store.add({ workspace: this.options.workspace.peek(), file: pick.file, lines, body });
    this.reset();
  }

  remove(id: string): void {
    this.options.store.remove(id);
  }

  /** "发送给 Corvane（N 条评论）": each open comment, judged against the file's diff as it is now. */
  async send(): Promise<void> {
    const open = this.open.peek();
    if (open.length === 0 || this.sending.peek()) return;
    this.sending.value = true;
    this.error.value = "";
    try {
      const diffs = new Map<string, readonly DiffLine[] | null>();
      for (const file of new Set(open.map((c) => c.file)))
        diffs.set(file, await this.options.diffLines(file));
      const items = open.map((comment) => {
        const lines = diffs.get(comment.file);
        return { comment, outdated: !lines || anchorIndex(comment, lines) === null };
      });
      if (!this.options.send(commentsPrompt(items))) {
        this.error.value = SEND_FAILED;
        return;
      }
      this.options.store.markSent(new Set(open.map((c) => c.id)));
    } finally {
      this.sending.value = false;
    }
  }
}
