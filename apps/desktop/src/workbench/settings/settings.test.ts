import { describe, expect, it } from "vitest";

import { createSettings, parseProjects, readInitialSettings } from "./settings";
import { memoryStore } from "../testing/fakes";

describe("stored settings", () => {
  it.each([
    [{}, "default", "build"],
    [{ "corvane.effort": "medium", "corvane.agentMode": "Plan" }, "default", "build"],
    [{ "corvane.effort": "high", "corvane.agentMode": "plan" }, "high", "plan"],
    [{ "corvane.effort": "low", "corvane.agentMode": "build" }, "low", "build"],
    [{ "corvane.replyFormat": "plain" }, "default", "build", "plain"],
    [{ "corvane.replyFormat": "html" }, "default", "build", "markdown"],
  ])("%j → effort %s, mode %s", (stored, effort, mode, format = "markdown") => {
    const initial = readInitialSettings(
      createSettings(() => memoryStore(stored)),
      "http://svc",
    );
    expect([initial.effort, initial.agentMode, initial.replyFormat]).toEqual([effort, mode, format]);
  });

  it("fills absent keys with their defaults", () => {
    const initial = readInitialSettings(
      createSettings(() => memoryStore()),
      "http://svc",
    );
    expect(initial).toEqual({
      gatewayAddress: "http://svc",
      workspace: "",
      engineModel: "deepseek-v4-pro",
      effort: "default",
      agentMode: "build",
      projects: [],
      replyFormat: "markdown",
      appearance: "system",
    });
  });

  it.each([
    ["not json", []],
    ['{"path":"/a"}', []],
    ["null", []],
    ['[{"path":"/a","name":"A"},{"name":"x"},{"path":3},"s",null]', [{ path: "/a", name: "A" }]],
    ['[{"path":"/b","name":12,"extra":true}]', [{ path: "/b", name: "" }]],
  ])("project list %s", (text, expected) => {
    expect(parseProjects(text)).toEqual(expected);
  });

  it("a throwing store reads as empty and reports refused writes without throwing", () => {
    const broken = {
      getItem: () => {
        throw new Error("denied");
      },
      setItem: () => {
        throw new Error("quota");
      },
      removeItem: () => {
        throw new Error("denied");
      },
    };
    const settings = createSettings(() => broken);
    const refused: string[] = [];
    settings.onWriteFailure((key) => refused.push(key));
    expect(settings.read("corvane.workspace")).toBe("");
    expect(() => settings.write("corvane.workspace", "/x")).not.toThrow();
    expect(refused).toEqual(["corvane.workspace"]);
    expect(readInitialSettings(settings, "http://svc").engineModel).toBe("deepseek-v4-pro");
    expect(createSettings(() => null).read("k")).toBe("");
  });

  it('writing "" removes the key', () => {
    const store = memoryStore({ "corvane.workspace": "/w" });
    createSettings(() => store).write("corvane.workspace", "");
    expect(store.data.has("corvane.workspace")).toBe(false);
  });
});
