// The files tab: a searchable list of the workspace's files, or one file's preview.
import { File, Search } from "lucide-preact";

import { filterFileList } from "../../workbench/review/files";
import type { ReviewPanelModel } from "../../workbench/review/panel";
import { PathText } from "../PathText";
import { FilePreview } from "./FilePreview";

// The files tab has no counts beside the path, so a little more of it fits.
const FILE_PATH_CHARS = 52;

export function FilesTab({ model }: { model: ReviewPanelModel }) {
  const preview = model.preview.value;
  if (preview) return <FilePreview model={model} preview={preview} />;
  const error = model.filesError.value;
  const list = model.fileList.value;
  const rows = filterFileList(list, model.fileSearch.value);
  return (
    <div class="side-panel-body files-tab">
      <label class="search-field">
        <Search size={13} />
        <input
          data-panel-search
          placeholder="搜索文件"
          value={model.fileSearch.value}
          onInput={(e) => (model.fileSearch.value = e.currentTarget.value)}
        />
      </label>
      {error && (
        <p class="panel-state is-error" role="alert">
          {error}
        </p>
      )}
      {model.filesLoading.value ? (
        <p class="panel-state faint">正在加载文件…</p>
      ) : list.length === 0 ? (
        !error && <p class="panel-state faint">这个工作区还没有文件。</p>
      ) : (
        <div class="file-rows" data-testid="file-rows">
          {rows.map((path) => {
            return (
              <button
                key={path}
                type="button"
                class="file-row"
                title={path}
                onClick={() => void model.openPreview(path)}
              >
                <File size={13} />
                <PathText path={path} max={FILE_PATH_CHARS} />
              </button>
            );
          })}
        </div>
      )}
    </div>
  );
}
