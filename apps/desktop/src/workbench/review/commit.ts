// The review's commit area: which changed files go in, the message, and the identity git asks
// for the first time. Every file is chosen until the user unticks it.
import { errorText } from "../error-text";
import { batch, computed, signal, type ReadonlySignal } from "../signals";
import { GIT_IDENTITY_MISSING, type ChangedFile, type IdentityScope, type ReviewPort } from "./port";

export interface CommitOptions {
  port: ReviewPort;
  workspace: ReadonlySignal<string>;
  files: ReadonlySignal<readonly ChangedFile[]>;
  /** Reloads the review once a commit is made. */
  committed: () => Promise<void>;
}

export class CommitModel {
  /** Files the user unticked; a file the review lists anew is chosen. */
  readonly unticked = signal<ReadonlySet<string>>(new Set());
  readonly message = signal("");
  readonly busy = signal(false);
  readonly error = signal("");
  readonly notice = signal("");
  /** Git has no identity: the form is open, and the commit it stopped runs again once it is set. */
  readonly identityAsk = signal<{ amend: boolean } | null>(null);
  readonly identityError = signal("");

  readonly chosen = computed(() => {
    const off = this.unticked.value;
    return this.options.files.value.map((file) => file.path).filter((path) => !off.has(path));
  });

  // Bumped when the workspace changes: answers for the old one are dropped.
  private generation = 0;

  constructor(private readonly options: CommitOptions) {}

  reset(): void {
    this.generation++;
    batch(() => {
      this.unticked.value = new Set();
      this.message.value = "";
      this.busy.value = false;
      this.error.value = "";
      this.notice.value = "";
      this.identityAsk.value = null;
      this.identityError.value = "";
    });
  }

  isChosen(path: string): boolean {
    return !this.unticked.value.has(path);
  }

  toggle(path: string): void {
    const next = new Set(this.unticked.peek());
    if (next.has(path)) next.delete(path);
    else next.add(path);
    this.unticked.value = next;
  }

  /** "提交" (amend false) or "修改上次提交": with nothing chosen, amend rewrites the message only. */
  async commit(amend: boolean): Promise<void> {
    const ws = this.options.workspace.peek();
    const message = this.message.peek();
    const files = this.chosen.peek();
    if (!ws || this.busy.peek()) return;
    if (message.trim() === "") {
      this.error.value = "请填写提交说明";
      return;
    }
    if (files.length === 0 && !amend) {
      this.error.value = "请至少选择一个文件";
      return;
    }
    const mine = this.generation;
    batch(() => {
      this.busy.value = true;
      this.error.value = "";
      this.notice.value = "";
    });
    try {
      const done = await this.options.port.commit(ws, files, message, amend);
      if (mine !== this.generation) return;
      batch(() => {
        this.message.value = "";
        this.unticked.value = new Set();
        this.notice.value =
          `已提交 ${done.commit.slice(0, 7)}` + (done.hooks_skipped ? "（未运行仓库的钩子）" : "");
      });
    } catch (failure) {
      if (mine !== this.generation) return;
      const text = errorText(failure);
      if (text === GIT_IDENTITY_MISSING) this.identityAsk.value = { amend };
      else this.error.value = text;
      return;
    } finally {
      if (mine === this.generation) this.busy.value = false;
    }
    await this.options.committed();
  }

  cancelIdentity(): void {
    batch(() => {
      this.identityAsk.value = null;
      this.identityError.value = "";
    });
  }

  /** Keeps the name and e-mail where the user chose, then makes the commit they stopped. */
  async saveIdentity(name: string, email: string, scope: IdentityScope): Promise<void> {
    const ask = this.identityAsk.peek();
    const ws = this.options.workspace.peek();
    if (!ask || !ws) return;
    const mine = this.generation;
    try {
      await this.options.port.setIdentity(ws, name, email, scope);
    } catch (failure) {
      if (mine === this.generation) this.identityError.value = errorText(failure);
      return;
    }
    if (mine !== this.generation) return;
    this.cancelIdentity();
    await this.commit(ask.amend);
  }
}
