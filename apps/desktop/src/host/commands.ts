// Typed wrappers of the host commands. In browser mode no host exists: each wrapper answers the
// fixed replacement instead, so the workbench never branches on the mode itself.
import { invoke, type CommandArgs, type CommandName } from "./invoke";
import { isDesktop } from "./mode";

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

export interface CommandOutput {
  code: number;
  stdout: string;
  stderr: string;
  /** The host cut an output that outgrew its cap (absent in browser mode). */
  truncated?: boolean;
}

/** Address and credentials of the running engine, as opencode_start returns them. */
export interface EngineConnection {
  /** "http://127.0.0.1:" + port, no trailing slash. */
  url: string;
  /** The per-start server password (48 hex characters). */
  password: string;
}

export interface EngineStartArgs {
  apiKey: string;
  baseUrl: string;
  model: string;
  models: string[];
}

export const ENGINE_DESKTOP_ONLY = "OpenCode 内核只在桌面端运行";

/** Runs a command; the host's error text arrives as an Error carrying that text. */
async function call<N extends CommandName, T>(name: N, args: CommandArgs<N>): Promise<T> {
  try {
    return (await invoke(name, args)) as T;
  } catch (failure) {
    throw failure instanceof Error ? failure : new Error(String(failure));
  }
}

function desktopOnly(message: string): Promise<never> {
  return Promise.reject(new Error(message));
}

// Engine lifecycle.

export function startEngine(args: EngineStartArgs): Promise<EngineConnection> {
  if (!isDesktop) return desktopOnly(ENGINE_DESKTOP_ONLY);
  return call("opencode_start", { ...args });
}

/** Stops the engine; a failure changes nothing the caller could act on. */
export async function stopEngine(): Promise<void> {
  if (!isDesktop) return;
  await call("opencode_stop", {}).catch(() => undefined);
}

/** Stops the engine and deletes its configuration (which holds the gateway key). */
export async function forgetEngine(): Promise<void> {
  if (!isDesktop) return;
  await call("opencode_forget", {}).catch(() => undefined);
}

