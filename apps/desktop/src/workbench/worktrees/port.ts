// What the worktree steps need from the host, and the real host behind it.
import * as commands from "../../host/commands";
import type { WorktreeListing, WorktreeMerge, WorktreeRef, WorktreeStatus } from "../../host/commands";

export type {
  WorktreeEntry,
  WorktreeListing,
  WorktreeMerge,
  WorktreeRef,
  WorktreeStatus,
} from "../../host/commands";

export interface WorktreePort {
  /** A new worktree of the repository holding `path`, on a new branch from its HEAD. */
  create(path: string): Promise<WorktreeRef>;
  list(path: string): Promise<WorktreeListing>;
  status(worktree: string): Promise<WorktreeStatus>;
  merge(worktree: string): Promise<WorktreeMerge>;
  abortMerge(worktree: string): Promise<void>;
  remove(worktree: string): Promise<void>;
  /** Forgets the repository's worktrees whose folders are gone. */
  prune(path: string): Promise<void>;
  /** Opens a folder in the file manager. */
  openFolder(path: string): Promise<void>;
}

export const hostWorktreePort: WorktreePort = {
  create: commands.worktreeCreate,
  list: commands.worktreeList,
  status: commands.worktreeStatus,
  merge: commands.worktreeMerge,
  abortMerge: commands.worktreeMergeAbort,
  remove: commands.worktreeRemove,
  prune: commands.worktreePrune,
  openFolder: commands.openPath,
};
