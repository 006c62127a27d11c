// The one door to the state library: every module takes signals from here.
export { batch, computed, effect, signal, untracked } from "@preact/signals";
export type { ReadonlySignal, Signal } from "@preact/signals";
