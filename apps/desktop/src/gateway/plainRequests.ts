// Service requests made without GatewayClient: no session token, no Accept header.
import type { AlipayQrPoll, FetchFunction, MarketRow } from "./types";

const QR_START_FAILED = "二维码生成失败，请稍后重试";
const DEFAULT_FX = 7.2;

function trimSlashes(address: string): string {
  return address.replace(/\/+$/, "");
}

async function getJson(
  fetchImpl: FetchFunction,
  url: string,
): Promise<{ status: number; ok: boolean; body: unknown }> {
  const response = await fetchImpl(url, { method: "GET" });
  const text = await response.text();
  let body: unknown;
  try {
    body = text ? JSON.parse(text) : undefined;
  } catch {
    body = undefined;
  }
  return { status: response.status, ok: response.status >= 200 && response.status <= 299, body };
}

function asRecord(value: unknown): Record<string, unknown> | undefined {
  return value !== null && typeof value === "object" && !Array.isArray(value)
    ? (value as Record<string, unknown>)
    : undefined;
}

/** Starts an Alipay scan: the text to show as QR and the state to poll with. */
export async function startAlipayScan(
  baseUrl: string,
  fetchImpl: FetchFunction,
): Promise<{ url: string; state: string }> {
  const reply = await getJson(fetchImpl, trimSlashes(baseUrl) + "/api/auth/alipay/qr/start");
  const body = asRecord(reply.body) ?? {};
  if (!reply.ok || typeof body.url !== "string" || !body.url) {
    throw new Error(typeof body.message === "string" && body.message ? body.message : QR_START_FAILED);
  }
  return { url: body.url, state: typeof body.state === "string" ? body.state : "" };
}

/** One poll of a scan. Rejects when there is no readable reply; the caller then tries again. */
export async function pollAlipayScan(
  baseUrl: string,
  state: string,
  fetchImpl: FetchFunction,
): Promise<AlipayQrPoll> {
  const reply = await getJson(
    fetchImpl,
    trimSlashes(baseUrl) + "/api/auth/alipay/qr/poll?state=" + encodeURIComponent(state),
  );
  const body = asRecord(reply.body);
  if (!body) throw new Error("unreadable poll reply (HTTP " + reply.status + ")");
  return body as AlipayQrPoll;
}

/** Today's market ranking from the gateway address; `fx` is the dollar-to-yuan rate (7.2 when unusable). */
export async function loadMarketRanking(
  gatewayAddress: string,
  fetchImpl: FetchFunction,
): Promise<{ rows: MarketRow[]; fx: number }> {
  const reply = await getJson(
    fetchImpl,
    trimSlashes(gatewayAddress) + "/api/market/index/ranking?scope=day&limit=8&offset=0&interval=15m",
  );
  const body = asRecord(reply.body);
  if (!reply.ok || !body) throw new Error("market ranking failed (HTTP " + reply.status + ")");
  const fx = typeof body.fx === "number" && Number.isFinite(body.fx) && body.fx !== 0 ? body.fx : DEFAULT_FX;
  return { rows: Array.isArray(body.rows) ? (body.rows as MarketRow[]) : [], fx };
}
