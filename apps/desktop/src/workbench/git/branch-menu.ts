// The header's branch chip and its menu: the branch and how it stands against its upstream,
// making and switching branches, pushing, and the forge's page for a pull request.
import type { BranchStatus, PushResult } from "../../host/commands";
import type { Timers } from "../deps";
import { errorText } from "../text/error-text";
import { batch, computed, effect, signal, untracked, type ReadonlySignal } from "../signals";
import { compareUrl } from "./compare-url";

export type { BranchStatus, PushResult };

export interface BranchPort {
  /** Null outside a repository and without a host. */
  status(workspace: string): Promise<BranchStatus | null>;
  create(workspace: string, name: string): Promise<void>;
  switchTo(workspace: string, name: string): Promise<void>;
  push(workspace: string): Promise<PushResult>;
  openExternal(url: string): Promise<void>;
}

/** Another program (a terminal, the agent) may commit or switch meanwhile. */
export const BRANCH_INTERVAL_MS = 10_000;

export type BranchTask = "" | "push" | "switch" | "create";

export class BranchModel {
  readonly status = signal<BranchStatus | null>(null);
  readonly menuOpen = signal(false);
  readonly task = signal<BranchTask>("");
  readonly error = signal("");
  readonly notice = signal("");
  readonly newName = signal("");

  /** The forge's page for a pull request, once the branch is on its remote. */
  readonly compare = computed(() => {
    const s = this.status.value;
    if (!s?.branch || !s.upstream || s.branch === s.default_branch) return null;
    return compareUrl(s.remote_url, s.upstream.slice(s.remote.length + 1) || s.branch, s.default_branch);
  });

  private generation = 0;

  constructor(
    private readonly port: BranchPort,
    private readonly workspace: ReadonlySignal<string>,
  ) {}

  /** Follows the workspace and reads the status now and then; returns the stop. */
  start(timers: Timers): () => void {
    const stopWatching = effect(() => {
      void this.workspace.value;
      untracked(() => {
        this.generation++;
        batch(() => {
          this.status.value = null;
          this.error.value = "";
          this.notice.value = "";
        });
        void this.refresh();
      });
    });
    const interval = timers.setInterval(() => void this.refresh(), BRANCH_INTERVAL_MS);
    return () => {
      stopWatching();
      timers.clearInterval(interval);
    };
  }

  async refresh(): Promise<void> {
    const ws = this.workspace.peek();
    const mine = this.generation;
    const status = ws ? await this.port.status(ws).catch(() => null) : null;
    if (mine === this.generation) this.status.value = status;
  }

  toggleMenu(): void {
    const open = !this.menuOpen.peek();
    batch(() => {
      this.menuOpen.value = open;
      this.error.value = "";
      this.notice.value = "";
    });
    if (open) void this.refresh();
  }

  closeMenu(): void {
    this.menuOpen.value = false;
  }

  private async run(task: BranchTask, step: (ws: string) => Promise<string>): Promise<void> {
    const ws = this.workspace.peek();
    if (!ws || this.task.peek()) return;
    const mine = this.generation;
    batch(() => {
      this.task.value = task;
      this.error.value = "";
      this.notice.value = "";
    });
    try {
      const notice = await step(ws);
      if (mine === this.generation) this.notice.value = notice;
    } catch (failure) {
      if (mine === this.generation) this.error.value = errorText(failure);
    } finally {
      if (mine === this.generation) this.task.value = "";
    }
    if (mine === this.generation) await this.refresh();
  }

  create(): Promise<void> {
    const name = this.newName.peek().trim();
    if (!name) {
      this.error.value = "无法新建分支：分支名不能为空";
      return Promise.resolve();
    }
    return this.run("create", async (ws) => {
      await this.port.create(ws, name);
      this.newName.value = "";
      return `已新建并切换到分支 ${name}`;
    });
  }

  switchTo(name: string): Promise<void> {
    return this.run("switch", async (ws) => {
      await this.port.switchTo(ws, name);
      return `已切换到分支 ${name}`;
    });
  }

  push(): Promise<void> {
    return this.run("push", async (ws) => {
      const done = await this.port.push(ws);
      const skipped = done.ignored.length ? `（未使用仓库配置中的 ${done.ignored.join("、")}）` : "";
      return `已推送到 ${done.remote}/${done.branch}` + skipped;
    });
  }

  /** "创建拉取请求": the page opens in the browser. */
  openCompare(): void {
    const url = this.compare.peek();
    if (url) void this.port.openExternal(url).catch((failure) => (this.error.value = errorText(failure)));
  }
}

/** "↑2 ↓1" against the upstream; "" when even or without one. */
export function aheadBehind(status: BranchStatus): string {
  const parts = [];
  if (status.ahead > 0) parts.push(`↑${status.ahead}`);
  if (status.behind > 0) parts.push(`↓${status.behind}`);
  return parts.join(" ");
}
