// The panel's own state: tab, open form, fields, busy flag, note line and pending confirmations.
// The lists, their loading flag, the panel's error and the restarting flag live in the workbench.
import { SKILL_EXISTS } from "../../host/commands";
import { failureCode, failureDetail } from "../../host/host-error";
import { errorText } from "../text/error-text";
import { batch, signal, type Signal } from "../signals";
import type { ExtensionSteps } from "./steps";

export type ExtensionTab = "mcp" | "plugin" | "skill";

export const SKILL_TEMPLATE = "# 技能说明\n\n在什么情况下使用这个技能，以及需要注意的规则。\n";

export interface PanelNote {
  text: string;
  /** A file the action wrote, shown beneath the text. */
  path?: string;
}

export interface ExtensionsPanel {
  steps: ExtensionSteps;
  tab: Signal<ExtensionTab>;
  form: Signal<ExtensionTab | null>;
  mcpName: Signal<string>;
  mcpAddress: Signal<string>;
  plugin: Signal<string>;
  skillName: Signal<string>;
  skillText: Signal<string>;
  busy: Signal<boolean>;
  note: Signal<PanelNote | null>;
  /** The row whose removal waits for confirmation ("mcp:" + name or "plugin:" + reference). */
  confirming: Signal<string | null>;
  /** The SKILL.md path of a same-named skill the install would replace, awaiting the user's word. */
  replacing: Signal<string | null>;
  selectTab(tab: ExtensionTab): void;
  toggleForm(form: ExtensionTab): void;
  submitMcp(): Promise<void>;
  submitPlugin(): Promise<void>;
  /** With `replace`, the install replaces the skill named by `replacing`. */
  submitSkill(replace?: boolean): Promise<void>;
  cancelReplace(): void;
  confirmRemoval(key: string | null): void;
  removeMcp(name: string): Promise<void>;
  removePlugin(ref: string): Promise<void>;
  retryMcp(name: string): Promise<void>;
}

export function createExtensionsPanel(steps: ExtensionSteps): ExtensionsPanel {
  const panel = {
    steps,
    tab: signal<ExtensionTab>("mcp"),
    form: signal<ExtensionTab | null>(null),
    mcpName: signal(""),
    mcpAddress: signal(""),
    plugin: signal(""),
    skillName: signal(""),
    skillText: signal(SKILL_TEMPLATE),
    busy: signal(false),
    note: signal<PanelNote | null>(null),
    confirming: signal<string | null>(null),
    replacing: signal<string | null>(null),
  };

  // Sets busy and clears the note; the note then tells the outcome.
  const act = async (work: () => Promise<PanelNote | null>) => {
    batch(() => {
      panel.busy.value = true;
      panel.note.value = null;
    });
    try {
      panel.note.value = await work();
    } catch (failure) {
      panel.note.value = { text: errorText(failure) };
    } finally {
      panel.busy.value = false;
    }
  };

  const closeForm = () => {
    panel.form.value = null;
    panel.replacing.value = null;
  };

  return {
    ...panel,
    selectTab(tab) {
      batch(() => {
        panel.tab.value = tab;
        closeForm();
        panel.confirming.value = null;
      });
    },
    toggleForm(form) {
      batch(() => {
        if (panel.form.value === form) closeForm();
        else {
          panel.form.value = form;
          panel.replacing.value = null;
        }
        panel.note.value = null;
      });
    },
    submitMcp: () =>
      act(async () => {
        await steps.addMcp(panel.mcpName.peek(), panel.mcpAddress.peek());
        batch(() => {
          panel.mcpName.value = "";
          panel.mcpAddress.value = "";
          closeForm();
        });
        return { text: "已添加 MCP 服务器" };
      }),
    submitPlugin: () =>
      act(async () => {
        await steps.addPlugin(panel.plugin.peek());
        batch(() => {
          panel.plugin.value = "";
          closeForm();
        });
        return { text: "已添加插件，重启内核后生效" };
      }),
    submitSkill: (replace = false) =>
      act(async () => {
        panel.replacing.value = null;
        let path: string;
        try {
          path = await steps.installSkill(panel.skillName.peek(), panel.skillText.peek(), replace);
        } catch (failure) {
          if (replace || failureCode(failure) !== SKILL_EXISTS) throw failure;
          panel.replacing.value = failureDetail(failure) ?? "";
          return null;
        }
        batch(() => {
          panel.skillName.value = "";
          closeForm();
        });
        return { text: "已安装到 ~/.agents/skills，重启内核后生效", path };
      }),
    cancelReplace() {
      panel.replacing.value = null;
    },
    confirmRemoval(key) {
      panel.confirming.value = key;
    },
    removeMcp: (name) =>
      act(async () => {
        panel.confirming.value = null;
        await steps.removeMcp(name);
        return { text: "已移除 MCP 服务器" };
      }),
    removePlugin: (ref) =>
      act(async () => {
        panel.confirming.value = null;
        await steps.removePlugin(ref);
        return { text: "已移除插件，重启内核后生效" };
      }),
    retryMcp: (name) =>
      act(async () => {
        await steps.retryMcp(name);
        return null;
      }),
  };
}
