// The review's commit area: which changed files go in, the message, and the identity git asks
// for the first time. Every file is chosen until the user unticks it.
import type { ChatMessage } from "../../gateway/chat";
import { errorText } from "../text/error-text";
import { commitMessageRequest, readCommitMessage } from "./commit-message";
import { batch, computed, signal, type ReadonlySignal } from "../signals";
import {
  failureCode,
  GIT_IDENTITY_MISSING,
  type ChangedFile,
  type HooksStatus,
  type IdentityScope,
  type ReviewPort,
} from "./port";

export interface CommitOptions {
  port: ReviewPort;
  workspace: ReadonlySignal<string>;
  files: ReadonlySignal<readonly ChangedFile[]>;
  /** Reloads the review once a commit is made. */
  committed: () => Promise<void>;
  /** Asks the conversation's model for a message; absent where no model can be asked. */
  writeMessage?: (messages: ChatMessage[]) => Promise<string>;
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
  /** The repository's hooks, and whether the user let them run. */
  readonly hooks = signal<HooksStatus | null>(null);
  /** "允许运行" was pressed: the question is shown. */
  readonly hooksAsk = signal(false);
  readonly writing = signal(false);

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
      this.hooks.value = null;
      this.hooksAsk.value = false;
      this.writing.value = false;
    });
    void this.loadHooks();
  }

  async loadHooks(): Promise<void> {
    const ws = this.options.workspace.peek();
    const mine = this.generation;
    const status = ws ? await this.options.port.hooks(ws).catch(() => null) : null;
    if (mine === this.generation) this.hooks.value = status;
  }

  /** Lets the hooks listed run in the user's commits, as they are now; a changed hook asks again. */
  async allowHooks(): Promise<void> {
    const ws = this.options.workspace.peek();
    const digest = this.hooks.peek()?.digest;
    if (!ws || !digest) return;
    const mine = this.generation;
    try {
      const status = await this.options.port.allowHooks(ws, digest);
      if (mine !== this.generation) return;
      batch(() => {
        this.hooks.value = status;
        this.hooksAsk.value = false;
        this.error.value = "";
      });
    } catch (failure) {
      if (mine !== this.generation) return;
      this.error.value = errorText(failure);
      void this.loadHooks();
    }
  }

  get canWrite(): boolean {
    return this.options.writeMessage !== undefined;
  }

  /** "生成提交说明": the chosen files' diffs to the model; its message replaces the field's. */
  async writeMessage(): Promise<void> {
    const ws = this.options.workspace.peek();
    const write = this.options.writeMessage;
    const files = this.chosen.peek();
    if (!ws || !write || this.writing.peek()) return;
    if (files.length === 0) {
      this.error.value = "请至少选择一个文件";
      return;
    }
    const mine = this.generation;
    batch(() => {
      this.writing.value = true;
      this.error.value = "";
    });
    try {
      const diffs = [];
      for (const path of files) diffs.push({ path, text: await this.options.port.diff(ws, path) });
      const message = readCommitMessage(await write(commitMessageRequest(diffs)));
      if (mine !== this.generation) return;
      if (message === "") this.error.value = "模型没有写出提交说明，请重试";
      else this.message.value = message;
    } catch (failure) {
      if (mine === this.generation) this.error.value = "无法生成提交说明：" + errorText(failure);
    } finally {
      if (mine === this.generation) this.writing.value = false;
    }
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
          `已提交 ${done.commit.slice(0, 7)}` +
          (done.hooks_skipped ? `（未运行仓库的钩子：${done.hooks.join("、")}）` : "");
      });
      void this.loadHooks();
    } catch (failure) {
      if (mine !== this.generation) return;
      if (failureCode(failure) === GIT_IDENTITY_MISSING) this.identityAsk.value = { amend };
      else this.error.value = errorText(failure);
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
