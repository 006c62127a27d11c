import { marketCardState, marketLine } from "../../workbench/home/market";
import type { MarketStore } from "../../workbench/home/home";
import { MarketCardFrame } from "./MarketCardFrame";
import { Sparkline } from "./Sparkline";

export function TokenMarketCard({ market }: { market: MarketStore }) {
  const state = marketCardState(market.data.value);
  const fx = market.fx.value;
  return (
    <MarketCardFrame
      title="Token 市场"
      sub="15 分钟 · 最低价"
      action="进入市场"
      state={state}
      testId="token-market-card"
    >
      {state.kind === "rows" && (
        <ol class="market-rows">
          {state.rows.map((row, i) => {
            const line = marketLine(row, fx);
            return (
              <li key={i} class="market-row token-row" data-testid="market-row">
                <span class="market-name">
                  <strong>{line.name}</strong>
                  <span>{line.sub}</span>
                </span>
                <Sparkline path={line.spark} />
                <span class={"market-wow" + (line.falling ? " is-falling" : "")}>{line.wow}</span>
                <span class="market-price">{line.price}</span>
              </li>
            );
          })}
        </ol>
      )}
    </MarketCardFrame>
  );
}
