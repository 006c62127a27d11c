// The host's replies, read once where they enter: each reader takes the JSON value as it came
// over the bridge and gives the record the rest of the front end sees. A field the host left out
// or sent with another type reads as its empty value, so no caller checks it again.
import { looseRecord } from "./json-reply";

type Fields = Record<string, unknown>;

function fields(value: unknown): Fields {
  return looseRecord(value) ?? {};
}

export function readText(value: unknown): string {
  return typeof value === "string" ? value : "";
}

/** A string, or null for anything else (the host's "nothing"). */
export function readTextOrNull(value: unknown): string | null {
  return typeof value === "string" ? value : null;
}

export function readTexts(value: unknown): string[] {
  return Array.isArray(value) ? value.filter((v): v is string => typeof v === "string") : [];
}

function readCount(value: unknown): number {
  return typeof value === "number" && Number.isFinite(value) ? value : 0;
}

function readList<T>(value: unknown, read: (item: Fields) => T | undefined): T[] {
  if (!Array.isArray(value)) return [];
  return value.flatMap((item: unknown) => {
    const record = looseRecord(item);
    const read_ = record && read(record);
    return read_ === undefined ? [] : [read_];
  });
}

function oneOf<T extends string>(value: unknown, choices: readonly T[], otherwise: T): T {
  return choices.find((choice) => choice === value) ?? otherwise;
}

// The engine.

/** Address and credentials of the running engine, as opencode_start returns them. */
export interface EngineConnection {
  /** "http://127.0.0.1:" + port, no trailing slash. */
  url: string;
  /** The per-start server password (48 hex characters). */
  password: string;
}

export function readEngineConnection(reply: unknown): EngineConnection {
  const r = fields(reply);
  return { url: readText(r.url), password: readText(r.password) };
}

// The sandbox the agent's commands run in.

export type SandboxMode = "workspace-write" | "read-only" | "full-access";

export interface SandboxStatus {
  workspace: string;
  mode: SandboxMode;
  /** False where bubblewrap cannot run: commands then run without a sandbox (secrets still removed). */
  available: boolean;
  reason: string;
}

const SANDBOX_MODES: readonly SandboxMode[] = ["workspace-write", "read-only", "full-access"];

export function readSandboxStatus(reply: unknown): SandboxStatus {
  const r = fields(reply);
  return {
    workspace: readText(r.workspace),
    mode: oneOf(r.mode, SANDBOX_MODES, "workspace-write"),
    available: r.available === true,
    reason: readText(r.reason),
  };
}

// A workspace's own engine configuration and the user's trust in it.

export interface McpCommand {
  name: string;
  /** A local server's whole command line, or a remote server's address. */
  command: string;
}

export interface EngineConfigStatus {
  workspace: string;
  /** The workspace, or a folder above it up to its repository's top, holds engine configuration. */
  holds: boolean;
  /** The user chose for these very files (true when there is nothing to choose). */
  decided: boolean;
  /** The user trusts these very files. */
  trusted: boolean;
  digest: string;
  files: string[];
  plugins: string[];
  mcp: McpCommand[];
  permissions: string[];
  agents: string[];
  commands: string[];
  otherSettings: string[];
  unreadable: string[];
}

export function readEngineConfigStatus(reply: unknown): EngineConfigStatus {
  const r = fields(reply);
  return {
    workspace: readText(r.workspace),
    holds: r.holds === true,
    decided: r.decided === true,
    trusted: r.trusted === true,
    digest: readText(r.digest),
    files: readTexts(r.files),
    plugins: readTexts(r.plugins),
    mcp: readList(r.mcp, (m) =>
      typeof m.name === "string" ? { name: m.name, command: readText(m.command) } : undefined,
    ),
    permissions: readTexts(r.permissions),
    agents: readTexts(r.agents),
    commands: readTexts(r.commands),
    otherSettings: readTexts(r.other_settings),
    unreadable: readTexts(r.unreadable),
  };
}

// The workspace.

export interface WorkspaceReview {
  is_git: boolean;
  branch: string;
  files: ChangedFile[];
  /** False for the quick listing: every count is zero until the counted review comes. */
  counted: boolean;
}

export interface ChangedFile {
  path: string;
  status: string;
  added: number;
  removed: number;
  /** Too large for the host to count its lines: both counts are 0 (absent otherwise). */
  large?: boolean;
}

