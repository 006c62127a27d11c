// The home view: its recent conversations and the two market cards' data, fetched on every
// opening and again when the gateway address changes while it is open.
import type { Workbench } from "../context";
import type { MarketData } from "./market";
import { effect, signal, untracked, type Signal } from "../signals";
import { relativeTime } from "../text/text";
import type { Conversation } from "../types";

export interface RecentEntry {
  id: string;
  title: string;
  when: string;
}

export function recentConversations(conversations: Conversation[], nowSeconds: number): RecentEntry[] {
  return conversations.map((c) => ({
    id: c.id,
    title: c.title || "新的对话",
    when: relativeTime(c.updated_at, nowSeconds),
  }));
}

export interface MarketStore {
  data: Signal<MarketData>;
  fx: Signal<number>;
}

export function createMarketStore(): MarketStore {
  // Loading from the start: the view asks for the market as soon as it opens.
  return { data: signal<MarketData>({ rows: null, loading: true, failed: false }), fx: signal(7.2) };
}

/** Loads now and on every change of the gateway address; the returned function stops it. */
export function installMarketLoad(wb: Workbench, store: MarketStore): () => void {
  let generation = 0;
  const stop = effect(() => {
    const address = wb.state.account.gatewayAddress.value;
    const mine = ++generation;
    untracked(() => {
      store.data.value = { ...store.data.peek(), loading: true, failed: false };
      wb.deps.loadMarket(address).then(
        (ranking) => {
          if (mine !== generation) return;
          store.fx.value = ranking.fx;
          store.data.value = { rows: ranking.rows, loading: false, failed: false };
        },
        () => {
          if (mine === generation) store.data.value = { ...store.data.peek(), loading: false, failed: true };
        },
      );
    });
  });
  return () => {
    generation++;
    stop();
  };
}

/** "查看全部" and "进入市场": the service's web site, in the browser. */
export function openServiceSite(wb: Workbench): void {
  void wb.deps.host.openExternal(wb.deps.serviceOrigin.replace(/\/+$/, "") + "/").catch(() => {});
}
