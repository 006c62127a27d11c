// The engine plugin's path checks on real files and links (node --test): what each tool argument
// becomes, and what is refused.
import assert from "node:assert/strict";
import { mkdirSync, mkdtempSync, realpathSync, rmSync, symlinkSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import path from "node:path";
import { after, test } from "node:test";

import { engineToolOutputFolder, guardToolPaths } from "../../src/engine-plugin/paths.js";

const root = realpathSync(mkdtempSync(path.join(tmpdir(), "corvane-plugin-")));
after(() => rmSync(root, { recursive: true, force: true }));
const at = (...parts) => path.join(root, ...parts);

const workspace = at("home/Documents/Corvane");
for (const folder of [workspace + "/src", at("home/.secrets"), at("data/app/opencode"), at("repo/sub")]) {
  mkdirSync(folder, { recursive: true });
}
writeFileSync(at("home/.bashrc"), "");
writeFileSync(at("home/.secrets/token"), "");
writeFileSync(workspace + "/src/a.ts", "");
symlinkSync("../../.bashrc", workspace + "/setup.sh");
symlinkSync(at("home/.secrets"), workspace + "/secrets");
symlinkSync(at("home/.profile-new"), workspace + "/dangling.sh");
symlinkSync("src", workspace + "/inner");
symlinkSync(at("data/app/opencode"), workspace + "/engine");
symlinkSync(workspace + "/engine", workspace + "/via-link");
symlinkSync("/proc/self/environ", workspace + "/env.txt");
writeFileSync(at("repo/other.ts"), "");
symlinkSync("../other.ts", at("repo/sub/other.ts"));

const places = {
  directory: workspace,
  worktree: "/",
  refuse: [at("data/app"), "/proc", "/sys"],
  allow: [at("data/app/opencode/tool-output")],
};

test("each path argument becomes its real target when that lies outside the workspace", () => {
  const rows = [
    ["a link to a file outside", "read", { filePath: "setup.sh" }, { filePath: at("home/.bashrc") }],
    [
      "through a linked folder",
      "read",
      { filePath: "secrets/token" },
      { filePath: at("home/.secrets/token") },
    ],
    [
      "a new file in a linked folder",
      "write",
      { filePath: "secrets/new" },
      { filePath: at("home/.secrets/new") },
    ],
    [
      "a link whose target is missing",
      "write",
      { filePath: "dangling.sh" },
      { filePath: at("home/.profile-new") },
    ],
    ["an absolute path outside", "edit", { filePath: at("home/.bashrc") }, { filePath: at("home/.bashrc") }],
    [
      "a folder to search",
      "grep",
      { pattern: "x", path: "secrets" },
      { pattern: "x", path: at("home/.secrets") },
    ],
    ["a link inside stays as spelled", "read", { filePath: "inner/a.ts" }, { filePath: "inner/a.ts" }],
    ["a plain file stays", "write", { filePath: "src/b.ts" }, { filePath: "src/b.ts" }],
    ["no path: the session's folder", "glob", { pattern: "**/*.ts" }, { pattern: "**/*.ts" }],
    ["another tool is left alone", "bash", { command: "cat setup.sh" }, { command: "cat setup.sh" }],
    [
      "the engine's saved output of a long command stays readable",
      "read",
      { filePath: at("data/app/opencode/tool-output/tool_1") },
      { filePath: at("data/app/opencode/tool-output/tool_1") },
    ],
  ];
  for (const [name, tool, args, expected] of rows) {
    const given = { ...args };
    guardToolPaths(tool, given, places);
    const { linkPath, ...rest } = given;
    assert.deepEqual(rest, expected, name);
    const moved = Object.keys(args).find((key) => args[key] !== expected[key]);
    assert.equal(linkPath, moved ? args[moved] : undefined, name + ": the link it was given");
  }
});

test("a path whose real target lies in a refused place fails, however it is spelled", () => {
  const rows = [
    ["read", { filePath: "engine/opencode.json" }],
    ["write", { filePath: "via-link/new.json" }],
    ["read", { filePath: "env.txt" }],
    ["read", { filePath: "/proc/self/environ" }],
    ["list", { path: "/sys/kernel" }],
    ["read", { filePath: "src/../engine/auth.json" }],
    ["write", { filePath: "engine/..name" }],
    ["read", { filePath: at("data/app/opencode/tool-output/../auth.json") }],
  ];
  for (const [tool, args] of rows) {
    assert.throws(
      () => guardToolPaths(tool, { ...args }, places),
      /拒绝访问/,
      tool + " " + JSON.stringify(args),
    );
  }
});

test("a patch's file headers are checked and rewritten, its body kept", () => {
  const patch = [
    "*** Begin Patch",
    "*** Update File: setup.sh",
    "@@",
    "-old",
    "+*** Add File: engine/x",
    "*** Add File: src/new.ts",
    "+const a = 1;",
    "*** Update File: src/a.ts",
    "*** Move to: secrets/moved.ts",
    "*** End Patch",
  ].join("\n");
  const args = { patchText: patch };
  guardToolPaths("apply_patch", args, places);
  assert.equal(
    args.patchText,
    patch
      .replace("Update File: setup.sh", "Update File: " + at("home/.bashrc"))
      .replace("Move to: secrets/moved.ts", "Move to: " + at("home/.secrets/moved.ts")),
  );
  assert.throws(
    () =>
      guardToolPaths(
        "apply_patch",
        { patchText: "*** Begin Patch\n*** Delete File: engine/opencode.json" },
        places,
      ),
    /拒绝访问/,
  );
});

test("the engine's output folder follows its data folder", () => {
  assert.equal(engineToolOutputFolder({ XDG_DATA_HOME: "/d" }), "/d/opencode/tool-output");
  assert.match(engineToolOutputFolder({}), /\/\.local\/share\/opencode\/tool-output$/);
});

test("inside the repository the session's folder belongs to counts as inside, as the engine counts it", () => {
  const args = { filePath: "other.ts" };
  guardToolPaths("read", args, { directory: at("repo/sub"), worktree: at("repo"), refuse: [] });
  assert.deepEqual(args, { filePath: "other.ts" });
});
