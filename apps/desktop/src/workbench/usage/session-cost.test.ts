import { describe, expect, it } from "vitest";

import type { ReadMessage, StepTokens } from "../../engine/message-reader";
import { engineSessionCost, pricedTokens } from "./session-cost";
import type { ModelEntry } from "../types";

const PRO: ModelEntry = {
  id: "pro",
  name: "pro",
  vendor: "",
  input_usd_per_mtok: 0.55,
  output_usd_per_mtok: 2.19,
};
const FLASH: ModelEntry = {
  id: "flash",
  name: "flash",
  vendor: "",
  input_usd_per_mtok: 0.14,
  output_usd_per_mtok: 0.28,
};
const counts = (input: number, output: number, more: Partial<StepTokens> = {}): StepTokens => ({
  input,
  output,
  reasoning: 0,
  cacheRead: 0,
  cacheWrite: 0,
  ...more,
});
const reply = (modelId: string, tokens: StepTokens, cost = 0): ReadMessage => ({
  id: modelId + tokens.input,
  role: "assistant",
  created: 0,
  modelId,
  tokens,
  cost,
  error: null,
  parts: [],
});
const asked: ReadMessage = { ...reply("pro", counts(1_000_000, 0)), role: "user" };

describe("session cost", () => {
  it.each<[string, StepTokens, ModelEntry | undefined, number]>([
    ["a million in and out", counts(1_000_000, 1_000_000), PRO, 2.74],
    // The engine counts cached input apart from fresh input; both were sent.
    [
      "cache reads and writes at the input rate",
      counts(0, 0, { cacheRead: 500_000, cacheWrite: 500_000 }),
      PRO,
      0.55,
    ],
    ["reasoning at the output rate", counts(0, 0, { reasoning: 1_000_000 }), PRO, 2.19],
    ["a model the catalogue does not list", counts(1_000_000, 1_000_000), undefined, 0],
  ])("%s", (_name, tokens, entry, dollars) => {
    expect(pricedTokens(tokens, entry)).toBeCloseTo(dollars, 9);
  });

  it.each<[string, number, ReadMessage[], number]>([
    ["the engine's own figure wins", 0.5, [reply("pro", counts(1_000_000, 0))], 0.5],
    [
      // The session seen in the app: 19,347 in, 4,969 cached, 75 out, all reported free.
      "a free-reported session is priced reply by reply, each at its own model's rates",
      0,
      [asked, reply("pro", counts(19_347, 75, { cacheRead: 4_969 })), reply("flash", counts(1_000_000, 0))],
      (24_316 * 0.55 + 75 * 2.19) / 1e6 + 0.14,
    ],
    ["a reply with its own cost keeps it", 0, [reply("pro", counts(1_000_000, 0), 0.01)], 0.01],
    ["no replies", 0, [asked], 0],
  ])("%s", (_name, engineCost, messages, dollars) => {
    expect(engineSessionCost(engineCost, messages, [PRO, FLASH])).toBeCloseTo(dollars, 9);
  });
});
