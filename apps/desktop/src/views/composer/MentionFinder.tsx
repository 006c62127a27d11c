import { File, Folder } from "lucide-preact";

import type { FinderEntry } from "../../workbench/finder/rank";

/** The listbox's id, for the composer's aria-controls. */
export const FINDER_LIST_ID = "mention-finder-list";

/** Id of a row, for the composer's aria-activedescendant. */
export function finderOptionId(index: number): string {
  return "mention-option-" + index;
}

function split(path: string): { name: string; folder: string } {
  const slash = path.lastIndexOf("/");
  return { name: path.slice(slash + 1), folder: slash < 0 ? "" : path.slice(0, slash + 1) };
}

export interface MentionFinderProps {
  rows: FinderEntry[];
  highlight: number;
  loading: boolean;
  error: string | null;
  truncated: boolean;
  onChoose(entry: FinderEntry): void;
}

export function MentionFinder({ rows, highlight, loading, error, truncated, onChoose }: MentionFinderProps) {
  return (
    <div class="slash-menu mention-finder" data-testid="mention-finder">
      <div class="menu-heading" id="mention-finder-heading">
        文件与文件夹
      </div>
      {error ? <div class="menu-empty error-text">{error}</div> : null}
      {!error && rows.length === 0 ? (
        <div class="menu-empty">{loading ? "正在读取文件列表…" : "没有匹配的文件"}</div>
      ) : null}
      <div role="listbox" id={FINDER_LIST_ID} aria-labelledby="mention-finder-heading">
        {rows.map((entry, i) => {
          const { name, folder } = split(entry.path);
          return (
            <div
              key={entry.path + (entry.folder ? "/" : "")}
              id={finderOptionId(i)}
              role="option"
              aria-selected={i === highlight}
              class={i === highlight ? "slash-row mention-row highlighted" : "slash-row mention-row"}
              // Keeps focus in the composer.
              onMouseDown={(event) => event.preventDefault()}
              onClick={() => onChoose(entry)}
            >
              {entry.folder ? <Folder size={14} aria-hidden="true" /> : <File size={14} aria-hidden="true" />}
              <span class="mention-name">
                {name}
                {entry.folder ? "/" : ""}
              </span>
              <span class="mention-folder">{folder}</span>
            </div>
          );
        })}
      </div>
      {truncated ? <div class="menu-note">文件太多，只列出了前 200,000 个</div> : null}
      <div class="menu-footer" aria-hidden="true">
        ↑↓ 选择 · Enter 或 Tab 添加 · Esc 关闭
      </div>
    </div>
  );
}
