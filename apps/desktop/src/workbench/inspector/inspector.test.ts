import { describe, expect, it } from "vitest";

import type { EngineMessage } from "../../engine/types";
import { setAgentMode } from "../agent/agent-modes";
import { createDerived } from "../derived";
import { openSidePanel } from "../frame/panels";
import { readInitialSettings } from "../settings/settings";
import { createWorkbenchState } from "../state";
import { deferred, fakeWorld, settle, type Deferred } from "../testing/fakes";
import type { Conversation } from "../types";
import { createInspectorKit, exportConversation, installInspectorReload, loadSnapshot } from "./inspector";
import type { InspectorEngine } from "./ports";
import { engineModeTemplate } from "./prompt-template";

const CONNECTION = { url: "http://127.0.0.1:1", password: "p".repeat(48) };

/** An engine whose message lists answer when the test says so, one deferred per request. */
class HeldEngine implements InspectorEngine {
  lists: { sessionId: string; answer: Deferred<EngineMessage[]> }[] = [];
  async getSession(_c: unknown, id: string) {
    return { id, title: "Corvane" };
  }
  listMessages(_c: unknown, sessionId: string) {
    const answer = deferred<EngineMessage[]>();
    this.lists.push({ sessionId, answer });
    return answer.promise;
  }
  async getSessionContext() {
    return "";
  }
  async listConfiguredProviders() {
    return [];
  }
  /** Answers request `i` with `n` user messages. */
  answer(i: number, n: number) {
    this.lists[i].answer.resolve(
      Array.from({ length: n }, (_, j) => ({ info: { id: "m" + j, role: "user" } })),
    );
  }
}

function setup() {
  const world = fakeWorld();
  const s = createWorkbenchState(readInitialSettings(world.deps.settings, world.deps.serviceOrigin));
  const wb = { state: s, derived: createDerived(s), deps: world.deps };
  const engine = new HeldEngine();
  const saved: { name: string; content: string }[] = [];
  const save = { failure: null as unknown };
  const k = createInspectorKit(wb, {
    engine,
    saveSessionFile: async (name, content) => {
      if (save.failure) throw save.failure;
      saved.push({ name, content });
      return "/home/u/Downloads/" + name;
    },
    system: "Linux",
  });
  const conversations: Conversation[] = ["A", "B"].map((t) => ({
    id: "local-" + t,
    title: "会话 " + t,
    updated_at: 1,
    messages: [],
  }));
  s.conversation.conversations.value = conversations;
  s.conversation.openId.value = "local-A";
  s.engine.connection.value = CONNECTION;
  s.workspace.workspace.value = "/w";
  s.conversation.engineSessions.value = { "local-A": "ses_A", "local-B": "ses_B" };
  const inspector = () => s.panels.inspector.value;
  const shown = () => inspector().snapshot?.stats.find((r) => r.label === "会话")?.value;
  return { world, s, wb, k, engine, saved, save, inspector, shown };
}

describe("loading the snapshot", () => {
  it.each([
    ["the older load finishing last is dropped", [1, 0], "会话 B", 2],
    ["in order, the newer one stays", [0, 1], "会话 B", 2],
  ])("%s", async (_, order, title, count) => {
    const { s, k, engine, inspector, shown } = setup();
    const first = loadSnapshot(k);
    s.conversation.openId.value = "local-B";
    const second = loadSnapshot(k);
    for (const i of order) {
      engine.answer(i, i + 1);
      await settle();
    }
    await Promise.all([first, second]);
    expect([shown(), inspector().snapshot?.messages.length, inspector().loading]).toEqual([
      title,
      count,
      false,
    ]);
  });

  it("a failing load keeps the previous snapshot and shows the error; a stale failure shows nothing", async () => {
    const { s, k, engine, inspector } = setup();
    const first = loadSnapshot(k);
    engine.answer(0, 1);
    await first;
    const failing = loadSnapshot(k);
    engine.lists[1].answer.reject(new Error("连接被拒绝"));
    await failing;
    expect([inspector().snapshot?.messages.length, inspector().status]).toEqual([1, "连接被拒绝"]);

    const stale = loadSnapshot(k);
    s.conversation.openId.value = "local-B";
    const fresh = loadSnapshot(k);
    engine.answer(3, 2);
    engine.lists[2].answer.reject(new Error("late"));
    await Promise.all([stale, fresh]);
    expect([inspector().snapshot?.messages.length, inspector().status]).toEqual([2, ""]);
  });

  it("reloads while the panel is open: on opening, on another conversation, workspace or engine", async () => {
    const { s, wb, k, engine } = setup();
    const uninstall = installInspectorReload(k);
    const loads = () => engine.lists.map((l) => l.sessionId);
    s.conversation.openId.value = "local-B";
    expect(loads()).toEqual([]);
    openSidePanel(wb, "context");
    s.conversation.openId.value = "local-A";
    s.workspace.workspace.value = "/w2";
    s.engine.connection.value = { ...CONNECTION };
    s.conversation.composerText.value = "typing changes nothing";
    expect(loads()).toEqual(["ses_B", "ses_A", "ses_A", "ses_A"]);
    s.views.sidePanel.value = null;
    s.conversation.openId.value = "local-B";
    uninstall();
    openSidePanel(wb, "context");
    expect(loads()).toHaveLength(4);
  });

  it("a conversation without an engine session gets the local snapshot", async () => {
    const { s, k, engine, shown, inspector } = setup();
    s.conversation.engineSessions.value = {};
    s.conversation.thread.value = [{ id: "u-1", role: "user", text: "hi", created_at: 5 }];
    await loadSnapshot(k);
    expect(engine.lists).toHaveLength(0);
    expect([shown(), inspector().snapshot?.messages.map((m) => m.id)]).toEqual(["会话 A", ["u-1"]]);
  });
});

