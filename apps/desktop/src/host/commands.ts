// Typed wrappers of the host commands. In browser mode no host exists: each wrapper answers the
// fixed replacement instead, so the workbench never branches on the mode itself.
import { invoke, type CommandArgs, type CommandName } from "./invoke";
import { isDesktop } from "./mode";
import {
  readBranchStatus,
  readCommandOutput,
  readCommitResult,
  readHooksStatus,
  readImageFile,
  readPushResult,
  readEngineConfigStatus,
  readEngineConnection,
  readPathInfo,
  readSandboxStatus,
  readSnapshotTree,
  readText,
  readTextOrNull,
  readTexts,
  readTurnChanges,
  readWorkspacePaths,
  readWorkspaceReview,
  readWorktreeListing,
  readWorktreeMerge,
  readWorktreeRef,
  readWorktreeStatus,
  type BranchStatus,
  type CommandOutput,
  type CommitResult,
  type HooksStatus,
  type ImageFile,
  type PushResult,
  type EngineConfigStatus,
  type EngineConnection,
  type PathInfo,
  type SandboxMode,
  type SandboxStatus,
  type TurnChanges,
  type WorkspacePaths,
  type WorkspaceReview,
  type WorktreeListing,
  type WorktreeMerge,
  type WorktreeRef,
  type WorktreeStatus,
} from "./replies";

export type {
  BranchStatus,
  ChangedFile,
  CommandOutput,
  CommitResult,
  EngineConfigStatus,
  EngineConnection,
  HooksStatus,
  ImageFile,
  McpCommand,
  PathInfo,
  PushResult,
  SandboxMode,
  SandboxStatus,
  TurnChanges,
  TurnFileChange,
  WorkspacePaths,
  WorkspaceReview,
  WorktreeEntry,
  WorktreeListing,
  WorktreeMerge,
  WorktreeRef,
  WorktreeStatus,
} from "./replies";

export interface EngineStartArgs {
  apiKey: string;
  baseUrl: string;
  model: string;
  models: string[];
  /** The models of `models` that take images. */
  imageModels: string[];
}

export const ENGINE_DESKTOP_ONLY = "OpenCode 内核只在桌面端运行";

/** Runs a command and answers its reply as it came, for the caller's reader; a failure arrives as
 * the host's HostError (code, text, detail). */
function call<N extends CommandName>(name: N, args: CommandArgs<N>): Promise<unknown> {
  return invoke(name, args);
}

function desktopOnly(message: string): Promise<never> {
  return Promise.reject(new Error(message));
}

// Engine lifecycle.

