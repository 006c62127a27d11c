// Service requests made without GatewayClient: no session token, no Accept header.
import { looseRecord, readJsonReply, type RefusedReply } from "../host/json-reply";
import { readFx, readMarketRows } from "./market-reply";
import type { AlipayQrPoll, FetchFunction, MarketRanking } from "./types";

const QR_START_FAILED = "二维码生成失败，请稍后重试";

function trimSlashes(address: string): string {
  return address.replace(/\/+$/, "");
}

/** GETs the URL; `record` is undefined unless the reply is a JSON object. */
async function getRecord(
  fetchImpl: FetchFunction,
  url: string,
  refuse: (reply: RefusedReply) => Error,
): Promise<{ status: number; record: Record<string, unknown> | undefined }> {
  const response = await fetchImpl(url, { method: "GET" });
  return { status: response.status, record: looseRecord(await readJsonReply(response, refuse)) };
}

function scanStartError(body: unknown): Error {
  const message = looseRecord(body)?.message;
  return new Error(typeof message === "string" && message ? message : QR_START_FAILED);
}

/** Starts an Alipay scan: the text to show as QR and the state to poll with. */
export async function startAlipayScan(
  baseUrl: string,
  fetchImpl: FetchFunction,
): Promise<{ url: string; state: string }> {
  const { record: body = {} } = await getRecord(
    fetchImpl,
    trimSlashes(baseUrl) + "/api/auth/alipay/qr/start",
    (refused) => scanStartError(refused.body),
  );
  if (typeof body.url !== "string" || !body.url) throw scanStartError(body);
  return { url: body.url, state: typeof body.state === "string" ? body.state : "" };
}

/** One poll of a scan. Rejects when there is no readable reply; the caller then tries again. */
export async function pollAlipayScan(
  baseUrl: string,
  state: string,
  fetchImpl: FetchFunction,
): Promise<AlipayQrPoll> {
  const unreadable = (status: number) => new Error("unreadable poll reply (HTTP " + status + ")");
  const { status, record } = await getRecord(
    fetchImpl,
    trimSlashes(baseUrl) + "/api/auth/alipay/qr/poll?state=" + encodeURIComponent(state),
    (refused) => unreadable(refused.status),
  );
  if (!record) throw unreadable(status);
  return record as AlipayQrPoll;
}

/** Today's market ranking from the gateway address; `fx` is the dollar-to-yuan rate (7.2 when unusable). */
export async function loadMarketRanking(
  gatewayAddress: string,
  fetchImpl: FetchFunction,
): Promise<MarketRanking> {
  const failed = (status: number) => new Error("market ranking failed (HTTP " + status + ")");
  const { status, record: body } = await getRecord(
    fetchImpl,
    trimSlashes(gatewayAddress) + "/api/market/index/ranking?scope=day&limit=8&offset=0&interval=15m",
    (refused) => failed(refused.status),
  );
  if (!body) throw failed(status);
  return { rows: readMarketRows(body.rows), fx: readFx(body.fx) };
}
