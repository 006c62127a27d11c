// Fakes for the turn tests: a scripted engine, recorded host and gateway calls, a manual clock.
import { buildAccountSnapshot } from "../account/account";
import { createDerived } from "../derived";
import type { WorkbenchDeps } from "../deps";
import { createWorkbenchState, type TurnState } from "../state";
import { turnStateOf } from "../turn-state";
import type { EngineMessage, EngineSession } from "../../engine/types";
import type { EngineConnection } from "../types";
import type { PermissionRequest } from "./labels";
import type {
  ChatReply,
  ChatRequest,
  CommandOutput,
  EnginePort,
  SendResult,
  StreamCallbacks,
  TurnFilesPort,
  TurnPorts,
} from "./ports";
import type { TurnChanges, TurnDirection, TurnFileChange } from "../../host/commands";
import { createTurnKit, type TurnKit } from "./runtime";
import { deferred, type Deferred } from "../testing/async";
import { memoryStore } from "../testing/fakes";
import { createSettings } from "../settings/settings";

export const CONNECTION: EngineConnection = { url: "http://127.0.0.1:1", password: "p".repeat(48) };

/** Makes `id` the signed-in account (only its id matters to the turns and the history). */
export function signedInAs(h: Harness, id: string): void {
  h.k.wb.state.account.account.value = buildAccountSnapshot(
    { user: { id, email: id + "@example.com" } },
    null,
    null,
    "",
  );
}

import type { QuestionRequest } from "../../engine/questions";

export { deferred, settle } from "../testing/async";

/** An engine whose prompt answers when the test says so; every call is recorded. */
export class ScriptedEngine implements EnginePort {
  calls: string[] = [];
  callbacks: StreamCallbacks = {};
  onPermissions: (list: PermissionRequest[]) => void = () => {};
  onQuestions: (list: QuestionRequest[]) => void = () => {};
  /** The engine's pending questions, as `listQuestions` answers. */
  questions: QuestionRequest[] = [];
  prompt = deferred<SendResult>();
  replies = deferred<void>();
  sessionCost: unknown = { cost: 0.25 };
  summarizeError: unknown = null;

  /** Sessions the next creations answer, in order; "ses_1" after them. */
  nextSessions: string[] = [];
  /** Per session: its own prompt answer (else `prompt`), stream callbacks and permission callback. */
  turns = new Map<
    string,
    {
      prompt?: Deferred<SendResult>;
      callbacks?: StreamCallbacks;
      onPermissions?: (list: PermissionRequest[]) => void;
    }
  >();

