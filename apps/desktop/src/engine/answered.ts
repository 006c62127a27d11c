// An engine that is still loading a workspace can take a request and never answer it; asked again,
// it answers. Calls that must not be lost are sent again when no answer starts in time, and only
// when sending again cannot do the work twice.

export interface AnswerTiming {
  /** How long one try may go without an answer. */
  answerWithinMs?: number;
  tries?: number;
}

const ANSWER_WITHIN_MS = 10_000;
const TRIES = 4;
export const NO_ANSWER = "内核没有响应，请稍后重试";

const TIMED_OUT = Symbol("timed out");

/**
 * The answer of `send`, sent again while a try goes unanswered. A call the engine has already
 * taken (`taken` says so, e.g. the message it creates exists) is waited for as long as it takes.
 */
export async function untilAnswered<T>(
  send: (signal: AbortSignal) => Promise<T>,
  timing: AnswerTiming = {},
  taken?: () => Promise<boolean>,
): Promise<T> {
  const tries = timing.tries ?? TRIES;
  for (let attempt = 1; ; attempt++) {
    const abort = new AbortController();
    const call = send(abort.signal);
    let timer: ReturnType<typeof setTimeout> | undefined;
    const late = new Promise<typeof TIMED_OUT>((resolve) => {
      timer = setTimeout(() => resolve(TIMED_OUT), timing.answerWithinMs ?? ANSWER_WITHIN_MS);
    });
    try {
      const outcome = await Promise.race([call, late]);
      if (outcome !== TIMED_OUT) return outcome;
    } finally {
      clearTimeout(timer);
    }
    if (taken && (await taken().catch(() => false))) return call;
    abort.abort();
    call.catch(() => undefined);
    if (attempt >= tries) throw new Error(NO_ANSWER);
  }
}
