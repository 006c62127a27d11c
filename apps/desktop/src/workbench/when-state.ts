// Waiting on state: a promise that settles once the signals a check reads give it an answer.
import { effect } from "./signals";

export interface StateWait<T> {
  promise: Promise<T>;
  /** Ends the wait with `value` instead (a time limit, a cancel); later answers are dropped. */
  settle(value: T): void;
}

/**
 * Resolves with the first value `check` returns other than undefined, checking again whenever a
 * signal it read changes.
 */
export function whenState<T>(check: () => T | undefined): StateWait<T> {
  let settle!: (value: T) => void;
  const promise = new Promise<T>((resolve) => {
    let done = false;
    let stop: (() => void) | null = null;
    settle = (value) => {
      if (done) return;
      done = true;
      resolve(value);
      queueMicrotask(() => stop?.());
    };
    stop = effect(() => {
      const value = check();
      if (value !== undefined) settle(value);
    });
    if (done) stop();
  });
  return { promise, settle };
}
