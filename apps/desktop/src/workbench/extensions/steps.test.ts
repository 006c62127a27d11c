import { describe, expect, it } from "vitest";

import { createDerived } from "../derived";
import { readInitialSettings } from "../settings/settings";
import { createWorkbenchState } from "../state";
import { deferred, fakeWorld, settle, type Deferred } from "../testing/fakes";
import { SKILL_EXISTS } from "../../host/commands";
import { HostError } from "../../host/host-error";
import { createExtensionsPanel } from "./panel";
import type { ExtensionPorts } from "./ports";
import { createExtensionSteps, NEEDS_DESKTOP, NEEDS_ENGINE } from "./steps";

const ENGINE = { url: "http://127.0.0.1:1", password: "p" };

/** Ports that record each call; skill lists wait for the test when `skillAnswers` holds one. */
function recordingPorts(file: Record<string, unknown> = {}) {
  const calls: string[] = [];
  const skillAnswers: Deferred<{ name: string; description: string; location: string }[]>[] = [];
  const installed = new Set<string>();
  const ports: ExtensionPorts = {
    whenServing: async () => undefined,
    getMcpStatus: async () => (calls.push("mcp"), { a: { status: "connected" } }),
    listSkills: async () => (calls.push("skills"), skillAnswers.shift()?.promise ?? []),
    getEngineConfig: async () => (calls.push("config"), {}),
    addMcpServer: async (_c, _d, name, config) =>
      void calls.push("add " + name + " " + JSON.stringify(config)),
    removeMcpServer: async (c, _d, name) => void calls.push("remove " + name + (c ? " +engine" : "")),
    connectMcpServer: async (_c, _d, name) => void calls.push("connect " + name),
    readConfigFile: async () => (calls.push("file"), file),
    writePlugins: async (plugins) => void calls.push("plugins " + JSON.stringify(plugins)),
    installSkill: async (name, _content, replace) => {
      calls.push("install " + name + (replace ? " replace" : ""));
      // The host turns separators into "-" for the folder's name.
      const folder = name.replace(/[/\\:]/g, "-");
      const file = "/h/.agents/skills/" + folder + "/SKILL.md";
      if (installed.has(folder) && !replace) throw new HostError(SKILL_EXISTS, "已有同名技能：" + file, file);
      installed.add(folder);
      return "/h/.agents/skills/" + folder + "/SKILL.md";
    },
  };
  return { ports, calls, skillAnswers };
}

function setup(isDesktop = true, file: Record<string, unknown> = {}) {
  const world = fakeWorld();
  world.deps.isDesktop = isDesktop;
  const s = createWorkbenchState(readInitialSettings(world.deps.settings, world.deps.serviceOrigin));
  const wb = { state: s, derived: createDerived(s), deps: world.deps };
  const recorded = recordingPorts(file);
  const steps = createExtensionSteps(wb, recorded.ports);
  return { s, steps, ...recorded };
}