function readChangedFile(r: Fields): ChangedFile | undefined {
  if (typeof r.path !== "string") return undefined;
  const file: ChangedFile = {
    path: r.path,
    status: readText(r.status),
    added: readCount(r.added),
    removed: readCount(r.removed),
  };
  if (r.large === true) file.large = true;
  return file;
}

export function readWorkspaceReview(reply: unknown): WorkspaceReview {
  const r = fields(reply);
  return {
    is_git: r.is_git === true,
    branch: readText(r.branch),
    files: readList(r.files, readChangedFile),
    counted: r.counted === true,
  };
}

/** Every file of a workspace and the folders holding them, for the composer's finder. */
export interface WorkspacePaths {
  files: string[];
  folders: string[];
  /** The host cut the list at its cap. */
  truncated: boolean;
}

export function readWorkspacePaths(reply: unknown): WorkspacePaths {
  const r = fields(reply);
  return { files: readTexts(r.files), folders: readTexts(r.folders), truncated: r.truncated === true };
}

export interface PathInfo {
  folder: boolean;
  size: number;
  binary: boolean;
}

export function readPathInfo(reply: unknown): PathInfo {
  const r = fields(reply);
  return { folder: r.folder === true, size: readCount(r.size), binary: r.binary === true };
}

/** One image file's bytes (base64), with the type its bytes are. */
export interface ImageFile {
  mime: string;
  size: number;
  data: string;
}

export function readImageFile(reply: unknown): ImageFile {
  const r = fields(reply);
  return { mime: readText(r.mime), size: readCount(r.size), data: readText(r.data) };
}

export interface CommandOutput {
  code: number;
  stdout: string;
  stderr: string;
  /** The host cut an output that outgrew its cap (absent in browser mode). */
  truncated?: boolean;
}

export function readCommandOutput(reply: unknown): CommandOutput {
  const r = fields(reply);
  const output: CommandOutput = {
    code: readCount(r.code),
    stdout: readText(r.stdout),
    stderr: readText(r.stderr),
  };
  if (typeof r.truncated === "boolean") output.truncated = r.truncated;
  return output;
}

export interface CommitResult {
  commit: string;
  /** The repository has hooks, and they did not run. */
  hooks_skipped: boolean;
  hooks: string[];
}

export function readCommitResult(reply: unknown): CommitResult {
  const r = fields(reply);
  return { commit: readText(r.commit), hooks_skipped: r.hooks_skipped === true, hooks: readTexts(r.hooks) };
}

/** The repository's hooks by name, and whether the user allowed them as they are now. */
export interface HooksStatus {
  hooks: string[];
  digest: string;
  allowed: boolean;
}

export function readHooksStatus(reply: unknown): HooksStatus {
  const r = fields(reply);
  return { hooks: readTexts(r.hooks), digest: readText(r.digest), allowed: r.allowed === true };
}

// Branches and push.

export interface BranchStatus {
  /** "" in a detached head. */
  branch: string;
  detached: boolean;
  /** "origin/main", or "" when the branch has none yet. */
  upstream: string;
  ahead: number;
  behind: number;
  branches: string[];
  /** The upstream's remote, else the one a first push goes to; "" when there is none. */
  remote: string;
  remote_url: string;
  /** The remote's own default branch, "" when unknown. */
  default_branch: string;
}

export function readBranchStatus(reply: unknown): BranchStatus {
  const r = fields(reply);
  return {
    branch: readText(r.branch),
    detached: r.detached === true,
    upstream: readText(r.upstream),
    ahead: readCount(r.ahead),
    behind: readCount(r.behind),
    branches: readTexts(r.branches),
    remote: readText(r.remote),
    remote_url: readText(r.remote_url),
    default_branch: readText(r.default_branch),
  };
}

export interface PushResult {
  remote: string;
  branch: string;
  /** Keys of the repository's own configuration the push did not use. */
  ignored: string[];
}

export function readPushResult(reply: unknown): PushResult {
  const r = fields(reply);
  return { remote: readText(r.remote), branch: readText(r.branch), ignored: readTexts(r.ignored) };
}

// Snapshots of the workspace around each agent turn.

