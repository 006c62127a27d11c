// The terminal tab: the workspace, the lines of past commands, and the prompt.
import { Trash2 } from "lucide-preact";
import { useEffect, useRef } from "preact/hooks";

import { displayPath } from "../../workbench/review/files";
import type { ReviewPanelModel } from "../../workbench/review/panel";
import { RUNNING_NOTE } from "../../workbench/review/terminal";

export function TerminalTab({ model, workspace }: { model: ReviewPanelModel; workspace: string }) {
  const t = model.terminal;
  const lines = t.lines.value;
  const running = t.running.value;
  const input = t.input.value;
  const area = useRef<HTMLDivElement>(null);
  useEffect(() => {
    if (area.current) area.current.scrollTop = area.current.scrollHeight;
  }, [lines, running]);
  return (
    <div class="terminal-tab">
      <div class="terminal-toolbar">
        <span class="mono terminal-path" title={workspace}>
          {workspace ? displayPath(workspace) : "未选择工作区"}
        </span>
        <button type="button" class="icon-button" title="清空" aria-label="清空" onClick={() => t.clear()}>
          <Trash2 size={14} />
        </button>
      </div>
      <div class="terminal-lines mono" ref={area} data-testid="terminal-lines">
        {lines.length === 0 && !running && (
          <p class="terminal-hint">{"在 " + (workspace || "工作区") + " 中执行命令。"}</p>
        )}
        {lines.map((line, i) => (
          <div key={i} class={"terminal-line is-" + line.kind}>
            {line.kind === "input" ? "$ " + line.text : line.text}
          </div>
        ))}
        {running && <div class="terminal-line is-note">{RUNNING_NOTE}</div>}
      </div>
      <form
        class="terminal-prompt"
        onSubmit={(e) => {
          e.preventDefault();
          void t.run();
        }}
      >
        <span class="mono">$</span>
        <input
          class="mono"
          placeholder="输入命令并回车"
          value={input}
          onInput={(e) => (t.input.value = e.currentTarget.value)}
          data-testid="terminal-input"
        />
        {running && (
          <button
            type="button"
            class="ghost-button small danger"
            data-testid="terminal-stop"
            onClick={() => t.stop()}
          >
            停止
          </button>
        )}
        <button type="submit" class="primary-button small" disabled={running || input.trim() === ""}>
          {running ? "…" : "运行"}
        </button>
      </form>
    </div>
  );
}
