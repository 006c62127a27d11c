// What the workbench's steps need from the outside, as small interfaces: the composition root
// (app-deps.ts) wires the real host, gateway and storage; tests pass small fakes.
import type {
  AccountReply,
  AlipayQrPoll,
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
} from "../gateway/types";
import type { EngineConfigStatus, EngineStartArgs, SandboxMode, SandboxStatus } from "../host/commands";
import type { DesktopNotice } from "../host/window";
import type { EngineEvent } from "../host/events";
import type { Settings } from "./settings/settings";
import type { WorktreePort } from "./worktrees/port";
import type { Appearance, EngineConnection, ModelEntry } from "./types";

export type { DesktopNotice, EngineConfigStatus, EngineEvent, EngineStartArgs, SandboxMode, SandboxStatus };

export interface HostPort {
  engineStart(args: EngineStartArgs): Promise<EngineConnection>;
  /** Failures are ignored by the wrapper. */
  engineStop(): Promise<void>;
  engineForget(): Promise<void>;
  /** The host's reports of an engine that ended by itself; returns the unsubscribe. */
  onEngineEvent(listener: (event: EngineEvent) => void): () => void;
  /** None (null) also when the host fails. */
  defaultWorkspace(): Promise<string | null>;
  /** The sandbox of the agent's commands in a workspace; null without a host. Rejects on failure. */
  sandboxStatus(workspace: string): Promise<SandboxStatus | null>;
  setSandboxMode(workspace: string, mode: SandboxMode): Promise<SandboxStatus | null>;
  /** The workspace's own engine configuration and the user's trust in it; null without a host. */
  engineConfigStatus(workspace: string): Promise<EngineConfigStatus | null>;
  /** Rejects when the files changed since `digest` was read. */
  trustEngineConfig(workspace: string, digest: string, trusted: boolean): Promise<EngineConfigStatus | null>;
  revealPath(path: string): Promise<void>;
  qrSvg(data: string): Promise<string>;
  googleLogin(apiBase: string): Promise<string>;
  /** The platform's folder dialog; null when cancelled or unavailable. */
  pickFolder(title: string): Promise<string | null>;
  /** A desktop notification while the window lacks the user's attention; failures are ignored. */
  notify(notice: DesktopNotice): Promise<void>;
  /** The tags of clicked notifications; returns the unsubscribe. */
  onNotificationClick(listener: (tag: string) => void): () => void;
  /** Shows the page, and in the app the window, in the chosen look; failures are ignored. */
  showAppearance(appearance: Appearance): Promise<void>;
  /** Maximises or restores the window; failures are ignored by the wrapper. */
  toggleMaximize(): Promise<void>;
  /** A web page in the system browser (a new window without opener in browser mode). */
  openExternal(url: string): Promise<void>;
}

/** The service's replies as the client reads them; undefined when a reply had no JSON body. */
export interface GatewayPort {
  readonly baseUrl: string;
  setToken(token: string | null): void;
  login(email: string, password: string): Promise<SessionReply | undefined>;
  sendCode(email: string, purpose?: string): Promise<unknown>;
  loginCode(email: string, code: string): Promise<SessionReply | undefined>;
  alipayTicket(ticket: string): Promise<SessionReply | undefined>;
  googleTicket(ticket: string): Promise<SessionReply | undefined>;
  config(): Promise<ServiceConfig | undefined>;
  account(): Promise<AccountReply | undefined>;
  gatewayToken(): Promise<GatewayTokenReply | undefined>;
  usageSummary(hours?: number): Promise<UsageSummaryReply | undefined>;
  logout(): Promise<unknown>;
  keys(): Promise<KeysReply | undefined>;
  providers(): Promise<ProvidersReply | undefined>;
  keyModels(keyId: string): Promise<KeyModelsReply | undefined>;
  verifyKey(keyId: string): Promise<unknown>;
  createKey(record: NewProviderKey): Promise<CreateKeyReply | undefined>;
  revokeKey(keyId: string): Promise<void>;
}

/** Alipay scan requests, made without the client object. */
export interface AlipayScanPort {
  /** Rejects with the text to show when the service gave no scan address. */
  start(): Promise<{ url: string; state: string }>;
  /** Rejects when the reply is unreadable; the next tick tries again. */
  poll(state: string): Promise<AlipayQrPoll>;
}

export interface KeychainPort {
  get(account: string): Promise<string | null>;
  set(account: string, value: string): Promise<void>;
  delete(account: string): Promise<void>;
}

export interface Clock {
  /** Milliseconds since the epoch. */
  now(): number;
}

export interface Timers {
  setTimeout(fn: () => void, ms: number): unknown;
  clearTimeout(handle: unknown): void;
  setInterval(fn: () => void, ms: number): unknown;
  clearInterval(handle: unknown): void;
}

export const realClock: Clock = { now: () => Date.now() };

export const realTimers: Timers = {
  setTimeout: (fn, ms) => globalThis.setTimeout(fn, ms),
  clearTimeout: (h) => globalThis.clearTimeout(h as ReturnType<typeof globalThis.setTimeout>),
  setInterval: (fn, ms) => globalThis.setInterval(fn, ms),
  clearInterval: (h) => globalThis.clearInterval(h as ReturnType<typeof globalThis.setInterval>),
};

export interface WorkbenchDeps {
  isDesktop: boolean;
  serviceOrigin: string;
  host: HostPort;
  gateway: GatewayPort;
  alipay: AlipayScanPort;
  keychain: KeychainPort;
  worktrees: WorktreePort;
  settings: Settings;
  loadCatalogue(address: string): Promise<ModelEntry[]>;
  /** Today's market ranking from the gateway address; rejects on any unusable reply. */
  loadMarket(address: string): Promise<MarketRanking>;
  clock: Clock;
  timers: Timers;
}
