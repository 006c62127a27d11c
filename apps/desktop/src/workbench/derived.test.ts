import { describe, expect, it } from "vitest";

import {
  contextPercentage,
  contextTokens,
  engineModelEntry,
  engineModelList,
  gatewayAvailable,
  gatewayBase,
  modelsList,
  projectName,
  selectedChatModel,
  sessionCost,
} from "./derived";
import { BUILTIN_MODELS, demoAccount } from "./preview/preview-data";
import type { ModelEntry, ThreadMessage } from "./types";

const m = (id: string, context?: string): ModelEntry => ({
  id,
  name: id.toUpperCase(),
  vendor: "V",
  context,
});
const account = demoAccount("");

const msg = (over: Partial<ThreadMessage>): ThreadMessage => ({
  id: "x",
  role: "assistant",
  text: "",
  created_at: 0,
  ...over,
});

describe("derived values", () => {
  it.each([
    [[m("a")], account, ["a"]],
    [[], account, BUILTIN_MODELS.map((x) => x.id)],
    [[], null, []],
  ])("models list %#", (catalogue, acc, ids) => {
    expect(modelsList(catalogue, acc).map((x) => x.id)).toEqual(ids);
  });

  it("selected chat model and engine model entry fall back in order", () => {
    const list = [m("a"), m("b")];
    expect(selectedChatModel(list, "b")?.id).toBe("b");
    expect(selectedChatModel(list, "zz")?.id).toBe("a");
    expect(selectedChatModel([], "a")).toBeNull();
    expect(engineModelEntry(list, "b", list[0])?.id).toBe("b");
    expect(engineModelEntry(list, "zz", list[0])?.id).toBe("a");
  });

  it.each([
    [["a", "b"], "b", ["a", "b"]],
    [["a", "", "b"], "c", ["a", "b", "c"]],
    [["a"], "", ["a"]],
  ])("engine model list of %j with %s", (ids, engine, expected) => {
    expect(
      engineModelList(
        ids.map((id) => m(id)),
        engine,
      ),
    ).toEqual(expected);
  });

  it.each([
    [null, "http://svc", "http://svc/v1"],
    [null, "http://svc//", "http://svc/v1"],
    [null, "http://svc/v1/", "http://svc/v1"],
    [{ ...account, gateway: { ...account.gateway, base_url: "  " } }, "http://svc", "http://svc/v1"],
    [
      { ...account, gateway: { ...account.gateway, base_url: "http://own/v1" } },
      "http://svc",
      "http://own/v1",
    ],
  ])("gateway base %#", (acc, address, expected) => {
    expect(gatewayBase(acc, address)).toBe(expected);
  });

  it.each([
    ["vx-1", false, true],
    ["  ", false, false],
    ["vx-1", true, false],
  ])("gateway available with key %j, preview %s", (key, preview, expected) => {
    expect(gatewayAvailable(key, preview)).toBe(expected);
  });

  it("context tokens and session cost", () => {
    const thread = [
      msg({ tokens: 500, cost_usd: 0.25 }),
      msg({ role: "user", tokens: 9 }),
      msg({ tokens: 0, cost_cents: 12 }),
    ];
    expect(contextTokens(thread)).toBe(500);
    expect(contextTokens([])).toBe(0);
    expect(sessionCost(thread, "c1", {})).toBeCloseTo(0.37);
    expect(sessionCost(thread, "c1", { c1: 0 })).toBe(0);
    expect(sessionCost(thread, null, { c1: 2 })).toBeCloseTo(0.37);
  });

  it.each([
    [64000, "128K", 50],
    [256000, "128K", 100],
    [1, "1M", 0],
    [100, "", 0],
    [0, "128K", 0],
    [16384, "32,768", 50],
  ])("%i tokens of %s → %i%%", (tokens, context, pct) => {
    expect(contextPercentage(tokens, m("x", context))).toBe(pct);
  });

  it.each([
    ["", [], "默认项目"],
    ["/home/u/site", [], "site"],
    ["/home/u/site", [{ path: "/home/u/site", name: "官网" }], "官网"],
    ["/home/u/site", [{ path: "/home/u/site", name: "" }], "site"],
  ])("project name of %j", (workspace, projects, expected) => {
    expect(projectName(workspace, projects)).toBe(expected);
  });
});
