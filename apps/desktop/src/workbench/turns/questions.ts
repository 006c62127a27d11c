// The engine's questions to the user: polled beside the permission requests while a turn runs,
// kept by the engine session of their conversation, listed again when a thread comes back, and
// answered or skipped from their card. The engine forgets a question when it stops; one whose
// call the thread still shows unfinished is then answered as the next message instead.
import { readQuestionInfos, type QuestionInfo, type QuestionRequest } from "../../engine/questions";
import type { Workbench } from "../context";
import { showFailure } from "../text/error-text";
import type { WorkbenchState } from "../state";
import type { ThreadMessage } from "../types";
import { noticeWaiting } from "../frame/notify";
import { isCurrent, type RunningTurn, type TurnKit } from "./runtime";
import { turnView } from "../turn-state";

export type { QuestionInfo, QuestionRequest };
export { readQuestionInfos };

export const QUESTION_NOTICE_TITLE = "Corvane 需要你的回答";
export const ANSWER_PLACEHOLDER = "输入你的回答…";

/** A question as its card shows it. */
export interface ShownQuestion {
  /** The engine's request id; for a question the engine no longer holds, "call:" + its call id. */
  id: string;
  sessionId: string;
  callId: string;
  questions: QuestionInfo[];
  /** Asked by an engine that has stopped since: the answer goes out as a message. */
  stale: boolean;
}

/** What the user picked and wrote, per question. */
export interface QuestionDraft {
  chosen: string[][];
  typed: string[];
}

export function emptyDraft(questions: readonly QuestionInfo[]): QuestionDraft {
  return { chosen: questions.map(() => []), typed: questions.map(() => "") };
}

/** Picks `label` of question `index`: the one choice, or one more of several. */
export function choose(
  draft: QuestionDraft,
  question: QuestionInfo,
  index: number,
  label: string,
): QuestionDraft {
  const now = draft.chosen[index] ?? [];
  const next = question.multiple
    ? now.includes(label)
      ? now.filter((l) => l !== label)
      : [...now, label]
    : [label];
  return { ...draft, chosen: draft.chosen.map((c, i) => (i === index ? next : c)) };
}

export function typeAnswer(draft: QuestionDraft, index: number, text: string): QuestionDraft {
  return { ...draft, typed: draft.typed.map((t, i) => (i === index ? text : t)) };
}

/** One answer per question, the labels chosen and then the text written; null while one has none. */
export function answersOf(draft: QuestionDraft): string[][] | null {
  const answers = draft.chosen.map((chosen, i) => {
    const typed = (draft.typed[i] ?? "").trim();
    return typed ? [...chosen, typed] : chosen;
  });
  return answers.every((a) => a.length > 0) ? answers : null;
}

/** The answer as a message, for a question the engine no longer holds. */
export function answerMessage(questions: readonly QuestionInfo[], answers: string[][]): string {
  return questions
    .map((q, i) => (q.header ? q.header + "：" : "") + q.question + "\n" + (answers[i] ?? []).join("、"))
    .join("\n\n");
}

function sameIds(a: readonly { id: string }[], b: readonly { id: string }[]): boolean {
  return a.length === b.length && a.every((q, i) => q.id === b[i].id);
}

function setPending(s: WorkbenchState, sessionId: string, list: QuestionRequest[]): void {
  const all = s.conversation.pendingQuestions.value;
  if (sameIds(all[sessionId] ?? [], list)) return;
  const next = { ...all };
  if (list.length) next[sessionId] = list;
  else delete next[sessionId];
  s.conversation.pendingQuestions.value = next;
}

function noticeNew(
  wb: Workbench,
  conversationId: string | null,
  before: readonly QuestionRequest[],
  after: readonly QuestionRequest[],
): void {
  const fresh = after.find((q) => !before.some((seen) => seen.id === q.id));
  if (!fresh) return;
  const first = fresh.questions[0];
  noticeWaiting(
    wb,
    "question",
    conversationId,
    QUESTION_NOTICE_TITLE,
    first ? first.header || first.question : "",
  );
}

/** A list delivered by the turn's polling: its session's questions from now on. */
export function acceptQuestions(k: TurnKit, turn: RunningTurn, list: QuestionRequest[]): void {
  const session = turn.engineSession;
  if (!session || (list.length > 0 && (turn.stopped || !isCurrent(k, turn)))) return;
  const { state } = k.wb;
  const before = state.conversation.pendingQuestions.value[session] ?? [];
  // A question answered a moment ago can still be listed once.
  const answering = state.conversation.answeringQuestion.value;
  const shown = list.filter((q) => q.id !== answering);
  setPending(state, session, shown);
  noticeNew(k.wb, turn.conversationId, before, shown);
}

/** The subagent sessions a thread's task calls started. */
export function childSessions(messages: readonly ThreadMessage[]): Set<string> {
  const children = new Set<string>();
  for (const message of messages)
    for (const call of message.calls ?? []) {
      const child = call.tool === "task" ? call.metadata.sessionId : undefined;
      if (typeof child === "string" && child) children.add(child);
    }
  return children;
}

