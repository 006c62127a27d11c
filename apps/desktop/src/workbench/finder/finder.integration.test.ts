// The finder over a real folder, read by the real host's commands.
import { mkdirSync, mkdtempSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";

import { afterAll, beforeAll, describe, expect, it } from "vitest";

import { readPathInfo, readWorkspacePaths } from "../../host/replies";
import { missingBinaries } from "../../testing/binaries";
import { invokeBinary, invokeHost } from "../../testing/host-invoke";
import { signal } from "../signals";
import { mentionParts } from "./mentions";
import { FinderModel } from "./model";
import type { FinderPort } from "./port";

const missing = missingBinaries(invokeBinary);

describe.skipIf(missing)("the @ finder" + (missing ? " — " + missing : ""), () => {
  let dir = "";
  const port: FinderPort = {
    paths: async (workspace) =>
      readWorkspacePaths(await invokeHost({ HOME: dir }, "workspace_paths", { path: workspace })),
    pathInfo: async (workspace, path) =>
      readPathInfo(await invokeHost({ HOME: dir }, "workspace_path_info", { path: workspace, file: path })),
  };

  beforeAll(() => {
    dir = mkdtempSync(join(tmpdir(), "corvane-finder-"));
    mkdirSync(join(dir, "src/views"), { recursive: true });
    writeFileSync(join(dir, "src/views/Composer.tsx"), "export {}\n");
    writeFileSync(join(dir, "big.log"), "x".repeat(300 * 1024));
    writeFileSync(join(dir, "logo.png"), Buffer.from([0x89, 0x50, 0x4e, 0x47, 0, 0, 0, 0]));
  });
  afterAll(() => rmSync(dir, { recursive: true, force: true }));

  function finder() {
    const text = signal("");
    const model = new FinderModel({ port, workspace: signal(dir), text, now: () => Date.now() });
    const type = async (typed: string) => {
      text.value += typed;
      model.textChanged(text.value, text.value.length);
      await model.refresh();
    };
    const key = (name: string) => model.key({ key: name, shiftKey: false }, true);
    const settle = () => new Promise((resolve) => setTimeout(resolve, 300));
    return { text, model, type, key, settle };
  }

  it("chooses with the keys, notes what goes by path only, and Backspace takes a chip whole", async () => {
    const f = finder();
    await f.type("看 @comp");
    expect(f.model.results.value.map((e) => e.path)).toEqual(["src/views/Composer.tsx"]);
    expect(f.key("Enter")).toBe(true);
    await f.settle();
    expect(f.text.value).toBe("看 @src/views/Composer.tsx ");
    expect(f.model.query.value).toBeNull();

    for (const [query, path, more] of [
      ["big", "big.log", { note: "large" }],
      ["logo", "logo.png", { note: "binary" }],
      ["views", "src/views", { folder: true }],
    ] as const) {
      await f.type("@" + query);
      expect(f.model.results.value[0]?.path).toBe(path);
      f.key("Tab");
      await f.settle();
      expect(f.model.mentions.value.at(-1)).toMatchObject({ path, ...more });
    }
    expect(f.text.value).toBe("看 @src/views/Composer.tsx @big.log @logo.png @src/views/ ");
    // Only the file and the folder go with their content.
    expect(mentionParts(dir, f.text.value, f.model.mentions.value).map((p) => [p.filename, p.mime])).toEqual([
      ["src/views/Composer.tsx", "text/plain"],
      ["src/views", "application/x-directory"],
    ]);

    f.text.value = f.text.value.trimEnd();
    f.model.textChanged(f.text.value, f.text.value.length);
    expect(f.key("Backspace")).toBe(true);
    expect(f.text.value).toBe("看 @src/views/Composer.tsx @big.log @logo.png ");
    expect(f.model.mentions.value.map((m) => m.path)).toEqual([
      "src/views/Composer.tsx",
      "big.log",
      "logo.png",
    ]);
  });

  it("moves with wrap-around, closes on Escape, and lists recent mentions first", async () => {
    const f = finder();
    await f.type("@");
    const first = f.model.results.value.map((e) => e.path);
    expect(first.length).toBeGreaterThan(2);
    f.key("ArrowUp");
    expect(f.model.highlight.value).toBe(first.length - 1);
    f.key("ArrowDown");
    expect(f.model.highlight.value).toBe(0);
    f.key("Escape");
    expect(f.model.query.value).toBeNull();

    await f.type("logo");
    f.key("Enter");
    await f.settle();
    await f.type("@");
    expect(f.model.results.value[0].path).toBe("logo.png");
  });

  it("finds a file made a moment ago when it opens again", async () => {
    const f = finder();
    await f.type("@fresh");
    expect(f.model.results.value).toEqual([]);
    // Nothing to choose: Enter is left to the composer, which sends.
    expect(f.key("Enter")).toBe(false);
    f.key("Escape");
    writeFileSync(join(dir, "fresh-note.md"), "x");
    await f.type(" @fresh");
    expect(f.model.results.value.map((e) => e.path)).toEqual(["fresh-note.md"]);
  });
});
