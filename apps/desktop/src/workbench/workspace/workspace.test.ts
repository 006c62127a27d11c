import { afterEach, describe, expect, it } from "vitest";

import type { Workbench } from "../context";
import { createDerived } from "../derived";
import { readInitialSettings } from "../settings/settings";
import { createWorkbenchState } from "../state";
import { fakeWorld, settle, type FakeWorld } from "../testing/fakes";
import {
  installDefaultWorkspaceRule,
  installProjectsRule,
  openProjectDialog,
  pickWorkspace,
  removeProject,
  saveProject,
  selectWorkspace,
  withWorkspaceProject,
} from "./workspace";

const rules: (() => void)[] = [];
afterEach(() => rules.splice(0).forEach((undo) => undo()));

function setup(stored: Record<string, string> = {}): { world: FakeWorld; wb: Workbench } {
  const world = fakeWorld(stored);
  const s = createWorkbenchState(readInitialSettings(world.deps.settings, world.deps.serviceOrigin));
  const wb = { state: s, derived: createDerived(s), deps: world.deps };
  rules.push(installProjectsRule(wb), installDefaultWorkspaceRule(wb));
  return { world, wb };
}

const stored = (world: FakeWorld) => JSON.parse(world.store.data.get("corvane.projects") ?? "[]");

describe("projects rule", () => {
  it("puts an eleventh folder first and drops the oldest", () => {
    const ten = Array.from({ length: 10 }, (_, i) => ({ path: "/p" + i, name: "" }));
    const next = withWorkspaceProject(ten, "/new")!;
    expect(next.map((p) => p.path)).toEqual(["/new", ...ten.slice(0, 9).map((p) => p.path)]);
    expect(withWorkspaceProject(ten, "/p3")).toBeNull();
    expect(withWorkspaceProject(ten, "")).toBeNull();
  });

  it("renaming never drops entries", () => {
    const ten = Array.from({ length: 10 }, (_, i) => ({ path: "/p" + i, name: "" }));
    const { world, wb } = setup({ "corvane.projects": JSON.stringify(ten), "corvane.workspace": "/p9" });
    saveProject(wb, "  九号  ");
    expect(stored(world)).toHaveLength(10);
    expect(stored(world)[9]).toEqual({ path: "/p9", name: "九号" });
  });
});

describe("workspace steps", () => {
  it("selectWorkspace stores the path and resets what depends on the folder", () => {
    const { world, wb } = setup();
    wb.state.conversation.engineSessions.value = { c: "ses" };
    wb.state.views.projectMenu.value = true;
    wb.state.views.errorBar.value = "x";
    selectWorkspace(wb, "/home/u/site");
    expect(world.store.data.get("corvane.workspace")).toBe("/home/u/site");
    expect(wb.state.conversation.engineSessions.value).toEqual({});
    expect([wb.state.views.projectMenu.value, wb.state.views.errorBar.value]).toEqual([false, null]);
    expect(stored(world)).toEqual([{ path: "/home/u/site", name: "" }]);
  });

  it("pickWorkspace asks with its title; a cancel only closes the menu", async () => {
    const { world, wb } = setup();
    wb.state.views.projectMenu.value = true;
    await pickWorkspace(wb);
    expect(world.host.log).toContain("pick 选择 Corvane 工作区");
    expect([wb.state.workspace.workspace.value, wb.state.views.projectMenu.value]).toEqual(["", false]);
    world.host.folderChoice = "/chosen";
    await pickWorkspace(wb);
    expect(wb.state.workspace.workspace.value).toBe("/chosen");
  });

  it("the default workspace is selected once signed in, and again after its project is removed", async () => {
    const { world, wb } = setup();
    await settle();
    expect(wb.state.workspace.defaultWorkspace.value).toBe("/home/u/Documents/Corvane");
    expect(wb.state.workspace.workspace.value).toBe("");
    wb.state.account.signIn.value = "ready";
    await settle();
    expect(wb.state.workspace.workspace.value).toBe("/home/u/Documents/Corvane");
    saveProject(wb, "文档");
    removeProject(wb);
    expect(world.store.data.get("corvane.workspace")).toBe("/home/u/Documents/Corvane");
    await settle();
    expect(wb.state.workspace.workspace.value).toBe("/home/u/Documents/Corvane");
    expect(stored(world)).toEqual([{ path: "/home/u/Documents/Corvane", name: "" }]);
  });

  it("a default-workspace answer after the workspace was chosen is dropped", async () => {
    const { wb } = setup();
    wb.state.account.signIn.value = "ready";
    selectWorkspace(wb, "/mine");
    await settle();
    expect(wb.state.workspace.workspace.value).toBe("/mine");
  });

  it("the project dialog without a workspace uses the default one for this run only", async () => {
    const { world, wb } = setup();
    await settle();
    openProjectDialog(wb);
    expect(wb.state.workspace.workspace.value).toBe("/home/u/Documents/Corvane");
    expect(world.store.data.has("corvane.workspace")).toBe(false);
    expect(wb.state.views.projectDialog.value).toBe(true);
  });
});
