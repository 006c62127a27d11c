// The readers against the real host's replies: each keeps every field the host sends, so a field
// renamed or retyped on either side shows here instead of as an empty value on a screen.
import { execFileSync } from "node:child_process";
import { mkdtempSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { afterAll, beforeAll, describe, expect, it } from "vitest";

import { missingBinaries } from "../testing/binaries";
import { invokeBinary, invokeHost } from "../testing/host-invoke";
import {
  readBranchStatus,
  readCommandOutput,
  readCommitResult,
  readHooksStatus,
  readImageFile,
  readPushResult,
  readEngineConfigStatus,
  readPathInfo,
  readSandboxStatus,
  readSnapshotTree,
  readTurnChanges,
  readWorkspacePaths,
  readWorkspaceReview,
  readWorktreeListing,
  readWorktreeMerge,
  readWorktreeRef,
  readWorktreeStatus,
} from "./replies";

const missing = missingBinaries(invokeBinary);

describe.skipIf(missing)("replies of the real host" + (missing ? " — " + missing : ""), () => {
  let home = "";
  let repo = "";
  const host = (name: string, args: unknown) => invokeHost({ HOME: home }, name, args);
  const git = (...args: string[]) => execFileSync("git", ["-C", repo, ...args], { encoding: "utf8" });

  beforeAll(() => {
    home = mkdtempSync(join(tmpdir(), "corvane-replies-home-"));
    repo = mkdtempSync(join(tmpdir(), "corvane-replies-"));
    git("init", "-q");
    git("config", "user.name", "Replies");
    git("config", "user.email", "replies@corvane.test");
    writeFileSync(join(repo, "kept.txt"), "one\n");
    git("add", ".");
    git("commit", "-qm", "first");
    writeFileSync(join(repo, "kept.txt"), "one\ntwo\n");
    writeFileSync(join(repo, "new.txt"), "new\n");
    writeFileSync(join(home, "shot.png"), Buffer.from("89504e470d0a1a0a0000000d49484452", "hex"));
  });
  afterAll(() => {
    rmSync(home, { recursive: true, force: true });
    rmSync(repo, { recursive: true, force: true });
  });

  it.each<[string, string, () => unknown, (reply: unknown) => unknown]>([
    ["workspace_review", "", () => ({ path: repo }), readWorkspaceReview],
    ["workspace_review", "names only", () => ({ path: repo, namesOnly: true }), readWorkspaceReview],
    ["workspace_paths", "", () => ({ path: repo }), readWorkspacePaths],
    ["workspace_path_info", "", () => ({ path: repo, file: "kept.txt" }), readPathInfo],
    ["read_image_file", "", () => ({ path: join(home, "shot.png") }), readImageFile],
    ["run_command", "", () => ({ path: repo, command: "echo out; echo err >&2; exit 3" }), readCommandOutput],
    ["sandbox_status", "", () => ({ path: repo }), readSandboxStatus],
  ])("%s %s keeps every field", async (name, _label, args, read) => {
    const reply = await host(name, args());
    expect(read(reply)).toEqual(reply);
  });

  it("engine_config_status keeps every field, other_settings as otherSettings", async () => {
    const reply = (await host("engine_config_status", { path: repo })) as Record<string, unknown>;
    const { other_settings: otherSettings, ...rest } = reply;
    expect(readEngineConfigStatus(reply)).toEqual({ ...rest, otherSettings });
  });

  it("a turn's snapshots, its changes and a commit keep every field", async () => {
    const before = readSnapshotTree(await host("turn_snapshot", { path: repo }));
    writeFileSync(join(repo, "turn.txt"), "made by the turn\n");
    const after = readSnapshotTree(await host("turn_snapshot", { path: repo }));
    expect([before, after]).toEqual([
      expect.stringMatching(/^[0-9a-f]{40}$/),
      expect.stringMatching(/^[0-9a-f]{40}$/),
    ]);
    await host("turn_record", { path: repo, key: "msg_turn1", before, after });
    const changes = await host("turn_changes", { path: repo, key: "msg_turn1", direction: "undo" });
    expect(readTurnChanges(changes)).toEqual(changes);
    expect(readTurnChanges(changes).files.map((f) => [f.path, f.status])).toEqual([["turn.txt", "added"]]);

    const commit = await host("workspace_commit", { path: repo, files: ["new.txt"], message: "add new" });
    expect(readCommitResult(commit)).toEqual(commit);
    const hooks = await host("workspace_hooks", { path: repo });
    expect(readHooksStatus(hooks)).toEqual(hooks);
  });

  it("the branches and a push keep every field", async () => {
    const remote = join(home, "remote.git");
    execFileSync("git", ["init", "-q", "--bare", remote]);
    git("remote", "add", "origin", remote);
    const pushed = await host("workspace_push", { path: repo });
    expect(readPushResult(pushed)).toEqual(pushed);
    const branches = await host("workspace_branches", { path: repo });
    expect(readBranchStatus(branches)).toEqual(branches);
    expect(readBranchStatus(branches).upstream).toMatch(/^origin\//);
    git("remote", "remove", "origin");
  });

  it("a worktree's creation, listing, status and merge keep every field", async () => {
    const made = await host("worktree_create", { path: repo });
    expect(readWorktreeRef(made)).toEqual(made);
    const worktree = readWorktreeRef(made).path;
    writeFileSync(join(worktree, "from-worktree.txt"), "x\n");
    for (const [name, path, read] of [
      ["worktree_list", repo, readWorktreeListing],
      ["worktree_status", worktree, readWorktreeStatus],
      ["worktree_merge", worktree, readWorktreeMerge],
    ] as const) {
      const reply = await host(name, { path });
      expect(read(reply), name).toEqual(reply);
    }
  });
});
