// The engine's questions to the user (its `question` tool): read once here, listed, answered or
// rejected. The engine holds a question only while the turn that asked it runs.
import { directoryQuery, segment, type EngineConnection } from "./connection";
import { engineRequest } from "./request";

export interface QuestionOption {
  label: string;
  description: string;
}

export interface QuestionInfo {
  header: string;
  question: string;
  options: QuestionOption[];
  /** Several options may be chosen. */
  multiple: boolean;
}

export interface QuestionRequest {
  /** "que…" */
  id: string;
  sessionID: string;
  questions: QuestionInfo[];
  /** The tool call that asks; "" when the engine did not say. */
  callId: string;
}

type Fields = Record<string, unknown>;
const record = (value: unknown): Fields | undefined =>
  value !== null && typeof value === "object" && !Array.isArray(value) ? (value as Fields) : undefined;
const str = (value: unknown): string => (typeof value === "string" ? value : "");

function readOption(raw: unknown): QuestionOption | null {
  const option = record(raw);
  const label = str(option?.label);
  return label ? { label, description: str(option?.description) } : null;
}

/** The questions of a request, or of a `question` call's input; those without text are dropped. */
export function readQuestionInfos(raw: unknown): QuestionInfo[] {
  if (!Array.isArray(raw)) return [];
  return raw.flatMap((entry) => {
    const info = record(entry);
    const question = str(info?.question);
    if (!question) return [];
    const options = Array.isArray(info?.options) ? info.options.map(readOption) : [];
    return [
      {
        header: str(info?.header),
        question,
        options: options.filter((o): o is QuestionOption => o !== null),
        multiple: info?.multiple === true,
      },
    ];
  });
}

export function readQuestion(raw: unknown): QuestionRequest | null {
  const request = record(raw);
  const id = str(request?.id);
  const sessionID = str(request?.sessionID);
  if (!id || !sessionID) return null;
  return {
    id,
    sessionID,
    questions: readQuestionInfos(request?.questions),
    callId: str(record(request?.tool)?.callID),
  };
}

/** Every question the engine waits on, over all sessions of the directory. */
export async function listQuestions(
  connection: EngineConnection,
  directory: string,
): Promise<QuestionRequest[]> {
  const answer = await engineRequest<unknown>(connection, "/question" + directoryQuery(directory));
  if (!Array.isArray(answer)) return [];
  return answer.map(readQuestion).filter((q): q is QuestionRequest => q !== null);
}

/** One answer per question, each the labels chosen or the text written. */
export async function replyQuestion(
  connection: EngineConnection,
  requestId: string,
  directory: string,
  answers: string[][],
): Promise<void> {
  await engineRequest(connection, "/question/" + segment(requestId) + "/reply" + directoryQuery(directory), {
    method: "POST",
    body: { answers },
  });
}

export async function rejectQuestion(
  connection: EngineConnection,
  requestId: string,
  directory: string,
): Promise<void> {
  await engineRequest(connection, "/question/" + segment(requestId) + "/reject" + directoryQuery(directory), {
    method: "POST",
  });
}