/** A thread back from the engine: the questions the engine still waits on are asked again. */
export async function restoreQuestions(
  k: TurnKit,
  session: string,
  directory: string,
  messages: readonly ThreadMessage[],
): Promise<void> {
  const connection = k.wb.state.engine.connection.value;
  if (!connection) return;
  const children = childSessions(messages);
  try {
    const list = await k.ports.engine.listQuestions(connection, directory);
    setPending(
      k.wb.state,
      session,
      list.filter((q) => q.sessionID === session || children.has(q.sessionID)),
    );
  } catch {
    // Without the list the unfinished calls still show their questions, answered as messages.
  }
}

/** The questions the open conversation shows: the engine's, else those its thread left unanswered. */
export function shownQuestions(s: WorkbenchState): ShownQuestion[] {
  const openId = s.conversation.openId.value;
  const conversation = s.conversation.conversations.value.find((c) => c.id === openId);
  const session = (openId && s.conversation.engineSessions.value[openId]) || conversation?.session || "";
  if (!session) return [];
  const live = s.conversation.pendingQuestions.value[session] ?? [];
  const shown: ShownQuestion[] = live.map((q) => ({ ...q, sessionId: q.sessionID, stale: false }));
  // While a turn runs its questions come from the engine; an unfinished call then is one asking.
  if (turnView(s, openId).busy.value) return shown;
  const asked = new Set(live.map((q) => q.callId));
  const settled = s.conversation.settledQuestions.value;
  for (const message of s.conversation.thread.value)
    for (const call of message.calls ?? []) {
      if (call.tool !== "question" || (call.status !== "running" && call.status !== "pending")) continue;
      if (!call.callId || asked.has(call.callId) || settled.has(call.callId)) continue;
      const questions = readQuestionInfos(call.input.questions);
      if (questions.length)
        shown.push({
          id: "call:" + call.callId,
          sessionId: session,
          callId: call.callId,
          questions,
          stale: true,
        });
    }
  return shown;
}

/** What a screen reader says of the newest question: "Corvane 需要你的回答：" and its text. */
export function questionAnnouncement(questions: readonly ShownQuestion[]): string {
  const first = questions[questions.length - 1]?.questions[0];
  return first ? QUESTION_NOTICE_TITLE + "：" + [first.header, first.question].filter(Boolean).join(" ") : "";
}

function settle(s: WorkbenchState, question: ShownQuestion): void {
  const pending = s.conversation.pendingQuestions.value[question.sessionId] ?? [];
  if (pending.some((q) => q.id === question.id))
    setPending(
      s,
      question.sessionId,
      pending.filter((q) => q.id !== question.id),
    );
  // Kept by call id: the thread's call stays as it was, and it must not ask again.
  if (question.callId)
    s.conversation.settledQuestions.value = new Set([
      ...s.conversation.settledQuestions.value,
      question.callId,
    ]);
}

/**
 * "回答": the engine takes the answers and the turn goes on. A question the engine no longer holds
 * is answered by `send`, the next message.
 */
export async function answerQuestion(
  k: TurnKit,
  question: ShownQuestion,
  answers: string[][],
  send: (text: string) => Promise<void>,
): Promise<void> {
  const { state } = k.wb;
  if (state.conversation.answeringQuestion.value !== "") return;
  if (question.stale) {
    settle(state, question);
    return send(answerMessage(question.questions, answers));
  }
  await replying(k, question, (connection, directory) =>
    k.ports.engine.replyQuestion(connection, question.id, directory, answers),
  );
}

/** "跳过": the engine hears the question was rejected, and the turn goes on without an answer. */
export async function skipQuestion(k: TurnKit, question: ShownQuestion): Promise<void> {
  const { state } = k.wb;
  if (state.conversation.answeringQuestion.value !== "") return;
  if (question.stale) return settle(state, question);
  await replying(k, question, (connection, directory) =>
    k.ports.engine.rejectQuestion(connection, question.id, directory),
  );
}

async function replying(
  k: TurnKit,
  question: ShownQuestion,
  reply: (
    connection: NonNullable<WorkbenchState["engine"]["connection"]["value"]>,
    directory: string,
  ) => Promise<void>,
): Promise<void> {
  const { state } = k.wb;
  const connection = state.engine.connection.value;
  if (!connection) return;
  state.conversation.answeringQuestion.value = question.id;
  settle(state, question);
  const openId = state.conversation.openId.value;
  const directory =
    state.conversation.conversations.value.find((c) => c.id === openId)?.workspace ||
    state.workspace.workspace.value;
  try {
    await reply(connection, directory);
  } catch (error) {
    showFailure(state.views, error, { source: "engine" });
  } finally {
    state.conversation.answeringQuestion.value = "";
  }
}
