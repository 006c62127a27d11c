// The agent's questions at the end of the thread: each with its options and a field of its own;
// "回答" sends what was picked and written, "跳过" lets the turn go on without an answer.
import { useState } from "preact/hooks";

import type { Workbench } from "../../workbench/context";
import {
  ANSWER_PLACEHOLDER,
  answersOf,
  choose,
  emptyDraft,
  shownQuestions,
  typeAnswer,
  type QuestionDraft,
  type ShownQuestion,
} from "../../workbench/turns/questions";

export interface QuestionHandlers {
  answer(question: ShownQuestion, answers: string[][]): void;
  skip(question: ShownQuestion): void;
}

function QuestionCard({
  question,
  disabled,
  on,
}: {
  question: ShownQuestion;
  disabled: boolean;
  on: QuestionHandlers;
}) {
  const [draft, setDraft] = useState<QuestionDraft>(() => emptyDraft(question.questions));
  const answers = answersOf(draft);
  return (
    <div
      class="question-card"
      data-testid="question-card"
      role="group"
      aria-label={question.questions[0]?.header || "问题"}
    >
      {question.questions.map((q, i) => {
        const name = question.id + "-" + i;
        return (
          <div class="question-item" key={i}>
            {q.header ? <div class="question-header">{q.header}</div> : null}
            <div class="question-text" id={name + "-text"}>
              {q.question}
            </div>
            {q.options.length ? (
              <div
                class="question-options"
                role={q.multiple ? "group" : "radiogroup"}
                aria-labelledby={name + "-text"}
              >
                {q.options.map((option) => (
                  <label class="question-option" key={option.label}>
                    <input
                      type={q.multiple ? "checkbox" : "radio"}
                      name={name}
                      checked={draft.chosen[i]?.includes(option.label) ?? false}
                      disabled={disabled}
                      onChange={() => setDraft((d) => choose(d, q, i, option.label))}
                    />
                    <span class="question-option-label">{option.label}</span>
                    {option.description ? (
                      <span class="question-option-description">{option.description}</span>
                    ) : null}
                  </label>
                ))}
              </div>
            ) : null}
            <input
              type="text"
              class="question-input"
              placeholder={ANSWER_PLACEHOLDER}
              aria-label={ANSWER_PLACEHOLDER}
              value={draft.typed[i] ?? ""}
              disabled={disabled}
              onInput={(e) => {
                const value = (e.target as HTMLInputElement).value;
                setDraft((d) => typeAnswer(d, i, value));
              }}
              onKeyDown={(e) => {
                if (e.key === "Enter" && !e.isComposing && answers) on.answer(question, answers);
              }}
            />
          </div>
        );
      })}
      <div class="question-actions">
        <button type="button" class="perm-btn" disabled={disabled} onClick={() => on.skip(question)}>
          跳过
        </button>
        <button
          type="button"
          class="perm-btn primary"
          disabled={disabled || !answers}
          onClick={() => answers && on.answer(question, answers)}
        >
          回答
        </button>
      </div>
    </div>
  );
}

export function QuestionCards({ wb, on }: { wb: Workbench; on: QuestionHandlers }) {
  const questions = shownQuestions(wb.state);
  if (questions.length === 0) return null;
  const disabled = wb.state.conversation.answeringQuestion.value !== "";
  return (
    <div class="question-cards">
      {questions.map((question) => (
        <QuestionCard key={question.id} question={question} disabled={disabled} on={on} />
      ))}
    </div>
  );
}
