// A reply's tool calls, one row each: collapsed to one line, opened with a click or Enter. The
// table below says which body a tool's open row draws; a tool not in it gets the generic one.
import { ChevronRight } from "lucide-preact";
import { Component, type ComponentType } from "preact";
import { useContext, useEffect, useMemo, useState } from "preact/hooks";

import { permissionCallId, type PermissionRequest } from "../../workbench/turns/labels";
import {
  callState,
  cappedOutput,
  durationText,
  elapsed,
  formatted,
  runningTail,
  STATE_LABELS,
  summarize,
  TRUNCATED_NOTE,
  UNFINISHED_NOTE,
  type CallState,
  type CallSummary,
  type ToolItem,
} from "../../workbench/turns/tool-calls";
import { readQuestionInfos, shownQuestions } from "../../workbench/turns/questions";
import { todosOf, type Todo, type TodoStatus } from "../../workbench/turns/todos";
import { openReplyLink } from "../../workbench/markdown/open-link";
import { sandboxNote } from "../../workbench/agent/sandbox";
import { AppContext } from "../app-context";
import { DiffView } from "../review/DiffView";

interface BodyProps {
  call: ToolItem;
  summary: CallSummary;
  /** The subagents' calls, by their session, for a task's own rows. */
  subcalls?: Readonly<Record<string, readonly ToolItem[]>>;
}

function Output({ text }: { text: string }) {
  const shown = cappedOutput(text);
  if (!shown.text) return null;
  return (
    <>
      <pre class="tool-row-output">{shown.text}</pre>
      {shown.truncated ? <div class="tool-row-note">{TRUNCATED_NOTE}</div> : null}
    </>
  );
}

function ReadBody({ call }: BodyProps) {
  const display = call.metadata.display as { text?: unknown } | undefined;
  return <Output text={typeof display?.text === "string" ? display.text : call.output} />;
}

function MatchesBody({ call, summary }: BodyProps) {
  if (call.status !== "completed") return <GenericBody call={call} summary={summary} />;
  return summary.matches.length ? (
    <ul class="tool-row-matches">
      {summary.matches.map((line, i) => (
        <li key={i}>{line}</li>
      ))}
    </ul>
  ) : (
    <div class="tool-row-note">无匹配</div>
  );
}

function DiffBody({ call, summary }: BodyProps) {
  const app = useContext(AppContext);
  const files = summary.files.filter((f) => f.diff);
  if (!files.length) return <GenericBody call={call} summary={summary} />;
  return (
    <>
      {files.map((file) => (
        <div class="tool-row-file" key={file.path}>
          <div class="tool-row-file-head">
            {files.length > 1 ? <span class="tool-row-note">{file.path}</span> : null}
            {/* Only a file inside the workspace is the review panel's to show. */}
            {app && file.path && !file.path.startsWith("/") ? (
              <button
                type="button"
                class="ghost-button small tool-row-open"
                onClick={() => openReplyLink(app.wb, { kind: "file", path: file.path })}
              >
                在审查面板中打开
              </button>
            ) : null}
          </div>
          <div class="tool-row-diff">
            <DiffView text={file.diff} style="unified" />
          </div>
        </div>
      ))}
    </>
  );
}

function BashBody({ call, summary }: BodyProps) {
  const app = useContext(AppContext);
  const output = call.output || (typeof call.metadata.output === "string" ? call.metadata.output : "");
  const sandbox = app?.wb.state.workspace.sandbox.value;
  return (
    <>
      {summary.folder ? <div class="tool-row-note">目录：{summary.folder}</div> : null}
      {sandbox ? <div class="tool-row-note">{sandboxNote(sandbox)}</div> : null}
      <pre class="tool-row-output">{"$ " + summary.target}</pre>
      <Output text={output} />
    </>
  );
}

function GenericBody({ call }: BodyProps) {
  const input = formatted(call.input);
  return (
    <>
      {input && input !== "{}" ? (
        <>
          <div class="tool-row-note">输入</div>
          <pre class="tool-row-output">{input}</pre>
        </>
      ) : null}
      {call.output ? (
        <>
          <div class="tool-row-note">输出</div>
          <Output text={call.output} />
        </>
      ) : null}
    </>
  );
}