describe("exporting", () => {
  it("reads the open conversation first, even when the panel never loaded or shows another one", async () => {
    const { s, k, engine, saved, inspector, world } = setup();
    world.now.ms = Date.UTC(2026, 0, 31, 9, 5, 7);
    const exported = exportConversation(k);
    expect(inspector().exporting).toBe(true);
    engine.answer(0, 1);
    await exported;
    expect(saved.map((f) => f.name)).toEqual(["corvane-会话-A-2026-01-31-09-05-07.json"]);
    expect(JSON.parse(saved[0].content)).toEqual({
      info: { id: "ses_A", title: "Corvane" },
      messages: [{ info: { id: "m0", role: "user" } }],
    });
    expect(inspector()).toMatchObject({
      exporting: false,
      status: "已导出到 /home/u/Downloads/corvane-会话-A-2026-01-31-09-05-07.json",
      exportedPath: "/home/u/Downloads/corvane-会话-A-2026-01-31-09-05-07.json",
    });

    s.conversation.openId.value = "local-B";
    world.now.ms += 1000;
    const second = exportConversation(k, "markdown");
    expect(engine.lists[1].sessionId).toBe("ses_B");
    engine.answer(1, 1);
    await second;
    expect(saved[1]).toEqual({
      name: "corvane-会话-B-2026-01-31-09-05-08.md",
      content: "# 会话 B\n\n## 用户\n\n（无文本）\n",
    });
  });

  it.each([
    ["the read fails", "listMessages", "引擎不可达"],
    ["the host refuses", "save", "导出会话需要桌面端"],
  ])("%s: the status shows why and nothing is claimed", async (_, where, message) => {
    const { k, engine, saved, save, inspector } = setup();
    if (where === "save") save.failure = new Error(message);
    const exported = exportConversation(k);
    if (where === "listMessages") engine.lists[0].answer.reject(new Error(message));
    else engine.answer(0, 1);
    await exported;
    expect(saved).toEqual([]);
    expect(inspector()).toMatchObject({ status: message, exportedPath: "", exporting: false });
  });
});

describe("agent mode", () => {
  it("is stored, and the generated prompt follows it at once", () => {
    const { wb, world } = setup();
    const prompt = () =>
      engineModeTemplate({
        mode: wb.state.engine.agentMode.value,
        engineModel: "deepseek-v4-pro",
        workspace: "",
        system: "Linux",
        mcpServers: 1,
        plugins: 0,
        skills: 2,
      }).split("\n");
    expect(prompt()[2]).toBe("当前模式：Build —— 读写代码：可以修改工作区文件、执行命令、抓取网页。");
    setAgentMode(wb, "plan");
    expect(world.store.data.get("corvane.agentMode")).toBe("plan");
    const lines = prompt();
    expect(lines).toHaveLength(17);
    expect([lines[2], lines[4], lines[5], lines[8], lines[9], lines[11]]).toEqual([
      "当前模式：Plan —— 只读分析：先给方案和步骤，不改文件、不执行命令。",
      "工作区：未选择",
      "系统：Linux",
      "- 读取文件、搜索代码；不修改文件、不执行命令",
      "- MCP 服务器：1 个",
      "- 技能：2 个",
    ]);
  });
});