/** Removes the members at the key paths, then merges the patch, in one write; answers the file. */
export function mergeEngineConfig(patch: unknown, remove: string[][] = []): Promise<unknown> {
  if (!isDesktop) return desktopOnly(ENGINE_DESKTOP_ONLY);
  return call("opencode_merge_config", remove.length > 0 ? { patch, remove } : { patch });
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

function readSandboxStatus(reply: unknown): SandboxStatus {
  const r = (reply !== null && typeof reply === "object" ? reply : {}) as Record<string, unknown>;
  const mode = SANDBOX_MODES.find((m) => m === r.mode) ?? "workspace-write";
  return {
    workspace: typeof r.workspace === "string" ? r.workspace : "",
    mode,
    available: r.available === true,
    reason: typeof r.reason === "string" ? r.reason : "",
  };
}

/** The workspace's mode; the host records a workspace it has not seen with the default mode. */
export async function sandboxStatus(workspace: string): Promise<SandboxStatus | null> {
  if (!isDesktop) return null;
  return readSandboxStatus(await call("sandbox_status", { workspace }));
}

export async function setSandboxMode(workspace: string, mode: SandboxMode): Promise<SandboxStatus | null> {
  if (!isDesktop) return null;
  return readSandboxStatus(await call("sandbox_set_mode", { workspace, mode }));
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

function strings(value: unknown): string[] {
  return Array.isArray(value) ? value.filter((v): v is string => typeof v === "string") : [];
}

function readEngineConfigStatus(reply: unknown): EngineConfigStatus {
  const r = (reply !== null && typeof reply === "object" ? reply : {}) as Record<string, unknown>;
  const mcp = Array.isArray(r.mcp) ? r.mcp : [];
  return {
    workspace: typeof r.workspace === "string" ? r.workspace : "",
    holds: r.holds === true,
    decided: r.decided === true,
    trusted: r.trusted === true,
    digest: typeof r.digest === "string" ? r.digest : "",
    files: strings(r.files),
    plugins: strings(r.plugins),
    mcp: mcp.flatMap((m: unknown) => {
      const e = (m !== null && typeof m === "object" ? m : {}) as Record<string, unknown>;
      return typeof e.name === "string"
        ? [{ name: e.name, command: typeof e.command === "string" ? e.command : "" }]
        : [];
    }),
    permissions: strings(r.permissions),
    agents: strings(r.agents),
    commands: strings(r.commands),
    otherSettings: strings(r.other_settings),
    unreadable: strings(r.unreadable),
  };
}

/** What the workspace's engine configuration holds and whether the user trusts it; null without a host. */
export async function engineConfigStatus(workspace: string): Promise<EngineConfigStatus | null> {
  if (!isDesktop) return null;
  return readEngineConfigStatus(await call("engine_config_status", { workspace }));
}

/** Keeps the choice for the files of `digest`; rejects when they changed since. */
export async function trustEngineConfig(
  workspace: string,
  digest: string,
  trusted: boolean,
): Promise<EngineConfigStatus | null> {
  if (!isDesktop) return null;
  return readEngineConfigStatus(await call("engine_config_trust", { workspace, digest, trusted }));
}

// Workspace.

export async function defaultWorkspace(): Promise<string | null> {
  if (!isDesktop) return null;
  try {
    const path: string | null = await call("default_workspace", {});
    return typeof path === "string" && path ? path : null;
  } catch {
    return null;
  }
}

export function workspaceReview(path: string): Promise<WorkspaceReview> {
  if (!isDesktop) return Promise.resolve({ is_git: false, branch: "", files: [], counted: true });
  return call("workspace_review", { path });
}

/** The changed files' names and states without their line counts, which take most of the time. */
export function workspaceChanges(path: string): Promise<WorkspaceReview> {
  if (!isDesktop) return Promise.resolve({ is_git: false, branch: "", files: [], counted: false });
  return call("workspace_review", { path, names_only: true });
}

export function workspaceDiff(path: string, file: string): Promise<string> {
  if (!isDesktop) return Promise.resolve("");
  return call("workspace_diff", { path, file });
}

export function workspaceFiles(path: string): Promise<string[]> {
  if (!isDesktop) return Promise.resolve([]);
  return call("workspace_files", { path });
}

/** Every file of a workspace and the folders holding them, for the composer's finder. */
export interface WorkspacePaths {
  files: string[];
  folders: string[];
  /** The host cut the list at its cap. */
  truncated: boolean;
}

export function workspacePaths(path: string): Promise<WorkspacePaths> {
  if (!isDesktop) return Promise.resolve({ files: [], folders: [], truncated: false });
  return call("workspace_paths", { path });
}

export interface PathInfo {
  folder: boolean;
  size: number;
  binary: boolean;
}

/** `path` is relative to the workspace; only a path inside it is looked at. */
export function workspacePathInfo(workspace: string, path: string): Promise<PathInfo> {
  if (!isDesktop) return Promise.resolve({ folder: false, size: 0, binary: false });
  return call("workspace_path_info", { workspace, path });
}

export async function workspaceInitGit(path: string): Promise<void> {
  if (!isDesktop) return;
  await call("workspace_init_git", { path });
}

/** A file of `workspace` (its real target too) or one the user picked; the host refuses others. */
export function readTextFile(workspace: string, path: string): Promise<string> {
  if (!isDesktop) return Promise.resolve("");
  return call("read_text_file", { workspace, path });
}

/** With an `id`, stopCommand(id) can end the command while it runs. */
export function runCommand(path: string, command: string, id?: string): Promise<CommandOutput> {
  if (!isDesktop) return Promise.resolve({ code: 1, stdout: "", stderr: "终端只在桌面端可用" });
  return call("run_command", id ? { path, command, id } : { path, command });
}

/** Ends the command started under `id` with all it started; nothing when none runs. */
export async function stopCommand(id: string): Promise<void> {
  if (!isDesktop) return;
  await call("stop_command", { id });
}

/** Undoes a changed file: back to its committed state, or to the trash when it is new. */
export function revertFile(path: string, file: string): Promise<void> {
  if (!isDesktop) return desktopOnly("还原文件需要桌面端");
  return call("workspace_revert", { path, file }).then(() => undefined);
}

/** Applies one hunk, already turned around, to a changed file: puts that part of it back. */
export function revertHunk(path: string, file: string, hunk: string): Promise<void> {
  if (!isDesktop) return desktopOnly("还原文件需要桌面端");
  return call("workspace_revert_hunk", { path, file, hunk }).then(() => undefined);
}

export interface CommitResult {
  commit: string;
  /** The repository's hooks did not run. */
  hooks_skipped: boolean;
}

/** The host's whole answer when git has no name and e-mail to sign a commit with. */
export const GIT_IDENTITY_MISSING = "无法提交：还没有设置 git 的姓名和邮箱";

const COMMIT_DESKTOP_ONLY = "提交需要桌面端";

/** Commits the chosen files as they are now; amend with no files rewrites the last message only. */
export function workspaceCommit(
  path: string,
  files: string[],
  message: string,
  amend: boolean,
): Promise<CommitResult> {
  if (!isDesktop) return desktopOnly(COMMIT_DESKTOP_ONLY);
  return call("workspace_commit", amend ? { path, files, message, amend } : { path, files, message });
}

/** Where a git identity is kept: the workspace's repository, or every repository of the user. */
export type IdentityScope = "repository" | "global";

export function setGitIdentity(
  path: string,
  name: string,
  email: string,
  scope: IdentityScope,
): Promise<void> {
  if (!isDesktop) return desktopOnly(COMMIT_DESKTOP_ONLY);
  return call("workspace_git_identity", { path, name, email, scope }).then(() => undefined);
}

// Snapshots of the workspace around each agent turn, so a turn's file changes can be undone and
// redone.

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

export type TurnDirection = "undo" | "redo";

const TURNS_DESKTOP_ONLY = "撤销更改需要桌面端";

/** The workspace as it is now; the answer names the snapshot. */
export function turnSnapshot(path: string): Promise<string> {
  if (!isDesktop) return desktopOnly(TURNS_DESKTOP_ONLY);
  return call<"turn_snapshot", { tree: string }>("turn_snapshot", { path }).then((answer) => answer.tree);
}

/** Keeps a turn's snapshots under the engine's id of its user message. */
export async function turnRecord(path: string, key: string, before: string, after: string): Promise<void> {
  if (!isDesktop) return desktopOnly(TURNS_DESKTOP_ONLY);
  await call("turn_record", { path, key, before, after });
}

export function turnChanges(path: string, key: string, direction: TurnDirection): Promise<TurnChanges> {
  if (!isDesktop) return desktopOnly(TURNS_DESKTOP_ONLY);
  return call("turn_changes", { path, key, direction });
}

/** Puts the turn's files back (undo) or forward (redo); edits made since go to the trash first. */
export function turnApply(path: string, key: string, direction: TurnDirection): Promise<TurnChanges> {
  if (!isDesktop) return desktopOnly(TURNS_DESKTOP_ONLY);
  return call("turn_apply", { path, key, direction });
}

// Desktop hand-offs.

export async function openPath(path: string): Promise<void> {
  if (!isDesktop) return;
  await call("open_path", { path });
}

/** Shows a path in the file manager; nothing is sent for an empty path and failures are ignored. */
export async function revealPath(path: string): Promise<void> {
  if (!isDesktop || !path) return;
  await call("reveal_path", { path }).catch(() => undefined);
}

export async function openExternal(url: string): Promise<void> {
  if (!isDesktop) {
    window.open(url, "_blank", "noopener,noreferrer");
    return;
  }
  await call("open_external", { url });
}

export function saveSessionFile(name: string, content: string): Promise<string> {
  if (!isDesktop) return desktopOnly("导出会话需要桌面端");
  return call("save_session_file", { name, content });
}

/** The host's answer when the skill's folder already holds a SKILL.md, followed by its path. */
export const SKILL_EXISTS = "已有同名技能：";

/** Writes the skill and answers its SKILL.md path; an existing skill is replaced only when asked. */
export function installSkill(name: string, content: string, replace = false): Promise<string> {
  if (!isDesktop) return desktopOnly("安装技能需要桌面端");
  return call("install_skill", replace ? { name, content, replace } : { name, content });
}

// Sign-in helpers.

export function googleLogin(apiBase: string): Promise<string> {
  if (!isDesktop) return desktopOnly("Google 登录只在桌面端可用");
  return call("google_login", { apiBase });
}

/** Browser-based Alipay sign-in; kept for the command table, the scan route replaces it. */
export function alipayLogin(apiBase: string): Promise<string> {
  return call("alipay_login", { apiBase });
}

/** SVG markup of a QR code for the text, drawn by the host. */
export function qrSvg(data: string): Promise<string> {
  if (!isDesktop) return desktopOnly("二维码只在桌面端可用");
  return call("qr_svg", { data });
}

// Secrets: the vault (KeychainStore's backing) and the OS credential store.

export function vaultGet(account: string): Promise<string | null> {
  return call("vault_get", { account });
}

export async function vaultSet(account: string, value: string): Promise<void> {
  await call("vault_set", { account, value });
}

export async function vaultDelete(account: string): Promise<void> {
  await call("vault_delete", { account });
}

export function keychainGet(service: string, account: string): Promise<string | null> {
  return call("keychain_get", { service, account });
}

export async function keychainSet(service: string, account: string, value: string): Promise<void> {
  await call("keychain_set", { service, account, value });
}

export async function keychainDelete(service: string, account: string): Promise<void> {
  await call("keychain_delete", { service, account });
}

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

const WORKTREE_DESKTOP_ONLY = "工作树需要桌面端";

export function worktreeCreate(path: string): Promise<WorktreeRef> {
  if (!isDesktop) return desktopOnly(WORKTREE_DESKTOP_ONLY);
  return call("worktree_create", { path });
}

export function worktreeList(path: string): Promise<WorktreeListing> {
  if (!isDesktop)
    return Promise.resolve({
      available: false,
      reason: WORKTREE_DESKTOP_ONLY,
      repository: "",
      worktrees: [],
    });
  return call("worktree_list", { path });
}

export function worktreeStatus(path: string): Promise<WorktreeStatus> {
  if (!isDesktop) return desktopOnly(WORKTREE_DESKTOP_ONLY);
  return call("worktree_status", { path });
}

export function worktreeMerge(path: string): Promise<WorktreeMerge> {
  if (!isDesktop) return desktopOnly(WORKTREE_DESKTOP_ONLY);
  return call("worktree_merge", { path });
}

export function worktreeMergeAbort(path: string): Promise<void> {
  if (!isDesktop) return desktopOnly(WORKTREE_DESKTOP_ONLY);
  return call("worktree_merge_abort", { path }).then(() => undefined);
}

export function worktreeRemove(path: string): Promise<void> {
  if (!isDesktop) return desktopOnly(WORKTREE_DESKTOP_ONLY);
  return call("worktree_remove", { path }).then(() => undefined);
}

export function worktreePrune(path: string): Promise<void> {
  if (!isDesktop) return desktopOnly(WORKTREE_DESKTOP_ONLY);
  return call("worktree_prune", { path }).then(() => undefined);
}