const TODO_MARKS: Record<TodoStatus, string> = {
  completed: "✓",
  in_progress: "◐",
  pending: "○",
  cancelled: "✕",
};
const TODO_LABELS: Record<TodoStatus, string> = {
  completed: "已完成",
  in_progress: "进行中",
  pending: "待办",
  cancelled: "已取消",
};

export function TodoList({ todos }: { todos: readonly Todo[] }) {
  return (
    <ul class="todo-list">
      {todos.map((todo, i) => (
        <li key={i} class={"todo-item is-" + todo.status}>
          <span class="todo-mark" role="img" aria-label={TODO_LABELS[todo.status]}>
            {TODO_MARKS[todo.status]}
          </span>
          <span class="todo-content">{todo.content}</span>
        </li>
      ))}
    </ul>
  );
}

function TodoBody({ call }: BodyProps) {
  const todos = todosOf(call);
  return todos.length ? <TodoList todos={todos} /> : <div class="tool-row-note">没有待办</div>;
}

function TaskBody({ call, subcalls }: BodyProps) {
  const session = typeof call.metadata.sessionId === "string" ? call.metadata.sessionId : "";
  const own = (session && subcalls?.[session]) || [];
  const prompt = typeof call.input.prompt === "string" ? call.input.prompt : "";
  return (
    <>
      {prompt ? <pre class="tool-row-output">{prompt}</pre> : null}
      {own.length ? (
        <ToolRows
          calls={own}
          session={session}
          ended={call.status !== "running" && call.status !== "pending"}
        />
      ) : null}
    </>
  );
}

function QuestionBody({ call }: BodyProps) {
  const questions = readQuestionInfos(call.input.questions);
  const answers = Array.isArray(call.metadata.answers) ? call.metadata.answers : [];
  return (
    <dl class="tool-row-answers">
      {questions.map((q, i) => {
        const answer = Array.isArray(answers[i]) ? (answers[i] as unknown[]).map(String).join("、") : "";
        return (
          <div key={i}>
            <dt>{q.question}</dt>
            <dd>{answer || (call.status === "completed" ? "—" : "等待回答")}</dd>
          </div>
        );
      })}
    </dl>
  );
}

/** Which body an open row draws, by tool name. */
export const TOOL_ROWS: Record<string, ComponentType<BodyProps>> = {
  read: ReadBody,
  glob: MatchesBody,
  grep: MatchesBody,
  list: MatchesBody,
  edit: DiffBody,
  multiedit: DiffBody,
  write: DiffBody,
  apply_patch: DiffBody,
  bash: BashBody,
  webfetch: GenericBody,
  websearch: GenericBody,
  todowrite: TodoBody,
  task: TaskBody,
  question: QuestionBody,
};

// One clock for every running row: a turn of many calls would otherwise keep a timer per row,
// each redrawing at its own moment of the second.
const ticking = new Set<(now: number) => void>();
let ticker: ReturnType<typeof setInterval> | undefined;

function watchClock(listener: (now: number) => void): () => void {
  ticking.add(listener);
  ticker ??= setInterval(() => {
    const now = Date.now();
    for (const each of ticking) each(now);
  }, 1000);
  return () => {
    ticking.delete(listener);
    if (ticking.size === 0 && ticker !== undefined) {
      clearInterval(ticker);
      ticker = undefined;
    }
  };
}

/** The time now, once a second while `running`. */
function useNow(running: boolean): number {
  const [now, setNow] = useState(Date.now);
  useEffect(() => {
    if (!running) return;
    setNow(Date.now());
    return watchClock(setNow);
  }, [running]);
  return now;
}

function StateMark({ call, state }: { call: ToolItem; state: CallState }) {
  const now = useNow(state === "running");
  const took = elapsed(call, now);
  const time = took === undefined ? "" : durationText(took);
  switch (state) {
    case "running":
      return (
        <span class="tool-row-state">
          <span class="spinner" aria-hidden="true" />
          {STATE_LABELS.running}
          {time ? " · " + time : ""}
        </span>
      );
    case "done":
      return <span class="tool-row-state">{time || STATE_LABELS.done}</span>;
    case "failed":
      return <span class="tool-row-state">{STATE_LABELS.failed}</span>;
    default:
      return <span class="tool-row-state">{STATE_LABELS[state]}</span>;
  }
}

