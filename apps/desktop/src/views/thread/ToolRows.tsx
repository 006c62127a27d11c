// A reply's tool calls, one row each: collapsed to one line, opened with a click or Enter. The
// table below says which body a tool's open row draws; a tool not in it gets the generic one.
import { ChevronRight } from "lucide-preact";
import type { ComponentType } from "preact";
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
  type CallState,
  type CallSummary,
  type ToolItem,
} from "../../workbench/turns/tool-calls";
import { AppContext } from "../app-context";
import { DiffView } from "../review/DiffView";

interface BodyProps {
  call: ToolItem;
  summary: CallSummary;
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
  const files = summary.files.filter((f) => f.diff);
  if (!files.length) return <GenericBody call={call} summary={summary} />;
  return (
    <>
      {files.map((file) => (
        <div class="tool-row-diff" key={file.path}>
          {files.length > 1 ? <div class="tool-row-note">{file.path}</div> : null}
          <DiffView text={file.diff} style="unified" />
        </div>
      ))}
    </>
  );
}

function BashBody({ call, summary }: BodyProps) {
  const output = call.output || (typeof call.metadata.output === "string" ? call.metadata.output : "");
  return (
    <>
      {summary.folder ? <div class="tool-row-note">目录：{summary.folder}</div> : null}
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
};

/** The time now, once a second while `running`. */
function useNow(running: boolean): number {
  const [now, setNow] = useState(Date.now);
  useEffect(() => {
    if (!running) return;
    setNow(Date.now());
    const timer = setInterval(() => setNow(Date.now()), 1000);
    return () => clearInterval(timer);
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
}

function ToolRow({ call, state, workspace, servers }: RowProps) {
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
      {state === "failed" && call.error ? <div class="tool-row-error">{call.error}</div> : null}
      {state === "running" && call.tool === "bash" && runningTail(call) ? (
        <pre class="tool-row-output tail">{runningTail(call)}</pre>
      ) : null}
      {open ? (
        <div class="tool-row-body">
          <Body call={call} summary={summary} />
        </div>
      ) : null}
    </div>
  );
}

export function ToolRows({ calls }: { calls: readonly ToolItem[] }) {
  const app = useContext(AppContext);
  const workspace = app?.wb.s.workspace.workspace.value ?? "";
  const pending = (app?.wb.s.conversation.pendingPermissions.value ?? []) as PermissionRequest[];
  const servers = app?.wb.s.panels.extensions.value.mcp.map((server) => server.name) ?? [];
  const waiting = new Set(pending.flatMap((request) => permissionCallId(request) ?? []));
  return (
    <div class="tool-rows">
      {calls.map((call) => (
        <ToolRow
          key={call.id || call.callId}
          call={call}
          state={callState(call, waiting)}
          workspace={workspace}
          servers={servers}
        />
      ))}
    </div>
  );
}
