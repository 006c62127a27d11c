// Fakes for the turn tests: a scripted engine, recorded host and gateway calls, a manual clock.
import { createDerived } from "../derived";
import type { WorkbenchDeps } from "../deps";
import { createWorkbenchState } from "../state";
import type { EngineConnection } from "../types";
import type { PermissionRequest } from "./labels";
import type {
  ChatReply,
  ChatRequest,
  CommandOutput,
  EnginePort,
  SendResult,
  StreamCallbacks,
  TurnPorts,
} from "./ports";
import { createTurnKit, type TurnKit } from "./runtime";
import { deferred, type Deferred } from "../testing/async";

export const CONNECTION: EngineConnection = { url: "http://127.0.0.1:1", password: "p".repeat(48) };

export { deferred, settle } from "../testing/async";

/** An engine whose prompt answers when the test says so; every call is recorded. */
export class ScriptedEngine implements EnginePort {
  calls: string[] = [];
  callbacks: StreamCallbacks = {};
  onPermissions: (list: PermissionRequest[]) => void = () => {};
  prompt = deferred<SendResult>();
  replies = deferred<void>();
  sessionCost: unknown = { cost: 0.25 };
  summarizeError: unknown = null;

  async createSession(_c: EngineConnection, directory: string) {
    this.calls.push("createSession " + directory);
    return "ses_1";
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
  ) {
    this.calls.push(`sendPrompt ${id} ${text} ${model} ${effort} ${agent}`);
    this.onPermissions = onPermissions;
    return this.prompt.promise.finally(() => onPermissions([]));
  }
  openEventStream(_c: EngineConnection, _d: string, id: string, callbacks: StreamCallbacks) {
    this.calls.push("openEventStream " + id);
    this.callbacks = callbacks;
    return { opened: Promise.resolve(), close: () => this.calls.push("close") };
  }
  async getSession(_c: EngineConnection, id: string) {
    this.calls.push("getSession " + id);
    return this.sessionCost;
  }
  replyPermission(_c: EngineConnection, id: string, _d: string, reply: string) {
    this.calls.push(`replyPermission ${id} ${reply}`);
    return this.replies.promise;
  }
  async summarizeSession(_c: EngineConnection, id: string, _d: string, model: string) {
    this.calls.push(`summarizeSession ${id} ${model}`);
    if (this.summarizeError) throw this.summarizeError;
  }
  async abortSession(_c: EngineConnection, id: string) {
    this.calls.push("abortSession " + id);
    this.prompt.resolve({ text: "", tools: 0, tokens: 0, error: "The operation was aborted." });
  }
}

export interface Harness {
  k: TurnKit;
  engine: ScriptedEngine;
  chatRequests: ChatRequest[];
  chatReply: Deferred<ChatReply>;
  commands: string[];
  commandOutput: CommandOutput;
  /** Runs the pending frame callbacks, as the browser would before a paint. */
  paint(): void;
  /** Runs the pending timers. */
  fireTimers(): void;
}

export function harness(): Harness {
  const frames: (() => void)[] = [];
  const timers = new Map<number, () => void>();
  let nextTimer = 1;
  const deps = {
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
  });
  const engine = new ScriptedEngine();
  const h: Harness = {
    engine,
    chatRequests: [],
    chatReply: deferred<ChatReply>(),
    commands: [],
    commandOutput: { code: 0, stdout: "", stderr: "" },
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
  h.k = createTurnKit({ s, d: createDerived(s), deps }, ports);
  return h;
}
