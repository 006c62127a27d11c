import type { CommandRun } from "../../workbench/types";

export function CommandRunBlock({ run }: { run: CommandRun }) {
  const output = run.stdout && run.stderr ? run.stdout + "\n" + run.stderr : run.stdout || run.stderr;
  return (
    <div class="command-run-block" data-testid="command-run-block">
      <div class="command-run-head">
        <span class="command-run-label">Shell</span>
        <code class="command-run-text">{run.command}</code>
        <span class={run.code === 0 ? "command-run-exit ok" : "command-run-exit failed"}>
          exit {run.code}
        </span>
      </div>
      {output ? <pre class="command-run-output">{output}</pre> : null}
    </div>
  );
}
