// Small fakes of the outside world for the workbench's unit tests.
import { createSettings, type KeyValueStore } from "../settings/settings";
import type {
  AccountReply,
  CreateKeyReply,
  GatewayTokenReply,
  KeyModelsReply,
  KeysReply,
  NewProviderKey,
  ProvidersReply,
  MarketRanking,
  ServiceConfig,
  SessionReply,
  UsageSummaryReply,
} from "../../gateway/types";
import type {
  DesktopNotice,
  EngineConfigStatus,
  EngineEvent,
  EngineStartArgs,
  GatewayPort,
  HostPort,
  KeychainPort,
  SandboxMode,
  SandboxStatus,
  WorkbenchDeps,
} from "../deps";
import { realTimers } from "../deps";
import type {
  WorktreeListing,
  WorktreeMerge,
  WorktreePort,
  WorktreeRef,
  WorktreeStatus,
} from "../worktrees/port";
import { deferred, type Deferred } from "./async";
import type { Appearance, EngineConnection, ModelEntry } from "../types";

export { deferred, settle, type Deferred } from "./async";

export function memoryStore(
  initial: Record<string, string> = {},
): KeyValueStore & { data: Map<string, string> } {
  const data = new Map(Object.entries(initial));
  return {
    data,
    getItem: (k) => data.get(k) ?? null,
    setItem: (k, v) => void data.set(k, v),
    removeItem: (k) => void data.delete(k),
  };
}

export function noEngineConfig(workspace: string): EngineConfigStatus {
  return {
    workspace,
    holds: false,
    decided: true,
    trusted: false,
    digest: "",
    files: [],
    plugins: [],
    mcp: [],
    permissions: [],
    agents: [],
    commands: [],
    otherSettings: [],
    unreadable: [],
  };
}

/** A host that records every call; engine starts wait until the test answers them. */
export class RecordedHost implements HostPort {
  log: string[] = [];
  starts: { args: EngineStartArgs; answer: Deferred<EngineConnection> }[] = [];
  defaultFolder: string | null = "/home/u/Documents/Corvane";
  folderChoice: string | null = null;

  engineStart(args: EngineStartArgs): Promise<EngineConnection> {
    this.log.push("start");
    const answer = deferred<EngineConnection>();
    this.starts.push({ args, answer });
    return answer.promise;
  }
  async engineStop() {
    this.log.push("stop");
  }
  async engineForget() {
    this.log.push("forget");
  }
  engineListeners = new Set<(event: EngineEvent) => void>();
  onEngineEvent(listener: (event: EngineEvent) => void) {
    this.engineListeners.add(listener);
    return () => void this.engineListeners.delete(listener);
  }
  /** Delivers a host event as the bridge would. */
  emitEngineEvent(event: EngineEvent) {
    for (const listener of this.engineListeners) listener(event);
  }
  async defaultWorkspace() {
    this.log.push("default_workspace");
    return this.defaultFolder;
  }
  sandbox: SandboxStatus = { workspace: "", mode: "workspace-write", available: true, reason: "" };
  /** Set to hold the next sandbox_status answer until the test resolves it. */
  sandboxAnswer: Deferred<SandboxStatus> | null = null;
  async sandboxStatus(workspace: string) {
    this.log.push("sandbox_status " + workspace);
    if (this.sandboxAnswer) return this.sandboxAnswer.promise;
    return { ...this.sandbox, workspace };
  }
  async setSandboxMode(workspace: string, mode: SandboxMode) {
    this.log.push("sandbox_set_mode " + workspace + " " + mode);
    this.sandbox = { ...this.sandbox, mode };
    return { ...this.sandbox, workspace };
  }
  /** What each workspace's engine configuration holds, as the host would read it. */
  engineConfigs = new Map<string, EngineConfigStatus>();
  async engineConfigStatus(workspace: string) {
    this.log.push("engine_config_status " + workspace);
    return this.engineConfigs.get(workspace) ?? noEngineConfig(workspace);
  }
  async trustEngineConfig(workspace: string, digest: string, trusted: boolean) {
    this.log.push("engine_config_trust " + workspace + " " + digest + " " + String(trusted));
    const known = this.engineConfigs.get(workspace) ?? noEngineConfig(workspace);
    if (known.digest !== digest) throw new Error("工作区的 OpenCode 配置已更改，请重新确认");
    const status = { ...known, decided: true, trusted };
    this.engineConfigs.set(workspace, status);
    return status;
  }
  async revealPath(path: string) {
    this.log.push("reveal " + path);
  }
  async qrSvg(data: string) {
    return `<svg data-for="${data}"></svg>`;
  }
  async googleLogin(_apiBase: string) {
    return "google-ticket";
  }
  async pickFolder(title: string) {
    this.log.push("pick " + title);
    return this.folderChoice;
  }
  notices: DesktopNotice[] = [];
  async notify(notice: DesktopNotice) {
    this.notices.push(notice);
  }
  clickListeners = new Set<(tag: string) => void>();
  onNotificationClick(listener: (tag: string) => void) {
    this.clickListeners.add(listener);
    return () => void this.clickListeners.delete(listener);
  }
  async toggleMaximize() {
    this.log.push("toggle maximize");
  }
  async showAppearance(appearance: Appearance) {
    this.log.push("appearance " + appearance);
  }
  async openExternal(url: string) {
    this.log.push("open " + url);
  }
}

