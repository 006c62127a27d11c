// A review port whose every call waits until the test answers it.
import { deferred, type Deferred } from "../testing/async";
import type {
  CommandOutput,
  CommitResult,
  HooksStatus,
  IdentityScope,
  ReviewPort,
  WorkspaceReview,
} from "./port";

export interface PendingCall {
  name: string;
  args: unknown[];
  answer: Deferred<unknown>;
}

export class ScriptedPort implements ReviewPort {
  calls: PendingCall[] = [];

  private call<T>(name: string, ...args: unknown[]): Promise<T> {
    const answer = deferred<unknown>();
    this.calls.push({ name, args, answer });
    return answer.promise as Promise<T>;
  }
  /** The calls of one command, oldest first. */
  of(name: string): PendingCall[] {
    return this.calls.filter((c) => c.name === name);
  }
  last(name: string): PendingCall {
    const all = this.of(name);
    return all[all.length - 1];
  }

  review = (ws: string) => this.call<WorkspaceReview>("review", ws);
  changes = (ws: string) => this.call<WorkspaceReview>("changes", ws);
  diff = (ws: string, file: string) => this.call<string>("diff", ws, file);
  initGit = (ws: string) => this.call<void>("initGit", ws);
  files = (ws: string) => this.call<string[]>("files", ws);
  readText = (ws: string, path: string) => this.call<string>("readText", ws, path);
  openPath = (path: string) => this.call<void>("openPath", path);
  revealPath = (path: string) => this.call<void>("revealPath", path);
  runCommand = (ws: string, command: string, id: string) =>
    this.call<CommandOutput>("runCommand", ws, command, id);
  stopCommand = (id: string) => this.call<void>("stopCommand", id);
  revertFile = (ws: string, file: string) => this.call<void>("revertFile", ws, file);
  revertHunk = (ws: string, file: string, hunk: string) => this.call<void>("revertHunk", ws, file, hunk);
  commit = (ws: string, files: string[], message: string, amend: boolean) =>
    this.call<CommitResult>("commit", ws, files, message, amend);
  setIdentity = (ws: string, name: string, email: string, scope: IdentityScope) =>
    this.call<void>("setIdentity", ws, name, email, scope);
  /** No hooks unless a test says otherwise; answered at once, so other calls keep their order. */
  hooksStatus: HooksStatus = { hooks: [], digest: "", allowed: false };
  hooks = () => Promise.resolve(this.hooksStatus);
  allowHooks = (ws: string, digest: string) => this.call<HooksStatus>("allowHooks", ws, digest);
}

/** Timers the test fires by hand. */
export class ManualTimers {
  intervals = new Map<number, () => void>();
  private next = 1;
  setTimeout(): unknown {
    return 0;
  }
  clearTimeout(): void {}
  setInterval(fn: () => void): unknown {
    const id = this.next++;
    this.intervals.set(id, fn);
    return id;
  }
  clearInterval(handle: unknown): void {
    this.intervals.delete(handle as number);
  }
  fire(): void {
    for (const fn of [...this.intervals.values()]) fn();
  }
}
