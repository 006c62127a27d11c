import type { ShellResult } from "../../workbench/types";

export function ShellBlock({ shell }: { shell: ShellResult }) {
  const output =
    shell.stdout && shell.stderr ? shell.stdout + "\n" + shell.stderr : shell.stdout || shell.stderr;
  return (
    <div class="shell-block" data-testid="shell-block">
      <div class="shell-head">
        <span class="shell-label">Shell</span>
        <code class="shell-command">{shell.command}</code>
        <span class={shell.code === 0 ? "shell-exit ok" : "shell-exit failed"}>exit {shell.code}</span>
      </div>
      {output ? <pre class="shell-output">{output}</pre> : null}
    </div>
  );
}