export class MemoryKeychain implements KeychainPort {
  data = new Map<string, string>();
  log: string[] = [];
  failSet = false;
  async get(account: string) {
    return this.data.get(account) ?? null;
  }
  async set(account: string, value: string) {
    if (this.failSet) throw new Error("vault unavailable");
    this.log.push("set " + account);
    this.data.set(account, value);
  }
  async delete(account: string) {
    this.log.push("delete " + account);
    this.data.delete(account);
  }
}

export class HttpError extends Error {
  constructor(
    public status: number,
    message: string,
  ) {
    super(message);
  }
}

/** A service with one account; `accountFailure` makes the account request fail. */
export class FakeGateway implements GatewayPort {
  baseUrl = "http://service.test";
  token: string | null = null;
  accountFailure: unknown = null;
  calls: string[] = [];
  sessionReply: SessionReply = { session: "sess-1" };
  accountReply: AccountReply = {
    user: { id: 7, email: "lin@example.com" },
    subscription: { plan: "pro", active: true },
    plans: [{ id: "pro", name: "Pro 月付" }],
  };
  tokenReply: GatewayTokenReply = { token: "vx-abcdefghijklmnop", base_url: "http://service.test/v1" };

  setToken(token: string | null) {
    this.token = token;
  }
  async login() {
    this.calls.push("login");
    return this.sessionReply;
  }
  async sendCode(email: string) {
    this.calls.push("sendCode " + email);
    return {};
  }
  async loginCode() {
    this.calls.push("loginCode");
    return this.sessionReply;
  }
  async alipayTicket() {
    this.calls.push("alipayTicket");
    return this.sessionReply;
  }
  async googleTicket() {
    return this.sessionReply;
  }
  async config(): Promise<ServiceConfig | undefined> {
    return { alipay_login: true, google_login: true };
  }
  async account() {
    this.calls.push("account " + this.token);
    if (this.accountFailure) throw this.accountFailure;
    return this.accountReply;
  }
  async gatewayToken() {
    return this.tokenReply;
  }
  usageReply: UsageSummaryReply | Error = { summary: { total_tokens: 1200, cost_micro_usd: 45000 } };
  keysReply: KeysReply | Error = { keys: [] };
  async usageSummary() {
    this.calls.push("usageSummary");
    if (this.usageReply instanceof Error) throw this.usageReply;
    return this.usageReply;
  }
  async logout() {
    this.calls.push("logout");
  }
  async keys(): Promise<KeysReply | undefined> {
    this.calls.push("keys");
    if (this.keysReply instanceof Error) throw this.keysReply;
    return this.keysReply;
  }
  async providers(): Promise<ProvidersReply | undefined> {
    return { providers: [] };
  }
  async keyModels(_keyId: string): Promise<KeyModelsReply | undefined> {
    return { models: [] };
  }
  async verifyKey(_keyId: string): Promise<unknown> {
    return {};
  }
  async createKey(_record: NewProviderKey): Promise<CreateKeyReply | undefined> {
    return {};
  }
  async revokeKey(_keyId: string): Promise<void> {}
}