interface RowProps {
  call: ToolItem;
  state: CallState;
  workspace: string;
  servers: readonly string[];
  subcalls?: Readonly<Record<string, readonly ToolItem[]>>;
}

/**
 * Draws a row again only when what it shows changed: while a turn makes many calls, each update
 * changes one call, and the rows of the others stay as they are.
 */
class Row extends Component<RowProps> {
  shouldComponentUpdate(next: RowProps): boolean {
    const now = this.props;
    return (
      next.call !== now.call ||
      next.state !== now.state ||
      next.workspace !== now.workspace ||
      next.servers !== now.servers ||
      next.subcalls !== now.subcalls
    );
  }

  render() {
    return <ToolRow {...this.props} />;
  }
}

function ToolRow({ call, state, workspace, servers, subcalls }: RowProps) {
  const [open, setOpen] = useState(false);
  // Read again only when the call changes: a long thread redraws its replies for other reasons.
  const summary = useMemo(() => summarize(call, workspace, servers), [call, workspace, servers.join("\n")]);
  const Body = TOOL_ROWS[call.tool] ?? GenericBody;
  return (
    <div class={"tool-row is-" + state} data-tool={call.tool} data-state={state} data-testid="tool-row">
      <button type="button" class="tool-row-head" aria-expanded={open} onClick={() => setOpen(!open)}>
        <ChevronRight size={13} class="tool-row-chevron" aria-hidden="true" />
        <span class="tool-row-name">{summary.name}</span>
        <span class="tool-row-target">{summary.target}</span>
        {summary.files.map((f) => (
          <span class="tool-row-counts" key={f.path}>
            <span class="added">+{f.added}</span> <span class="removed">−{f.removed}</span>
          </span>
        ))}
        {summary.figure ? <span class="tool-row-figure">{summary.figure}</span> : null}
        <StateMark call={call} state={state} />
      </button>
      {state === "failed" ? <div class="tool-row-error">{call.error || UNFINISHED_NOTE}</div> : null}
      {state === "running" && call.tool === "bash" && runningTail(call) ? (
        <pre class="tool-row-output tail">{runningTail(call)}</pre>
      ) : null}
      {open ? (
        <div class="tool-row-body">
          <Body call={call} summary={summary} subcalls={subcalls} />
        </div>
      ) : null}
    </div>
  );
}

/** `session`: the subagent's session the calls ran in; the conversation's own without it. */
export function ToolRows({
  calls,
  subcalls,
  session,
  ended = false,
}: {
  calls: readonly ToolItem[];
  subcalls?: Readonly<Record<string, readonly ToolItem[]>>;
  session?: string;
  /** The reply is over: a call still running was left behind by its engine. */
  ended?: boolean;
}) {
  const app = useContext(AppContext);
  const s = app?.wb.state;
  const workspace = app?.wb.derived.activeWorkspace.value ?? "";
  const pending = (app?.wb.derived.openTurn.value.pendingPermissions.value ?? []) as PermissionRequest[];
  const serverList = s?.panels.extensions.value.mcp.map((server) => server.name) ?? [];
  // The same names as the same list: the rows compare it by identity.
  const servers = useMemo(() => serverList, [serverList.join("\n")]);
  const openId = s?.conversation.openId.value;
  // Call ids count within their session only: a subagent numbers its calls anew.
  const own = session ?? (openId ? s?.conversation.engineSessions.value[openId] : undefined);
  const mine = (session: string) => own === undefined || session === own;
  // A call waits on the user while its permission card or its question is open.
  const waiting = new Set([
    ...pending.flatMap((request) => (mine(request.sessionID ?? "") ? (permissionCallId(request) ?? []) : [])),
    ...(s ? shownQuestions(s).flatMap((q) => (mine(q.sessionId) && q.callId ? [q.callId] : [])) : []),
  ]);
  return (
    <div class="tool-rows">
      {calls.map((call) => (
        <Row
          key={call.id || call.callId}
          call={call}
          state={callState(call, waiting, ended)}
          workspace={workspace}
          servers={servers}
          subcalls={subcalls}
        />
      ))}
    </div>
  );
}
