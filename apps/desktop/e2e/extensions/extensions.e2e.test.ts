// The extensions panel in the real app: the three tabs, one addition each, a removal, and a
// restart that brings the new skill and plugin into the engine.
import { existsSync, readFileSync, writeFileSync } from "node:fs";
import { join } from "node:path";

import { afterAll, beforeAll, expect, it } from "vitest";

import { type AppSession, launchApp, waitForPage } from "../support/harness";
import { count, signIn, until } from "../turns/turn-page";
import { click, clickText, clickWhenEnabled, fill, texts } from "../workbench/page";
import { type LocalService, startLocalService } from "../workbench/service";

let service: LocalService;
let app: AppSession;

const note = async () => (await texts(app.driver, ".extension-note")).join("");
const rowText = async (selector: string) => (await texts(app.driver, selector)).join("");
const tab = (id: string) => click(app.driver, `.extension-tabs [data-tab=${id}]`);
const addButton = (title: string) => click(app.driver, `.extension-section-head button[title="${title}"]`);

beforeAll(async () => {
  service = await startLocalService();
  app = await launchApp({ env: { CORVANE_SERVICE_ORIGIN: service.origin } });
  await waitForPage(app.driver);
  await signIn(app, service, "extensions@example.com");
  await click(app.driver, '.header-right button[title="拓展"]');
  await until(app, async () => (await count(app, "[data-testid=extensions-panel]")) === 1, "the panel");
  // The engine's first scan of its skills is slow.
  await until(
    app,
    async () => (await texts(app.driver, ".extension-footer button"))[0] === "刷新",
    "the first load",
    240_000,
  );
}, 360_000);

afterAll(async () => {
  await app?.quit();
  service?.stop();
});

it("adds a mistyped MCP server, shows its failure with 重试, and removes it after confirming", async () => {
  const tabs = await texts(app.driver, ".extension-tabs [role=tab]");
  expect(tabs.map((label) => label.replace(/\d+$/, ""))).toEqual(["MCP", "插件", "技能"]);
  // The empty list says what the kind is for, and its 添加 opens the form.
  expect(await rowText("[data-testid=extension-empty]")).toMatch(
    /^未配置 MCP 服务器MCP 服务器把外部工具.+。\s*添加$/,
  );
  await app.screenshot("extensions-empty");
  await click(app.driver, "[data-testid=extension-empty] button");
  await fill(app.driver, '.extension-form input[aria-label="名称"]', "broken");
  await fill(app.driver, '.extension-form input[aria-label="地址"]', "http://127.0.0.1:9/mcp");
  await clickWhenEnabled(app.driver, ".extension-form button[type=submit]");
  await until(app, async () => (await note()) === "已添加 MCP 服务器", "the MCP note", 120_000);
  await until(app, async () => (await rowText("[data-mcp=broken]")).includes("重试"), "the failed row");
  expect(await count(app, "[data-mcp=broken] .status-dot.status-failed")).toBe(1);
  await app.screenshot("extensions-mcp");

  await clickText(app.driver, "移除");
  await clickText(app.driver, "确认移除");
  await until(app, async () => (await note()) === "已移除 MCP 服务器", "the removal note");
  expect(await rowText("[data-mcp=broken]")).not.toContain("移除");
  const file = JSON.parse(readFileSync(engineConfigFile(), "utf8"));
  expect(file.mcp).toEqual({});
}, 240_000);

it("adds a plugin from a local file and installs a skill; both are listed after 重启内核", async () => {
  const plugin = join(app.home, "e2e-plugin.js");
  writeFileSync(plugin, "export const E2ePlugin = async () => ({});\n");
  await tab("plugin");
  await addButton("添加插件");
  await fill(app.driver, '.extension-form input[aria-label="插件"]', plugin);
  await clickWhenEnabled(app.driver, ".extension-form button[type=submit]");
  await until(app, async () => (await note()) === "已添加插件，重启内核后生效", "the plugin note");
  expect(await rowText("[data-plugin='e2e-plugin.js']")).toContain("自动加载 · " + plugin);
  await app.screenshot("extensions-plugins");

  await tab("skill");
  await addButton("添加技能");
  await fill(app.driver, '.extension-form input[aria-label="技能名称"]', "e2e-skill");
  await fill(app.driver, ".extension-form textarea", "# 说明\n端到端: 测试技能 #1\n");
  await clickWhenEnabled(app.driver, ".extension-form button[type=submit]");
  const skillFile = join(app.home, ".agents/skills/e2e-skill/SKILL.md");
  await until(
    app,
    async () => (await note()).includes("已安装到 ~/.agents/skills，重启内核后生效"),
    "the skill note",
  );
  expect(await note()).toContain(skillFile);
  expect(existsSync(skillFile)).toBe(true);

  await clickText(app.driver, "重启内核");
  await until(
    app,
    async () => (await rowText("[data-skill=e2e-skill]")).includes("端到端: 测试技能 #1"),
    "the skill",
    150_000,
  );
  await app.screenshot("extensions-skills");
  await tab("plugin");
  await until(
    app,
    async () => (await rowText("[data-plugin='e2e-plugin.js']")).includes("file://"),
    "the loaded plugin",
    60_000,
  );
}, 300_000);

function engineConfigFile(): string {
  return join(app.home, ".local/share/com.vantorix.corvane/opencode/opencode.json");
}
