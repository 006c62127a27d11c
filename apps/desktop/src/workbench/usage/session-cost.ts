// What an engine session cost. The engine is told no prices, so it reports every call as free;
// then each reply's counts are priced at the catalogue's rates per million tokens for its model.
import type { ReadMessage, StepTokens } from "../../engine/message-reader";
import type { ModelEntry } from "../types";

/** US dollars for one reply's counts; cache reads and writes at the input rate (the catalogue
 *  gives no other), reasoning at the output rate. */
export function pricedTokens(t: StepTokens, entry: ModelEntry | undefined): number {
  if (!entry) return 0;
  const input = t.input + t.cacheRead + t.cacheWrite;
  const output = t.output + t.reasoning;
  return (input * (entry.input_usd_per_mtok ?? 0) + output * (entry.output_usd_per_mtok ?? 0)) / 1_000_000;
}

/** The engine's own figure when it has one, else the sum of its replies' costs, each its own
 *  figure or, without one, its counts priced. */
export function engineSessionCost(
  engineCost: number,
  messages: readonly ReadMessage[],
  models: readonly ModelEntry[],
): number {
  if (engineCost > 0) return engineCost;
  let sum = 0;
  for (const m of messages) {
    if (m.role !== "assistant") continue;
    sum +=
      m.cost > 0
        ? m.cost
        : pricedTokens(
            m.tokens,
            models.find((e) => e.id === m.modelId),
          );
  }
  return sum;
}