describe("extension steps", () => {
  it("without an engine nothing is asked of it and additions need one; skills install in desktop mode", async () => {
    const { s, steps, calls } = setup(true, { plugin: ["typo"] });
    s.workspace.workspace.value = "/w";
    await steps.reload();
    expect(calls).toEqual(["file"]);
    expect(s.panels.extensions.value.plugins).toEqual([{ name: "typo", source: "typo", ownRef: "typo" }]);
    await expect(steps.addMcp("a", "https://x/mcp")).rejects.toThrow(NEEDS_ENGINE);
    await expect(steps.addPlugin("p")).rejects.toThrow(NEEDS_ENGINE);
    await expect(steps.retryMcp("a")).rejects.toThrow(NEEDS_ENGINE);
    // Removing needs only the file.
    await steps.removePlugin("typo");
    expect(calls).toContain("plugins []");
    await expect(steps.installSkill("pdf", "x")).resolves.toBe("/h/.agents/skills/pdf/SKILL.md");

    const browser = setup(false);
    await expect(browser.steps.installSkill("pdf", "x")).rejects.toThrow(NEEDS_DESKTOP);
    await browser.steps.reload();
    expect(browser.calls).toEqual([]);
  });

  it("reloads on opening and on workspace or engine changes while open, dropping late answers", async () => {
    const { s, steps, calls, skillAnswers } = setup();
    const uninstall = steps.install();
    s.engine.connection.value = ENGINE;
    s.workspace.workspace.value = "/w";
    await settle();
    expect(calls).toEqual([]);

    const slow = deferred<{ name: string; description: string; location: string }[]>();
    skillAnswers.push(slow);
    s.views.sidePanel.value = "extensions";
    await settle();
    expect(s.panels.extensionsLoading.value).toBe(true);
    s.workspace.workspace.value = "/w2";
    await settle();
    expect(s.panels.extensions.value.mcp.map((row) => row.name)).toEqual(["a"]);
    slow.resolve([{ name: "late", description: "", location: "" }]);
    await settle();
    expect(s.panels.extensions.value.skills).toEqual([]);
    expect(s.panels.extensionsLoading.value).toBe(false);
    expect(calls.filter((call) => call === "skills")).toHaveLength(2);

    s.views.sidePanel.value = null;
    s.engine.connection.value = { ...ENGINE };
    await settle();
    expect(calls.filter((call) => call === "skills")).toHaveLength(2);
    uninstall();
  });

  it("a failed skill list shows as the panel's error and keeps the lists", async () => {
    const { s, steps, skillAnswers } = setup();
    s.engine.connection.value = ENGINE;
    s.workspace.workspace.value = "/w";
    await steps.reload();
    const failing = deferred<never>();
    skillAnswers.push(failing);
    failing.reject(new Error("内核请求失败（HTTP 500）"));
    await steps.reload();
    expect(s.panels.extensionsError.value).toBe("内核请求失败（HTTP 500）");
    expect(s.panels.extensions.value.mcp.map((row) => row.name)).toEqual(["a"]);
  });
});

describe("extensions panel forms", () => {
  it("asks before replacing a skill of the same folder and shows the written path", async () => {
    const { s, steps, calls } = setup();
    s.workspace.workspace.value = "/w";
    const panel = createExtensionsPanel(steps);
    panel.toggleForm("skill");
    panel.skillName.value = "pdf/tools";
    await panel.submitSkill();
    expect(panel.note.value).toEqual({
      text: "已安装到 ~/.agents/skills，重启内核后生效",
      path: "/h/.agents/skills/pdf-tools/SKILL.md",
    });
    expect([panel.form.value, panel.skillName.value]).toEqual([null, ""]);

    panel.toggleForm("skill");
    panel.skillName.value = "pdf:tools";
    await panel.submitSkill();
    expect(panel.replacing.value).toBe("/h/.agents/skills/pdf-tools/SKILL.md");
    expect(panel.note.value).toBeNull();
    expect(panel.form.value).toBe("skill");
    await panel.submitSkill(true);
    expect(calls.filter((call) => call.startsWith("install"))).toEqual([
      "install pdf/tools",
      "install pdf:tools",
      "install pdf:tools replace",
    ]);
    expect(panel.replacing.value).toBeNull();
    expect(panel.note.value?.path).toBe("/h/.agents/skills/pdf-tools/SKILL.md");
  });

  it("a failed addition keeps the form and its fields and shows the message", async () => {
    const { steps } = setup();
    const panel = createExtensionsPanel(steps);
    panel.toggleForm("mcp");
    panel.mcpName.value = "docs";
    panel.mcpAddress.value = "https://x/mcp";
    await panel.submitMcp();
    expect(panel.note.value).toEqual({ text: NEEDS_ENGINE });
    expect([panel.form.value, panel.mcpName.value, panel.busy.value]).toEqual(["mcp", "docs", false]);
    panel.selectTab("plugin");
    expect([panel.tab.value, panel.form.value]).toEqual(["plugin", null]);
  });
});
