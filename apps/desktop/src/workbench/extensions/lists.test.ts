import { describe, expect, it } from "vitest";

import { buildLists, type EngineReports } from "./lists";
import { PLUGIN_LIST_INVALID, readOwnConfig, sameRef, withPlugin, withoutPlugin } from "./own-config";

const reports = (over: Partial<EngineReports>): EngineReports => ({
  mcp: {},
  config: {},
  skills: [],
  ...over,
});

describe("the app's own plugin list", () => {
  it.each<[string, unknown, string, unknown[]]>([
    [
      "appends a new reference, keeping options",
      { plugin: ["a", ["b", { x: 1 }]] },
      "c",
      ["a", ["b", { x: 1 }], "c"],
    ],
    [
      "keeps the list when the reference is there",
      { plugin: ["a", ["b", { x: 1 }]] },
      "b",
      ["a", ["b", { x: 1 }]],
    ],
    ["starts a list when there is none", { mcp: {} }, "a", ["a"]],
    ["starts a list over a null member", { plugin: null }, "a", ["a"]],
  ])("adding %s", (_case, file, ref, list) => {
    expect(withPlugin(readOwnConfig(file), ref)).toEqual(list);
  });

  it("removing drops every entry of the reference and keeps the others whole", () => {
    const own = readOwnConfig({ plugin: ["a", ["b", { x: 1 }], ["a", {}], "c"] });
    expect(withoutPlugin(own, "a")).toEqual([["b", { x: 1 }], "c"]);
  });

  it("a plugin member that is not a list fails both ways and is left alone", () => {
    const own = readOwnConfig({ plugin: "a" });
    expect(() => withPlugin(own, "b")).toThrow(PLUGIN_LIST_INVALID);
    expect(() => withoutPlugin(own, "a")).toThrow(PLUGIN_LIST_INVALID);
  });

  it.each([
    ["pkg@1", "pkg@1", true],
    ["file:///home/u/p.js", "/home/u/p.js", true],
    ["file:///C:/Users/u/p.js", "C:\\Users\\u/p.js", true],
    ["file:///home/u/.config/x/plugins/p.js", "./plugins/p.js", true],
    ["file:///home/u/other.js", "/home/u/p.js", false],
    ["pkg@2", "pkg@1", false],
  ])("engine source %j is the file's %j: %s", (source, ref, same) => {
    expect(sameRef(source, ref)).toBe(same);
  });
});

describe("panel lists", () => {
  it("MCP rows: engine status first, then the file's servers the engine does not report", () => {
    const own = readOwnConfig({
      mcp: {
        mine: { type: "remote", url: "https://m.example/mcp" },
        gone: { type: "local", command: ["x", "--y"] },
      },
    });
    const lists = buildLists(
      reports({
        mcp: {
          mine: { status: "failed", error: "SSE error: ECONNREFUSED" },
          global: { status: "connected" },
          login: { status: "needs_auth" },
        },
      }),
      own,
    );
    expect(lists.mcp).toEqual([
      {
        name: "mine",
        status: "failed",
        error: "SSE error: ECONNREFUSED",
        target: "https://m.example/mcp",
        own: true,
        retry: true,
      },
      { name: "global", status: "connected", error: "", target: "", own: false, retry: false },
      { name: "login", status: "needs_auth", error: "", target: "", own: false, retry: true },
      { name: "gone", status: "", error: "", target: "x --y", own: true, retry: false },
    ]);
  });

  it("plugin rows show the engine's merged view; only the file's entries can be removed", () => {
    const own = readOwnConfig({ plugin: ["/home/u/p.js", ["pkg@1", { a: 1 }], "typo-plugin"] });
    const lists = buildLists(
      reports({ config: { plugin: ["file:///home/u/p.js", ["pkg@1", { a: 1 }], "global-plugin"] } }),
      own,
    );
    expect(lists.plugins).toEqual([
      { name: "p.js", source: "file:///home/u/p.js", ownRef: "/home/u/p.js" },
      { name: "pkg@1", source: "pkg@1", ownRef: "pkg@1" },
      { name: "global-plugin", source: "global-plugin", ownRef: "" },
      { name: "typo-plugin", source: "typo-plugin", ownRef: "typo-plugin" },
    ]);
  });

  it("skill rows fall back to the location and mark built-in skills", () => {
    const lists = buildLists(
      reports({
        skills: [
          { name: "core", description: "Built in", location: "<built-in>" },
          { name: "pdf", description: "", location: "/home/u/.claude/skills/pdf/SKILL.md" },
        ],
      }),
      readOwnConfig({}),
    );
    expect(lists.skills).toEqual([
      { name: "core", description: "Built in", source: "内置", builtin: true },
      {
        name: "pdf",
        description: "/home/u/.claude/skills/pdf/SKILL.md",
        source: "~/.claude/skills",
        builtin: false,
      },
    ]);
  });

  it("without an engine only the file's own entries are listed", () => {
    const lists = buildLists(null, readOwnConfig({ mcp: { a: { url: "u" } }, plugin: ["p"] }));
    expect(lists.mcp.map((row) => row.name)).toEqual(["a"]);
    expect(lists.plugins).toEqual([{ name: "p", source: "p", ownRef: "p" }]);
    expect(lists.skills).toEqual([]);
  });
});
