// One agent turn: the prompt request stays open until the engine has finished the turn, while
// pending permission requests are polled beside it.
import { directoryQuery, segment, type EngineConnection } from "./connection";
import { type AnswerTiming, untilAnswered } from "./answered";
import { newMessageId } from "./message-id";
import { countTools, readError, readMessage } from "./message-reader";
import { listPermissions } from "./operations";
import { listQuestions, type QuestionRequest } from "./questions";
import { engineRequest } from "./request";
import { openEventStream, type EventStreamHandle } from "./stream/event-stream";
import type { EngineMessage, PermissionRequest, SendResult } from "./types";

export type Effort = "default" | "low" | "high";
export type AgentMode = "build" | "plan";

export const PERMISSION_POLL_MS = 800;

/** Receives every polled list, and an empty list once the turn has ended. */
export type PermissionCallback = (requests: PermissionRequest[]) => void;

/** A file sent beside the text: the engine reads a file:// address itself (a folder as its listing). */
export interface PromptFile {
  type: "file";
  mime: string;
  url: string;
  filename: string;
}

export interface PromptOptions {
  /** The user message's id, when the caller needs it before the turn ends; one is made otherwise. */
  messageId?: string;
  timing?: AnswerTiming;
  files?: PromptFile[];
  /** Receives the turn's pending questions with every poll, and an empty list once it has ended. */
  onQuestions?: (questions: QuestionRequest[]) => void;
  /**
   * Whether a request of the folder, asked from `session`, belongs to this turn: the caller routes
   * a subagent's session to its conversation. Without it, only the turn's own session's requests.
   */
  belongs?: (session: unknown) => boolean;
}

/** Digest of the turn's last assistant message; its tools are that message's alone. */
export function summarizeAnswer(answer: EngineMessage | null): SendResult {
  // The reply to a prompt may lack the message's id: it is still the answer to read.
  const message = readMessage({ ...answer, info: { id: "answer", role: "assistant", ...answer?.info } });
  const parts = message?.parts ?? [];
  const result: SendResult = {
    text: parts.flatMap((p) => (p.kind === "text" ? [p.text] : [])).join("\n"),
    tools: countTools(parts),
    calls: parts.filter((p) => p.kind === "tool"),
    tokens: (message?.tokens.input ?? 0) + (message?.tokens.output ?? 0),
  };
  const error = readError(answer?.info?.error);
  if (error) result.error = error.text;
  if (error?.status !== undefined) result.errorStatus = error.status;
  return result;
}

export async function sendPrompt(
  connection: EngineConnection,
  sessionId: string,
  directory: string,
  text: string,
  modelId: string,
  effort: Effort = "default",
  onPermissions?: PermissionCallback,
  agent: AgentMode = "build",
  { messageId, timing = {}, files = [], onQuestions, belongs }: PromptOptions = {},
): Promise<SendResult> {
  let polling = onPermissions !== undefined;
  const ours = (request: { sessionID?: unknown }) =>
    request?.sessionID === sessionId || (belongs?.(request?.sessionID) ?? false);
  let timer: ReturnType<typeof setInterval> | undefined;
  let announcements: EventStreamHandle | undefined;
  if (onPermissions) {
    // The engine cannot list some requests it holds (a fetch without its own time limit makes the
    // whole list fail), yet it announces each one: while the list fails, the announced ones stand in.
    const announced = new Map<string, PermissionRequest>();
    announcements = openEventStream(connection, directory, sessionId, {
      onPermissionAsked: (request) => announced.set(request.id, request),
      onPermissionReplied: (requestId) => announced.delete(requestId),
    });
    // Not waited for: the stream opens long before the model can call a tool.
    // A failed poll is skipped while nothing was announced; the next poll retries.
    let standingIn = false;
    const listed = async () => {
      try {
        const requests = (await listPermissions(connection, directory)).filter(ours);
        standingIn = false;
        return requests;
      } catch {
        standingIn ||= announced.size > 0;
        return standingIn ? [...announced.values()] : undefined;
      }
    };
    const poll = () => {
      listed()
        // A list that arrives after the turn ended would show a card nobody can answer.
        .then((requests) => requests && polling && onPermissions(requests))
        // A callback that threw must not end the turn.
        .catch(() => undefined);
    };
    // A failed list of questions waits for the next poll: no question is lost by it.
    const pollQuestions = () => {
      if (!onQuestions) return;
      listQuestions(connection, directory)
        .then((questions) => polling && onQuestions(questions.filter(ours)))
        .catch(() => undefined);
    };
    poll();
    pollQuestions();
    timer = setInterval(() => {
      poll();
      pollQuestions();
    }, PERMISSION_POLL_MS);
  }

  // The message's id is ours: a prompt sent again is the same message, never a second one.
  const messageID = messageId ?? newMessageId();
  const body: Record<string, unknown> = {
    messageID,
    parts: [{ type: "text", text }, ...files],
    model: { providerID: "vantorix", modelID: modelId },
    agent,
  };
  if (effort !== "default") body.variant = effort;

  try {
    const session = "/session/" + segment(sessionId);
    const answer = await untilAnswered(
      (signal) =>
        engineRequest<EngineMessage>(connection, session + "/message" + directoryQuery(directory), {
          method: "POST",
          body,
          signal,
        }),
      timing,
      // The engine stores the prompt as it takes it: then the turn is under way and only slow.
      async () =>
        (await engineRequest(
          connection,
          session + "/message/" + segment(messageID) + directoryQuery(directory),
        )) !== null,
    );
    return summarizeAnswer(answer);
  } finally {
    if (timer !== undefined) clearInterval(timer);
    announcements?.close();
    polling = false;
    onPermissions?.([]);
    onQuestions?.([]);
  }
}
