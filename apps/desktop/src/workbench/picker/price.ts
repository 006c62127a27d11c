// The price column of a model row.
import type { ModelEntry } from "../types";

const amount = (n: number) => (Number.isInteger(n) ? String(n) : n.toFixed(2));

/** "免费", "$in / $out" in dollars per million tokens, or "" when the model has no price. */
export function priceText(model: ModelEntry): string {
  if (model.free) return "免费";
  const input = model.input_usd_per_mtok ?? centsToUsd(model.input_cents_per_mtok);
  const output = model.output_usd_per_mtok ?? centsToUsd(model.output_cents_per_mtok);
  if (input === undefined || output === undefined) return "";
  return "$" + amount(input) + " / $" + amount(output);
}

function centsToUsd(cents: number | undefined): number | undefined {
  return typeof cents === "number" ? cents / 100 : undefined;
}
