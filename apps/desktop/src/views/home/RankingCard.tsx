import { marketCardState, rankingLine } from "../../workbench/home/market";
import type { MarketStore } from "../../workbench/home/home";
import { MarketCardFrame } from "./MarketCardFrame";

export function RankingCard({ market }: { market: MarketStore }) {
  const state = marketCardState(market.data.value);
  const fx = market.fx.value;
  return (
    <MarketCardFrame
      title="模型排行榜"
      sub="调用量 · 今日"
      action="查看全部"
      state={state}
      testId="ranking-card"
    >
      {state.kind === "rows" && (
        <ol class="market-rows">
          {state.rows.map((row, i) => {
            const line = rankingLine(row, fx);
            return (
              <li key={i} class="market-row ranking-row" data-testid="market-row">
                <span class="market-rank">{line.rank}</span>
                <span class="market-name">
                  <strong>{line.name}</strong>
                  <span>{line.vendor}</span>
                </span>
                <span class="market-figure">{line.tokens}</span>
                <span class="market-price">{line.price}</span>
              </li>
            );
          })}
        </ol>
      )}
    </MarketCardFrame>
  );
}
