import { Blocks, ChevronDown, Folder, GitCompare } from "lucide-preact";

import { toggleSidePanel } from "../../workbench/frame/panels";
import { toggleProjectMenu } from "../../workbench/workspace/workspace";
import { useApp } from "../app-context";
import { BranchChip } from "./BranchChip";
import { dragRegion } from "./drag-region";
import { EngineDot } from "./EngineDot";
import { ProjectMenu } from "./ProjectMenu";
import { UsageChipSlot } from "./UsageChipSlot";

export function Header() {
  const { wb, slots } = useApp();
  const { state, derived } = wb;
  const open = state.conversation.conversations.value.find((c) => c.id === state.conversation.openId.value);
  const workspace = state.workspace.workspace.value;
  const panel = state.views.sidePanel.value;
  const UsageChip = slots.UsageChip ?? UsageChipSlot;
  return (
    <header class="header-bar" {...dragRegion(wb)}>
      <div class="project-switch">
        <button
          type="button"
          class={"project-button" + (state.views.projectMenu.value ? " is-active" : "")}
          title={workspace || "默认项目"}
          data-testid="project-button"
          aria-expanded={state.views.projectMenu.value}
          onClick={() => toggleProjectMenu(wb)}
        >
          <Folder size={15} />
          <strong>{derived.projectName.value}</strong>
          <span class="faint">/</span>
          <span class="conversation-title">{open?.title || "新对话"}</span>
          <ChevronDown size={14} />
        </button>
        {state.views.projectMenu.value && <ProjectMenu />}
      </div>
      <button
        type="button"
        class="icon-button"
        title="设置"
        aria-label="设置"
        onClick={() => (state.views.gatewaySettings.value = true)}
      >
        …
      </button>
      <EngineDot />
      <BranchChip />
      <div class="header-right">
        <UsageChip />
        <button
          type="button"
          class={"icon-button" + (panel === "extensions" ? " is-active" : "")}
          title="拓展"
          aria-label="拓展"
          onClick={() => toggleSidePanel(wb, "extensions")}
        >
          <Blocks size={16} />
        </button>
        <button
          type="button"
          class={"icon-button" + (panel === "review" ? " is-active" : "")}
          title="审查"
          aria-label="审查"
          onClick={() => toggleSidePanel(wb, "review")}
        >
          <GitCompare size={16} />
        </button>
      </div>
    </header>
  );
}
