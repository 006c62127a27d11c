// What the review panel needs from the host, and the real host behind it.
import * as commands from "../../host/commands";
import type {
  ChangedFile,
  CommandOutput,
  CommitResult,
  HooksStatus,
  IdentityScope,
  WorkspaceReview,
} from "../../host/commands";

export type { ChangedFile, CommandOutput, CommitResult, HooksStatus, IdentityScope, WorkspaceReview };
export { GIT_IDENTITY_MISSING } from "../../host/commands";
export { failureCode } from "../../host/host-error";

export interface ReviewPort {
  review(workspace: string): Promise<WorkspaceReview>;
  /** The review without line counts, answered in a fraction of the time. */
  changes(workspace: string): Promise<WorkspaceReview>;
  diff(workspace: string, file: string): Promise<string>;
  initGit(workspace: string): Promise<void>;
  files(workspace: string): Promise<string[]>;
  readText(workspace: string, path: string): Promise<string>;
  openPath(path: string): Promise<void>;
  /** Failures are ignored by the wrapper. */
  revealPath(path: string): Promise<void>;
  runCommand(workspace: string, command: string, id: string): Promise<CommandOutput>;
  stopCommand(id: string): Promise<void>;
  revertFile(workspace: string, file: string): Promise<void>;
  revertHunk(workspace: string, file: string, hunk: string): Promise<void>;
  commit(workspace: string, files: string[], message: string, amend: boolean): Promise<CommitResult>;
  setIdentity(workspace: string, name: string, email: string, scope: IdentityScope): Promise<void>;
  hooks(workspace: string): Promise<HooksStatus>;
  allowHooks(workspace: string, digest: string): Promise<HooksStatus>;
}

export const hostReviewPort: ReviewPort = {
  review: commands.workspaceReview,
  changes: commands.workspaceChanges,
  diff: commands.workspaceDiff,
  initGit: commands.workspaceInitGit,
  files: commands.workspaceFiles,
  readText: commands.readTextFile,
  openPath: commands.openPath,
  revealPath: commands.revealPath,
  runCommand: commands.runCommand,
  stopCommand: commands.stopCommand,
  revertFile: commands.revertFile,
  revertHunk: commands.revertHunk,
  commit: commands.workspaceCommit,
  setIdentity: commands.setGitIdentity,
  hooks: commands.workspaceHooks,
  allowHooks: commands.allowHooks,
};
