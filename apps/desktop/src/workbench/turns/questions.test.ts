// The engine's questions through a turn: shown, answered or skipped through the engine, noticed
// in the background, and a question the engine forgot answered as the next message.
import { describe, expect, it } from "vitest";

import type { QuestionRequest } from "../../engine/questions";
import { readQuestion } from "../../engine/questions";
import { send } from "./send";
import {
  answerQuestion,
  questionAnnouncement,
  answersOf,
  choose,
  emptyDraft,
  shownQuestions,
  skipQuestion,
  typeAnswer,
} from "./questions";
import { CONNECTION, harness, settle } from "./test-kit";

const COLOUR = {
  header: "颜色",
  question: "选哪个？",
  options: [
    { label: "红", description: "" },
    { label: "蓝", description: "" },
  ],
  multiple: false,
};

const asked = (id: string, sessionID = "ses_1", callId = "call_1"): QuestionRequest => ({
  id,
  sessionID,
  questions: [COLOUR],
  callId,
});

async function running() {
  const h = harness();
  const notices: unknown[] = [];
  (h.k.wb.deps.host as { notify: (n: unknown) => Promise<void> }).notify = async (n) => void notices.push(n);
  h.k.wb.state.engine.connection.value = CONNECTION;
  h.k.wb.state.workspace.workspace.value = "/w";
  h.k.wb.state.conversation.composerText.value = "go";
  const done = send(h.k);
  await settle();
  return { h, done, notices };
}

describe("questions of a turn", () => {
  it("reads the engine's request, dropping questions without text and options without a label", () => {
    expect(
      readQuestion({
        id: "que_1",
        sessionID: "ses_1",
        questions: [
          {
            question: "选？",
            header: "H",
            options: [{ label: "a", description: "d" }, { description: "x" }],
            multiple: true,
          },
          { header: "no text" },
        ],
        tool: { messageID: "msg_1", callID: "call_9" },
      }),
    ).toEqual({
      id: "que_1",
      sessionID: "ses_1",
      questions: [
        { header: "H", question: "选？", options: [{ label: "a", description: "d" }], multiple: true },
      ],
      callId: "call_9",
    });
    expect(readQuestion({ id: "que_1" })).toBeNull();
  });

  it.each<[string, (d: ReturnType<typeof emptyDraft>) => ReturnType<typeof emptyDraft>, string[][] | null]>([
    ["nothing picked", (d) => d, null],
    [
      "one choice, the second replacing the first",
      (d) => choose(choose(d, COLOUR, 0, "红"), COLOUR, 0, "蓝"),
      [["蓝"]],
    ],
    [
      "several when multiple",
      (d) =>
        choose(choose(d, { ...COLOUR, multiple: true }, 0, "红"), { ...COLOUR, multiple: true }, 0, "蓝"),
      [["红", "蓝"]],
    ],
    [
      "a choice and written text",
      (d) => typeAnswer(choose(d, COLOUR, 0, "红"), 0, " 深一点 "),
      [["红", "深一点"]],
    ],
    ["only blanks written", (d) => typeAnswer(d, 0, "   "), null],
  ])("answers: %s", (_, draft, answers) => {
    expect(answersOf(draft(emptyDraft([COLOUR])))).toEqual(answers);
  });

  it("shows the session's questions, notices a new one once, and answers it through the engine", async () => {
    const { h, done, notices } = await running();
    // A subagent's question is the turn's too; the poll names the turn's sessions only.
    h.engine.onQuestions([asked("que_1"), asked("que_child", "ses_child")]);
    h.engine.onQuestions([asked("que_1"), asked("que_child", "ses_child")]);
    expect(shownQuestions(h.k.wb.state).map((q) => q.id)).toEqual(["que_1", "que_child"]);
    // The notice names its conversation; a click opens that tab.
    const id = h.k.wb.state.conversation.openId.value;
    expect(notices).toEqual([
      { title: "Corvane 需要你的回答", body: "新的对话：颜色", tag: "question:" + id },
    ]);
    expect(questionAnnouncement(shownQuestions(h.k.wb.state))).toBe("Corvane 需要你的回答：颜色 选哪个？");

    const [question] = shownQuestions(h.k.wb.state);
    await answerQuestion(h.k, question, [["蓝"]], async () => {});
    expect(h.engine.calls).toContain('replyQuestion que_1 [["蓝"]]');
    expect(shownQuestions(h.k.wb.state).map((q) => q.id)).toEqual(["que_child"]);

    h.engine.onQuestions([asked("que_2", "ses_1", "call_2")]);
    await skipQuestion(h.k, shownQuestions(h.k.wb.state)[0]);
    expect(h.engine.calls).toContain("rejectQuestion que_2");
    expect(notices).toHaveLength(2);

    h.engine.prompt.resolve({ text: "ok", tools: 0, tokens: 1 });
    await done;
    expect(h.k.wb.state.conversation.pendingQuestions.value).toEqual({});
  });

  it("a question whose call the restored thread left unfinished is answered as the next message", async () => {
    const h = harness();
    const { state } = h.k.wb;
    state.conversation.openId.value = "c1";
    state.conversation.engineSessions.value = { c1: "ses_1" };
    state.conversation.thread.value = [
      {
        id: "a1",
        role: "assistant",
        text: "",
        created_at: 0,
        calls: [
          {
            id: "prt_1",
            messageId: "msg_1",
            kind: "tool",
            callId: "call_1",
            tool: "question",
            status: "running",
            input: { questions: [COLOUR] },
            output: "",
            error: "",
            title: "",
            metadata: {},
          },
        ],
      },
    ];
    const [question] = shownQuestions(state);
    expect(question).toMatchObject({ id: "call:call_1", stale: true, questions: [COLOUR] });
    // While the engine still holds it, it is the engine's to answer.
    state.conversation.pendingQuestions.value = { ses_1: [asked("que_1")] };
    expect(shownQuestions(state).map((q) => q.id)).toEqual(["que_1"]);
    state.conversation.pendingQuestions.value = {};

    const sent: string[] = [];
    await answerQuestion(h.k, question, [["红"]], async (text) => void sent.push(text));
    expect(sent).toEqual(["颜色：选哪个？\n红"]);
    expect(h.engine.calls.filter((c) => c.includes("Question"))).toEqual([]);
    expect(shownQuestions(state)).toEqual([]);
  });
});