  async createSession(_c: EngineConnection, directory: string) {
    this.calls.push("createSession " + directory);
    return this.nextSessions.shift() ?? "ses_1";
  }
  private turnOf(id: string) {
    let known = this.turns.get(id);
    if (!known) this.turns.set(id, (known = {}));
    return known;
  }
  sendPrompt(
    _c: EngineConnection,
    id: string,
    _d: string,
    text: string,
    model: string,
    effort: string,
    onPermissions: (list: PermissionRequest[]) => void,
    agent: string,
    options?: { onQuestions?: (list: QuestionRequest[]) => void },
  ) {
    this.calls.push(`sendPrompt ${id} ${text} ${model} ${effort} ${agent}`);
    this.onPermissions = onPermissions;
    this.onQuestions = options?.onQuestions ?? (() => {});
    const own = this.turnOf(id);
    own.onPermissions = onPermissions;
    return (own.prompt ?? this.prompt).promise.finally(() => {
      onPermissions([]);
      this.onQuestions([]);
    });
  }
  openEventStream(_c: EngineConnection, _d: string, id: string, callbacks: StreamCallbacks) {
    this.calls.push("openEventStream " + id);
    this.callbacks = callbacks;
    this.turnOf(id).callbacks = callbacks;
    return { opened: Promise.resolve(), close: () => this.calls.push("close") };
  }
  /** Session records by id, for the sessions a test names; others answer `sessionCost`. */
  sessionRecords: Record<string, unknown> = {};
  async getSession(_c: EngineConnection, id: string) {
    this.calls.push("getSession " + id);
    return this.sessionRecords[id] ?? this.sessionCost;
  }
  replyPermission(_c: EngineConnection, id: string, _d: string, reply: string) {
    this.calls.push(`replyPermission ${id} ${reply}`);
    return this.replies.promise;
  }
  async listQuestions() {
    this.calls.push("listQuestions");
    return this.questions;
  }
  async replyQuestion(_c: EngineConnection, id: string, _d: string, answers: string[][]) {
    this.calls.push(`replyQuestion ${id} ${JSON.stringify(answers)}`);
    this.questions = this.questions.filter((q) => q.id !== id);
  }
  async rejectQuestion(_c: EngineConnection, id: string) {
    this.calls.push(`rejectQuestion ${id}`);
    this.questions = this.questions.filter((q) => q.id !== id);
  }
  async summarizeSession(_c: EngineConnection, id: string, _d: string, model: string) {
    this.calls.push(`summarizeSession ${id} ${model}`);
    if (this.summarizeError) throw this.summarizeError;
  }
  /** Session id → its recorded messages; a session not listed is gone from the engine. */
  messages: Record<string, EngineMessage[]> = {};
  sessions: EngineSession[] = [];
  /** When set, reads fail as if the engine did not answer. */
  down: unknown = null;
  async listMessages(_c: EngineConnection, id: string, directory: string) {
    this.calls.push(`listMessages ${id} ${directory}`);
    if (this.down) throw this.down;
    const list = this.messages[id];
    if (!list) throw new Error("Session not found: " + id);
    return list;
  }
  async listSessions(_c: EngineConnection, directory: string) {
    this.calls.push("listSessions " + directory);
    if (this.down) throw this.down;
    return this.sessions;
  }
  async renameSession(_c: EngineConnection, id: string, _d: string, title: string) {
    this.calls.push(`renameSession ${id} ${title}`);
    if (this.down) throw this.down;
    this.sessions = this.sessions.map((s) => (s.id === id ? { ...s, title } : s));
  }
  async deleteSession(_c: EngineConnection, id: string) {
    this.calls.push("deleteSession " + id);
    if (this.down) throw this.down;
    this.sessions = this.sessions.filter((s) => s.id !== id);
    delete this.messages[id];
  }
  async abortSession(_c: EngineConnection, id: string) {
    this.calls.push("abortSession " + id);
    (this.turns.get(id)?.prompt ?? this.prompt).resolve({
      text: "",
      tools: 0,
      tokens: 0,
      error: "The operation was aborted.",
    });
  }
  async revertSession(_c: EngineConnection, id: string, _d: string, messageId: string) {
    this.calls.push(`revertSession ${id} ${messageId}`);
    if (this.down) throw this.down;
  }
  async unrevertSession(_c: EngineConnection, id: string) {
    this.calls.push("unrevertSession " + id);
    if (this.down) throw this.down;
  }
  forks = 0;
  async forkSession(_c: EngineConnection, id: string, _d: string, before?: string) {
    this.calls.push(`forkSession ${id} ${before ?? "all"}`);
    if (this.down) throw this.down;
    return "ses_fork" + ++this.forks;
  }
}

/** The host's turn snapshots: numbered trees, and each turn's changes as the test sets them. */
export class FakeTurnFiles implements TurnFilesPort {
  calls: string[] = [];
  trees = 0;
  /** Turn key → its files; a key not listed has no snapshots. */
  files: Record<string, TurnFileChange[]> = {};
  /** Turn key → the git directories it moved or removed. */
  gitDirs: Record<string, TurnChanges["git_dirs"]> = {};
  /** When set, every call fails with it. */
  failure: unknown = null;

