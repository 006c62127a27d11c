// One file's text, unwrapped, with a way back to the list and the desktop actions.
import { ChevronLeft, ExternalLink, FolderOpen } from "lucide-preact";

import { revealLabel } from "../../workbench/actions/keys";
import type { Preview, ReviewPanelModel } from "../../workbench/review/panel";

export function FilePreview({ model, preview }: { model: ReviewPanelModel; preview: Preview }) {
  const reveal = revealLabel();
  return (
    <div class="side-panel-body file-preview">
      <div class="preview-bar">
        <button type="button" class="ghost-button small" onClick={() => model.closePreview()}>
          <ChevronLeft size={12} /> 文件
        </button>
        <span class="preview-path mono" title={preview.path}>
          {preview.path}
        </span>
        <button
          type="button"
          class="icon-button"
          title="打开文件"
          aria-label="打开文件"
          onClick={() => void model.openFile(preview.path)}
        >
          <ExternalLink size={14} />
        </button>
        <button
          type="button"
          class="icon-button"
          title={reveal}
          aria-label={reveal}
          onClick={() => model.revealFile(preview.path)}
        >
          <FolderOpen size={14} />
        </button>
      </div>
      {model.filesError.value && <p class="panel-state is-error">{model.filesError.value}</p>}
      {preview.error !== undefined ? (
        <p class="panel-state is-error">{preview.error}</p>
      ) : preview.text === undefined ? (
        <p class="panel-state faint">正在读取…</p>
      ) : (
        <pre class="preview-text">{preview.text}</pre>
      )}
    </div>
  );
}
