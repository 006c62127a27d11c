import { useEffect, useRef } from "preact/hooks";

import { revealLabel } from "../../workbench/actions/keys";
import { folderName } from "../../workbench/text/text";
import { removeProject, revealWorkspace, saveProject } from "../../workbench/workspace/workspace";
import { useApp } from "../app-context";
import { TextField } from "../TextField";
import { Modal } from "./Modal";

export function ProjectDialog() {
  const { wb } = useApp();
  const { state } = wb;
  const workspace = state.workspace.workspace.value;
  const name = state.views.projectDialogName;
  const input = useRef<HTMLInputElement>(null);
  useEffect(() => input.current?.focus(), []);
  return (
    <Modal title="编辑项目" onClose={() => (state.views.projectDialog.value = false)} testId="project-dialog">
      <TextField
        label="项目名称"
        inputRef={input}
        value={name.value}
        placeholder={workspace ? folderName(workspace) : "默认项目"}
        onValue={(value) => (name.value = value)}
      />
      <TextField label="项目目录" class="mono" readOnly value={workspace} />
      <div class="dialog-actions">
        <button type="button" class="ghost-button" disabled={!workspace} onClick={() => revealWorkspace(wb)}>
          {revealLabel()}
        </button>
        <button
          type="button"
          class="ghost-button danger"
          disabled={!workspace}
          onClick={() => removeProject(wb)}
        >
          移除项目
        </button>
        <button type="button" class="primary-button small" onClick={() => saveProject(wb, name.value)}>
          保存
        </button>
      </div>
    </Modal>
  );
}
