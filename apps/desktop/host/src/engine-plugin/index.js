// The engine plugin the app ships. The host names this file in the configuration it gives the
// engine (with the options below), never a workspace; the engine takes every export here as a
// plugin, so helpers live in the modules beside it.
import { engineToolOutputFolder, guardToolPaths } from "./paths.js";
import { workspaceHooks } from "./workspace.js";

/**
 * The file tools act on real targets: a path into the app's or the system's private places fails,
 * and a link out of the workspace is followed before the engine checks it, so its outside-the-
 * folder rule asks with the real target. `options.refuse` lists the refused folders.
 */
export const CorvanePaths = async ({ directory, worktree }, options) => {
  const places = { directory, worktree, refuse: options?.refuse ?? [], allow: [engineToolOutputFolder()] };
  return {
    "tool.execute.before": async ({ tool }, output) => guardToolPaths(tool, output.args, places),
  };
};

/**
 * The workspace's instruction files (AGENTS.md and the like) for every workspace, and its own
 * engine configuration for a workspace the user trusts, in this workspace's instance alone.
 * `options.trust` names the host's file of trusted workspaces.
 */
export const CorvaneWorkspace = async (input, options) => workspaceHooks(input, options);
