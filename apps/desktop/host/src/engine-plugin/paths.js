// Real targets of the paths the engine's file tools are given, and what a tool may do with them.
import { lstatSync, readlinkSync, realpathSync } from "node:fs";
import os from "node:os";
import path from "node:path";

/**
 * Where the engine keeps a command's whole output when it cuts it short, telling the model to read
 * it there: the one folder of the engine's data its file tools may still reach.
 */
export function engineToolOutputFolder(env = process.env) {
  return path.join(env.XDG_DATA_HOME || path.join(os.homedir(), ".local/share"), "opencode", "tool-output");
}

/** The real target of `absolute`: links followed, dangling ones too; a missing rest kept as spelled. */
export function realTarget(absolute, depth = 0) {
  try {
    return realpathSync(absolute);
  } catch {
    // Missing, or a link whose target is missing: resolved by hand below.
  }
  const parent = path.dirname(absolute);
  if (depth > 40 || parent === absolute) return absolute;
  try {
    if (lstatSync(absolute).isSymbolicLink()) {
      return realTarget(path.resolve(parent, readlinkSync(absolute)), depth + 1);
    }
  } catch {
    // Not there at all: a new file.
  }
  return path.join(realTarget(parent, depth + 1), path.basename(absolute));
}

/** Whether `child` is `folder` or lies below it (both absolute). */
export function isWithin(child, folder) {
  const relative = path.relative(folder, child);
  return (
    relative === "" ||
    (relative !== ".." && !relative.startsWith(".." + path.sep) && !path.isAbsolute(relative))
  );
}

// The tools that take a path, and the arguments that name one; apply_patch names its files in
// the patch's headers.
const FILE_TOOLS = new Set(["read", "write", "edit", "multiedit", "glob", "grep", "list", "lsp"]);
const SPELLED = ["filePath", "path"];
const PATCH_HEADER = /^(\*\*\* (?:Add File|Update File|Delete File|Move to): )(.+)$/gm;

export class RefusedPath extends Error {}

function refusedMessage(spelled, target) {
  const shown = spelled === target ? target : `${spelled}（实际指向 ${target}）`;
  return (
    `拒绝访问 ${shown}：这是应用或系统的受保护位置（应用数据、内核数据、运行时目录、/proc、/sys），文件工具不能读写。` +
    ` Access refused: ${target} is a protected location.`
  );
}

/**
 * Where `spelled` really leads, or a RefusedPath error. Outside the workspace the real target
 * replaces the spelling, so the engine's own check sees where the tool would go.
 */
export function resolveToolPath(spelled, places) {
  const absolute = path.resolve(places.directory, spelled);
  const target = realTarget(absolute);
  const kept = (places.allow ?? []).some((folder) => isWithin(target, realTarget(folder)));
  for (const folder of kept ? [] : places.refuse) {
    if (!folder) continue;
    const real = realTarget(folder);
    if ([absolute, target].some((p) => isWithin(p, folder) || isWithin(p, real))) {
      throw new RefusedPath(refusedMessage(spelled, target));
    }
  }
  const roots = [places.directory, places.worktree].filter((root) => root && root !== "/");
  const inside = roots.some((root) => isWithin(target, realTarget(root)));
  return inside ? spelled : target;
}

/** Checks and rewrites, in place, every path argument of a file tool. */
export function guardToolPaths(tool, args, places) {
  if (!args || typeof args !== "object") return;
  if (tool === "apply_patch" && typeof args.patchText === "string") {
    args.patchText = args.patchText.replace(
      PATCH_HEADER,
      (_, header, spelled) => header + resolveToolPath(spelled.trim(), places),
    );
    return;
  }
  if (!FILE_TOOLS.has(tool)) return;
  for (const key of SPELLED) {
    if (typeof args[key] !== "string" || args[key] === "") continue;
    const spelled = args[key];
    args[key] = resolveToolPath(spelled, places);
    if (args[key] !== spelled) args.linkPath = spelled;
  }
}