  private step(call: string) {
    this.calls.push(call);
    if (this.failure) throw this.failure;
  }
  async snapshot(path: string) {
    this.step("snapshot " + path);
    return "tree" + ++this.trees;
  }
  async record(path: string, key: string, before: string, after: string) {
    this.step(`record ${path} ${key} ${before} ${after}`);
  }
  async changes(path: string, key: string, direction: TurnDirection) {
    this.step(`changes ${path} ${key} ${direction}`);
    return this.answer(key);
  }
  async apply(path: string, key: string, direction: TurnDirection, keep: readonly string[] = []) {
    this.step(`apply ${path} ${key} ${direction}` + (keep.length ? " keep " + keep.join(",") : ""));
    return this.answer(key);
  }
  private answer(key: string): TurnChanges {
    const files = this.files[key];
    if (!files) throw new Error("这一轮的快照已不在");
    return {
      files,
      skipped: [],
      git_dirs: this.gitDirs[key] ?? [],
      kept: [],
      ignored_gone: [],
      moved_back: [],
    };
  }
}

export interface Harness {
  k: TurnKit;
  engine: ScriptedEngine;
  turnFiles: FakeTurnFiles;
  chatRequests: ChatRequest[];
  chatReply: Deferred<ChatReply>;
  commands: string[];
  commandOutput: CommandOutput;
  /** Runs the pending frame callbacks, as the browser would before a paint. */
  paint(): void;
  /** Runs the pending timers. */
  fireTimers(): void;
  /** The local storage behind the settings. */
  storage: Map<string, string>;
}

/** `stored`: what the local storage holds at the start, as a restarted app finds it. */
export function harness(stored: Record<string, string> = {}): Harness {
  const frames: (() => void)[] = [];
  const timers = new Map<number, () => void>();
  let nextTimer = 1;
  const storage = memoryStore(stored);
  const deps = {
    settings: createSettings(() => storage),
    // Permission requests and finished turns raise desktop notices through the host.
    host: { notify: async () => undefined },
    clock: { now: () => 1_700_000_000_000 },
    timers: {
      setTimeout: (fn: () => void) => {
        timers.set(nextTimer, fn);
        return nextTimer++;
      },
      clearTimeout: (h: unknown) => timers.delete(h as number),
      setInterval: () => 0,
      clearInterval: () => {},
    },
  } as unknown as WorkbenchDeps;
  const s = createWorkbenchState({
    gatewayAddress: "http://127.0.0.1:2",
    workspace: "",
    engineModel: "deepseek-v4-pro",
    effort: "default",
    agentMode: "build",
    projects: [],
    replyFormat: "markdown",
    appearance: "system",
  });
  const engine = new ScriptedEngine();
  const turnFiles = new FakeTurnFiles();
  const h: Harness = {
    engine,
    turnFiles,
    chatRequests: [],
    chatReply: deferred<ChatReply>(),
    commands: [],
    commandOutput: { code: 0, stdout: "", stderr: "" },
    storage: storage.data,
    paint() {
      for (const fn of frames.splice(0)) fn();
    },
    fireTimers() {
      const due = [...timers.values()];
      timers.clear();
      for (const fn of due) fn();
    },
    k: undefined as unknown as TurnKit,
  };
  const ports: TurnPorts = {
    engine,
    turnFiles,
    chat: () => ({
      chat: (request) => {
        h.chatRequests.push(request);
        return h.chatReply.promise;
      },
    }),
    runCommand: async (path, command) => {
      h.commands.push(path + " $ " + command);
      return h.commandOutput;
    },
    pickFile: async () => null,
    onNextFrame: (fn) => {
      frames.push(fn);
      return () => frames.splice(frames.indexOf(fn) >>> 0, 1);
    },
  };
  h.k = createTurnKit({ state: s, derived: createDerived(s), deps }, ports);
  return h;
}

/** The open conversation's turn state (that of no conversation while none is open). */
export function openTurn(h: Harness): TurnState {
  return turnStateOf(h.k.wb.state, h.k.wb.state.conversation.openId.value);
}