export interface FakeWorld {
  deps: WorkbenchDeps;
  host: RecordedHost;
  gateway: FakeGateway;
  keychain: MemoryKeychain;
  store: ReturnType<typeof memoryStore>;
  worktrees: FakeWorktrees;
  now: { ms: number };
  catalogue: Deferred<ModelEntry[]>[];
  /** Market requests in order, each with its gateway address; the test answers them. */
  market: { address: string; answer: Deferred<MarketRanking> }[];
}

/** A scripted worktree host: each call is logged and answered from what the test set. */
export class FakeWorktrees implements WorktreePort {
  log: string[] = [];
  listing: WorktreeListing = { available: true, reason: "", repository: "/repo", worktrees: [] };
  made = 0;
  statusAnswer: WorktreeStatus = { branch: "", base: "main", uncommitted: 0, unmerged: 0 };
  mergeAnswer: WorktreeMerge | Error = { merged: true, commit: "abc1234def" };
  async create(path: string): Promise<WorktreeRef> {
    this.log.push("create " + path);
    const ref = {
      path: "/wt/t" + ++this.made,
      branch: "corvane/t" + this.made,
      base: "main",
      repository: path,
    };
    this.listing = {
      ...this.listing,
      worktrees: [
        ...this.listing.worktrees,
        { path: ref.path, branch: ref.branch, base: "main", missing: false },
      ],
    };
    return ref;
  }
  async list(path: string) {
    this.log.push("list " + path);
    return this.listing;
  }
  async status(worktree: string) {
    this.log.push("status " + worktree);
    return this.statusAnswer;
  }
  async merge(worktree: string) {
    this.log.push("merge " + worktree);
    if (this.mergeAnswer instanceof Error) throw this.mergeAnswer;
    return this.mergeAnswer;
  }
  async abortMerge(worktree: string) {
    this.log.push("abort " + worktree);
  }
  async remove(worktree: string) {
    this.log.push("remove " + worktree);
    this.listing = { ...this.listing, worktrees: this.listing.worktrees.filter((w) => w.path !== worktree) };
  }
  async prune(path: string) {
    this.log.push("prune " + path);
    this.listing = { ...this.listing, worktrees: this.listing.worktrees.filter((w) => !w.missing) };
  }
  async openFolder(path: string) {
    this.log.push("open " + path);
  }
}

export function fakeWorld(stored: Record<string, string> = {}): FakeWorld {
  const host = new RecordedHost();
  const worktrees = new FakeWorktrees();
  const gateway = new FakeGateway();
  const keychain = new MemoryKeychain();
  const store = memoryStore(stored);
  const now = { ms: Date.UTC(2026, 0, 10, 12) };
  const catalogue: Deferred<ModelEntry[]>[] = [];
  const market: FakeWorld["market"] = [];
  return {
    host,
    gateway,
    keychain,
    worktrees,
    store,
    now,
    catalogue,
    market,
    deps: {
      isDesktop: true,
      serviceOrigin: "http://service.test",
      host,
      gateway,
      alipay: {
        start: async () => ({ url: "http://service.test/scan/1", state: "st1" }),
        poll: async () => ({}),
      },
      keychain,
      worktrees,
      settings: createSettings(() => store),
      loadCatalogue: () => {
        const answer = deferred<ModelEntry[]>();
        catalogue.push(answer);
        return answer.promise;
      },
      loadMarket: (address) => {
        const answer = deferred<MarketRanking>();
        market.push({ address, answer });
        return answer.promise;
      },
      clock: { now: () => now.ms },
      timers: realTimers,
    },
  };
}
