// What the @ finder needs from the host, and the real host behind it.
import * as commands from "../../host/commands";
import type { PathInfo, WorkspacePaths } from "../../host/commands";

export type { PathInfo, WorkspacePaths };

export interface FinderPort {
  paths(workspace: string): Promise<WorkspacePaths>;
  /** `path` is relative to the workspace. */
  pathInfo(workspace: string, path: string): Promise<PathInfo>;
}

export const hostFinderPort: FinderPort = {
  paths: commands.workspacePaths,
  pathInfo: commands.workspacePathInfo,
};
