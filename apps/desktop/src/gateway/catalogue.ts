// The public pricing catalogue: the model list with dollar prices per million tokens.
import { looseRecord, readJsonReply } from "../host/json-reply";
import { serviceOrigin } from "../host/mode";
import type { FetchFunction, ModelEntry } from "./types";

/** "/pricing.json" always lives at the origin, also when the address names the "/v1" gateway. */
export function catalogueUrl(base: string): string {
  return base.replace(/\/+$/, "").replace(/\/v1$/, "") + "/pricing.json";
}

export function parseCatalogue(reply: unknown): ModelEntry[] {
  const models = looseRecord(reply)?.models;
  const seen = new Set<string>();
  const entries: ModelEntry[] = [];
  for (const element of Array.isArray(models) ? models : []) {
    const item = looseRecord(element) ?? {};
    const id = typeof item.match === "string" ? item.match.trim() : "";
    if (!id || seen.has(id)) continue;
    if (typeof item.input !== "number" || typeof item.output !== "number") continue;
    seen.add(id);
    const entry: ModelEntry = {
      id,
      name: id,
      vendor: typeof item.vendor === "string" ? item.vendor : "",
      input_usd_per_mtok: item.input,
      output_usd_per_mtok: item.output,
    };
    // A bare number is kept as its digits so that views and the context-limit parser read it alike.
    if (Array.isArray(item.modalities) && item.modalities.includes("image")) entry.images = true;
    if (typeof item.context === "string") entry.context = item.context;
    else if (typeof item.context === "number" && Number.isFinite(item.context))
      entry.context = String(item.context);
    entries.push(entry);
  }
  // Array sort is stable: equal prices keep the catalogue's order.
  return entries.sort((a, b) => (a.input_usd_per_mtok ?? 0) - (b.input_usd_per_mtok ?? 0));
}

export async function loadPricingCatalogue(
  base: string = serviceOrigin,
  fetchImpl: FetchFunction = (input, init) => fetch(input, init),
): Promise<ModelEntry[]> {
  const response = await fetchImpl(catalogueUrl(base), {
    method: "GET",
    headers: { Accept: "application/json" },
  });
  const reply = await readJsonReply(
    response,
    ({ status }) => new Error("无法读取模型目录（HTTP " + status + "）"),
  );
  return parseCatalogue(reply);
}
