// The panel's terminal: one command at a time in the workspace, its collected output as lines,
// and a stop for a command that runs on.
import { errorText } from "../text/error-text";
import { batch, signal, type ReadonlySignal } from "../signals";
import type { ReviewPort } from "./port";

export interface TerminalLine {
  kind: "input" | "output" | "error" | "note";
  text: string;
}

export const RUNNING_NOTE = "执行中…";
export const TRUNCATED_NOTE = "输出过长，已截断";
export const STOPPED_NOTE = "已停止";

function randomId(): string {
  return "sh-" + Math.random().toString(36).slice(2, 12);
}

const withoutOneLineFeed = (text: string) => (text.endsWith("\n") ? text.slice(0, -1) : text);

export class TerminalModel {
  readonly lines = signal<TerminalLine[]>([]);
  readonly input = signal("");
  readonly running = signal(false);

  private runningId: string | null = null;
  private stopped = false;
  // Bumped on reset: the answer of a command from before is not shown.
  private generation = 0;

  constructor(
    private readonly port: ReviewPort,
    private readonly workspace: ReadonlySignal<string>,
    private readonly newId: () => string = randomId,
  ) {}

  async run(): Promise<void> {
    const command = this.input.peek().trim();
    const ws = this.workspace.peek();
    if (!command || this.running.peek() || !ws) return;
    const id = this.newId();
    const mine = this.generation;
    this.runningId = id;
    this.stopped = false;
    batch(() => {
      this.input.value = "";
      this.lines.value = [...this.lines.peek(), { kind: "input", text: command }];
      this.running.value = true;
    });
    const added: TerminalLine[] = [];
    try {
      const out = await this.port.runCommand(ws, command, id);
      if (out.stdout) added.push({ kind: "output", text: withoutOneLineFeed(out.stdout) });
      if (out.stderr) added.push({ kind: "error", text: withoutOneLineFeed(out.stderr) });
      if (out.truncated) added.push({ kind: "note", text: TRUNCATED_NOTE });
      if (this.stopped) added.push({ kind: "note", text: STOPPED_NOTE });
      else if (!out.stdout && !out.stderr) {
        added.push({ kind: "note", text: out.code === 0 ? "完成" : "退出码 " + out.code });
      }
    } catch (failure) {
      added.push({ kind: "error", text: errorText(failure) });
    }
    if (mine !== this.generation) return;
    this.runningId = null;
    batch(() => {
      this.lines.value = [...this.lines.peek(), ...added];
      this.running.value = false;
    });
  }

  /** Ends the running command (and what it started); its collected output still shows. */
  stop(): void {
    if (!this.runningId) return;
    this.stopped = true;
    void this.port.stopCommand(this.runningId).catch(() => undefined);
  }

  clear(): void {
    this.lines.value = [];
  }

  /** A new workspace: the old lines go, and a command still running there is ended. */
  reset(): void {
    this.stop();
    this.generation++;
    this.runningId = null;
    batch(() => {
      this.lines.value = [];
      this.running.value = false;
    });
  }

  dispose(): void {
    this.reset();
  }
}