export interface TurnFileChange {
  path: string;
  /** What the turn did to the file. */
  status: "added" | "modified" | "deleted";
  added: number;
  removed: number;
  /** The user edited the file since; undo keeps that version in the trash. */
  changed_since: boolean;
}

export interface TurnChanges {
  files: TurnFileChange[];
  /** Files over the size limit, left out of every snapshot. */
  skipped: string[];
  /** Git directories (never in a snapshot) the turn took away, and where each went ("" if nowhere). */
  git_dirs: { path: string; moved_to: string }[];
  /** Repositories the turn brought (a clone): undo leaves them in place. */
  kept: string[];
  /** Ignored files, and folders ("name/"), that the turn took away; undo cannot bring them back. */
  ignored_gone: string[];
  /** Files the turn made that are ignored files it renamed (same content): undo renames them back. */
  moved_back: { from: string; to: string }[];
}

const TURN_FILE_STATUSES: readonly TurnFileChange["status"][] = ["added", "modified", "deleted"];

function readTurnFileChange(r: Fields): TurnFileChange | undefined {
  if (typeof r.path !== "string") return undefined;
  return {
    path: r.path,
    status: oneOf(r.status, TURN_FILE_STATUSES, "modified"),
    added: readCount(r.added),
    removed: readCount(r.removed),
    changed_since: r.changed_since === true,
  };
}

export function readTurnChanges(reply: unknown): TurnChanges {
  const r = fields(reply);
  return {
    files: readList(r.files, readTurnFileChange),
    skipped: readTexts(r.skipped),
    git_dirs: readList(r.git_dirs, (d) =>
      typeof d.path === "string" ? { path: d.path, moved_to: readText(d.moved_to) } : undefined,
    ),
    kept: readTexts(r.kept),
    ignored_gone: readTexts(r.ignored_gone),
    moved_back: readList(r.moved_back, (m) =>
      typeof m.from === "string" && typeof m.to === "string" ? { from: m.from, to: m.to } : undefined,
    ),
  };
}

/** turn_snapshot's answer names the snapshot. */
export function readSnapshotTree(reply: unknown): string {
  return readText(fields(reply).tree);
}

// Worktrees the app makes of a repository.

/** A worktree the app made: its folder, its branch and the branch it came from. */
export interface WorktreeRef {
  path: string;
  branch: string;
  /** The branch a merge goes back into; "" when it came from a detached HEAD. */
  base: string;
  /** The repository's main checkout. */
  repository: string;
}

export interface WorktreeEntry {
  path: string;
  branch: string;
  base: string;
  /** Its folder was removed outside the app. */
  missing: boolean;
}

export interface WorktreeListing {
  /** Whether a new worktree can be made here; `reason` says why not. */
  available: boolean;
  reason: string;
  repository: string;
  worktrees: WorktreeEntry[];
}

export interface WorktreeStatus {
  branch: string;
  base: string;
  /** Changed or new files. */
  uncommitted: number;
  /** Commits no other branch holds. */
  unmerged: number;
}

export type WorktreeMerge =
  { merged: true; commit: string; already?: boolean } | { merged: false; conflicts: string[] };

export function readWorktreeRef(reply: unknown): WorktreeRef {
  const r = fields(reply);
  return {
    path: readText(r.path),
    branch: readText(r.branch),
    base: readText(r.base),
    repository: readText(r.repository),
  };
}

export function readWorktreeListing(reply: unknown): WorktreeListing {
  const r = fields(reply);
  return {
    available: r.available === true,
    reason: readText(r.reason),
    repository: readText(r.repository),
    worktrees: readList(r.worktrees, (w) =>
      typeof w.path === "string"
        ? { path: w.path, branch: readText(w.branch), base: readText(w.base), missing: w.missing === true }
        : undefined,
    ),
  };
}

export function readWorktreeStatus(reply: unknown): WorktreeStatus {
  const r = fields(reply);
  return {
    branch: readText(r.branch),
    base: readText(r.base),
    uncommitted: readCount(r.uncommitted),
    unmerged: readCount(r.unmerged),
  };
}

export function readWorktreeMerge(reply: unknown): WorktreeMerge {
  const r = fields(reply);
  if (r.merged !== true) return { merged: false, conflicts: readTexts(r.conflicts) };
  const merge: WorktreeMerge = { merged: true, commit: readText(r.commit) };
  if (r.already === true) merge.already = true;
  return merge;
}