export async function startEngine(args: EngineStartArgs): Promise<EngineConnection> {
  if (!isDesktop) return desktopOnly(ENGINE_DESKTOP_ONLY);
  return readEngineConnection(await call("opencode_start", { ...args }));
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

/** The workspace's mode; the host records a workspace it has not seen with the default mode. */
export async function sandboxStatus(workspace: string): Promise<SandboxStatus | null> {
  if (!isDesktop) return null;
  return readSandboxStatus(await call("sandbox_status", { path: workspace }));
}

export async function setSandboxMode(workspace: string, mode: SandboxMode): Promise<SandboxStatus | null> {
  if (!isDesktop) return null;
  return readSandboxStatus(await call("sandbox_set_mode", { path: workspace, mode }));
}

// A workspace's own engine configuration and the user's trust in it.

/** What the workspace's engine configuration holds and whether the user trusts it; null without a host. */
export async function engineConfigStatus(workspace: string): Promise<EngineConfigStatus | null> {
  if (!isDesktop) return null;
  return readEngineConfigStatus(await call("engine_config_status", { path: workspace }));
}

/** Keeps the choice for the files of `digest`; rejects when they changed since. */
export async function trustEngineConfig(
  workspace: string,
  digest: string,
  trusted: boolean,
): Promise<EngineConfigStatus | null> {
  if (!isDesktop) return null;
  return readEngineConfigStatus(await call("engine_config_trust", { path: workspace, digest, trusted }));
}

// Workspace.

export async function defaultWorkspace(): Promise<string | null> {
  if (!isDesktop) return null;
  try {
    return readTextOrNull(await call("default_workspace", {})) || null;
  } catch {
    return null;
  }
}

export async function workspaceReview(path: string): Promise<WorkspaceReview> {
  if (!isDesktop) return { is_git: false, branch: "", files: [], counted: true };
  return readWorkspaceReview(await call("workspace_review", { path }));
}

/** The changed files' names and states without their line counts, which take most of the time. */
export async function workspaceChanges(path: string): Promise<WorkspaceReview> {
  if (!isDesktop) return { is_git: false, branch: "", files: [], counted: false };
  return readWorkspaceReview(await call("workspace_review", { path, namesOnly: true }));
}

export async function workspaceDiff(path: string, file: string): Promise<string> {
  if (!isDesktop) return "";
  return readText(await call("workspace_diff", { path, file }));
}

export async function workspaceFiles(path: string): Promise<string[]> {
  if (!isDesktop) return [];
  return readTexts(await call("workspace_files", { path }));
}

/** Every file of a workspace and the folders holding them, for the composer's finder. */
export async function workspacePaths(path: string): Promise<WorkspacePaths> {
  if (!isDesktop) return { files: [], folders: [], truncated: false };
  return readWorkspacePaths(await call("workspace_paths", { path }));
}

/** `path` is relative to the workspace; only a path inside it is looked at. */
export async function workspacePathInfo(workspace: string, path: string): Promise<PathInfo> {
  if (!isDesktop) return { folder: false, size: 0, binary: false };
  return readPathInfo(await call("workspace_path_info", { path: workspace, file: path }));
}

/** An image dropped on the window, by its absolute path: no link, nothing over 10 MB. */
export async function readDroppedImage(path: string): Promise<ImageFile> {
  if (!isDesktop) return desktopOnly("拖入图片需要桌面端");
  return readImageFile(await call("read_image_file", { path }));
}

export async function workspaceInitGit(path: string): Promise<void> {
  if (!isDesktop) return;
  await call("workspace_init_git", { path });
}

/** A file of `workspace` (its real target too) or one the user picked; the host refuses others. */
export async function readTextFile(workspace: string, path: string): Promise<string> {
  if (!isDesktop) return "";
  return readText(await call("read_text_file", { workspace, path }));
}

/** With an `id`, stopCommand(id) can end the command while it runs. */
export async function runCommand(path: string, command: string, id?: string): Promise<CommandOutput> {
  if (!isDesktop) return { code: 1, stdout: "", stderr: "终端只在桌面端可用" };
  return readCommandOutput(await call("run_command", id ? { path, command, id } : { path, command }));
}

/** Ends the command started under `id` with all it started; nothing when none runs. */
export async function stopCommand(id: string): Promise<void> {
  if (!isDesktop) return;
  await call("stop_command", { id });
}

/** Undoes a changed file: back to its committed state, or to the trash when it is new. */
export async function revertFile(path: string, file: string): Promise<void> {
  if (!isDesktop) return desktopOnly("还原文件需要桌面端");
  await call("workspace_revert", { path, file });
}

/** Applies one hunk, already turned around, to a changed file: puts that part of it back. */
export async function revertHunk(path: string, file: string, hunk: string): Promise<void> {
  if (!isDesktop) return desktopOnly("还原文件需要桌面端");
  await call("workspace_revert_hunk", { path, file, hunk });
}

export function workspaceHooks(path: string): Promise<HooksStatus> {
  if (!isDesktop) return Promise.resolve({ hooks: [], digest: "", allowed: false });
  return call("workspace_hooks", { path }).then(readHooksStatus);
}

export function allowHooks(path: string, digest: string): Promise<HooksStatus> {
  if (!isDesktop) return desktopOnly(COMMIT_DESKTOP_ONLY);
  return call("workspace_hooks_allow", { path, digest }).then(readHooksStatus);
}

/** The code of a commit git cannot sign: no name and e-mail are set. */
export { GIT_IDENTITY_MISSING } from "./host-error";

const COMMIT_DESKTOP_ONLY = "提交需要桌面端";

/** Commits the chosen files as they are now; amend with no files rewrites the last message only. */
export async function workspaceCommit(
  path: string,
  files: string[],
  message: string,
  amend: boolean,
): Promise<CommitResult> {
  if (!isDesktop) return desktopOnly(COMMIT_DESKTOP_ONLY);
  return readCommitResult(
    await call("workspace_commit", amend ? { path, files, message, amend } : { path, files, message }),
  );
}

/** Where a git identity is kept: the workspace's repository, or every repository of the user. */
export type IdentityScope = "repository" | "global";

export async function setGitIdentity(
  path: string,
  name: string,
  email: string,
  scope: IdentityScope,
): Promise<void> {
  if (!isDesktop) return desktopOnly(COMMIT_DESKTOP_ONLY);
  await call("workspace_git_identity", { path, name, email, scope });
}

const GIT_DESKTOP_ONLY = "分支和推送需要桌面端";

export function workspaceBranches(path: string): Promise<BranchStatus | null> {
  if (!isDesktop) return Promise.resolve(null);
  return call("workspace_branches", { path }).then(readBranchStatus);
}

export function createBranch(path: string, name: string): Promise<void> {
  if (!isDesktop) return desktopOnly(GIT_DESKTOP_ONLY);
  return call("workspace_branch_create", { path, name }).then(() => undefined);
}

export function switchBranch(path: string, name: string): Promise<void> {
  if (!isDesktop) return desktopOnly(GIT_DESKTOP_ONLY);
  return call("workspace_branch_switch", { path, name }).then(() => undefined);
}

export function pushBranch(path: string): Promise<PushResult> {
  if (!isDesktop) return desktopOnly(GIT_DESKTOP_ONLY);
  return call("workspace_push", { path }).then(readPushResult);
}

// Snapshots of the workspace around each agent turn, so a turn's file changes can be undone and
// redone.

export type TurnDirection = "undo" | "redo";

const TURNS_DESKTOP_ONLY = "撤销更改需要桌面端";

/** The workspace as it is now; the answer names the snapshot. */
export async function turnSnapshot(path: string): Promise<string> {
  if (!isDesktop) return desktopOnly(TURNS_DESKTOP_ONLY);
  return readSnapshotTree(await call("turn_snapshot", { path }));
}

/** Keeps a turn's snapshots under the engine's id of its user message. */
export async function turnRecord(path: string, key: string, before: string, after: string): Promise<void> {
  if (!isDesktop) return desktopOnly(TURNS_DESKTOP_ONLY);
  await call("turn_record", { path, key, before, after });
}

export async function turnChanges(path: string, key: string, direction: TurnDirection): Promise<TurnChanges> {
  if (!isDesktop) return desktopOnly(TURNS_DESKTOP_ONLY);
  return readTurnChanges(await call("turn_changes", { path, key, direction }));
}

/**
 * Puts the turn's files back (undo) or forward (redo), all but those in `keep`; edits made since
 * go to the trash first.
 */
export async function turnApply(
  path: string,
  key: string,
  direction: TurnDirection,
  keep: readonly string[] = [],
): Promise<TurnChanges> {
  if (!isDesktop) return desktopOnly(TURNS_DESKTOP_ONLY);
  return readTurnChanges(await call("turn_apply", { path, key, direction, keep }));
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

export async function saveSessionFile(name: string, content: string): Promise<string> {
  if (!isDesktop) return desktopOnly("导出会话需要桌面端");
  return readText(await call("save_session_file", { name, content }));
}

/** The code when the skill's folder already holds a SKILL.md; the error's detail is its path. */
export { SKILL_EXISTS } from "./host-error";

/** Writes the skill and answers its SKILL.md path; an existing skill is replaced only when asked. */
export async function installSkill(name: string, content: string, replace = false): Promise<string> {
  if (!isDesktop) return desktopOnly("安装技能需要桌面端");
  return readText(await call("install_skill", replace ? { name, content, replace } : { name, content }));
}

// Sign-in helpers.

export async function googleLogin(apiBase: string): Promise<string> {
  if (!isDesktop) return desktopOnly("Google 登录只在桌面端可用");
  return readText(await call("google_login", { apiBase }));
}

/** SVG markup of a QR code for the text, drawn by the host. */
export async function qrSvg(data: string): Promise<string> {
  if (!isDesktop) return desktopOnly("二维码只在桌面端可用");
  return readText(await call("qr_svg", { data }));
}

// Secrets: the vault, KeychainStore's backing. The host's OS credential-store commands
// (keychain_*) and its browser Alipay sign-in (alipay_login) have no caller here: the vault holds
// every secret, and sign-in by Alipay goes through the scan route.

export async function vaultGet(account: string): Promise<string | null> {
  return readTextOrNull(await call("vault_get", { account }));
}

export async function vaultSet(account: string, value: string): Promise<void> {
  await call("vault_set", { account, value });
}

export async function vaultDelete(account: string): Promise<void> {
  await call("vault_delete", { account });
}

const WORKTREE_DESKTOP_ONLY = "工作树需要桌面端";

export async function worktreeCreate(path: string): Promise<WorktreeRef> {
  if (!isDesktop) return desktopOnly(WORKTREE_DESKTOP_ONLY);
  return readWorktreeRef(await call("worktree_create", { path }));
}

export async function worktreeList(path: string): Promise<WorktreeListing> {
  if (!isDesktop) return { available: false, reason: WORKTREE_DESKTOP_ONLY, repository: "", worktrees: [] };
  return readWorktreeListing(await call("worktree_list", { path }));
}

export async function worktreeStatus(path: string): Promise<WorktreeStatus> {
  if (!isDesktop) return desktopOnly(WORKTREE_DESKTOP_ONLY);
  return readWorktreeStatus(await call("worktree_status", { path }));
}

export async function worktreeMerge(path: string): Promise<WorktreeMerge> {
  if (!isDesktop) return desktopOnly(WORKTREE_DESKTOP_ONLY);
  return readWorktreeMerge(await call("worktree_merge", { path }));
}

export async function worktreeMergeAbort(path: string): Promise<void> {
  if (!isDesktop) return desktopOnly(WORKTREE_DESKTOP_ONLY);
  await call("worktree_merge_abort", { path });
}

export async function worktreeRemove(path: string): Promise<void> {
  if (!isDesktop) return desktopOnly(WORKTREE_DESKTOP_ONLY);
  await call("worktree_remove", { path });
}

export async function worktreePrune(path: string): Promise<void> {
  if (!isDesktop) return desktopOnly(WORKTREE_DESKTOP_ONLY);
  await call("worktree_prune", { path });
}
