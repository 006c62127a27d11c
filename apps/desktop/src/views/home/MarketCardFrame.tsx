import type { ComponentChildren } from "preact";

import type { MarketCardState } from "../../workbench/home/market";
import { openServiceSite } from "../../workbench/home/home";
import { useApp } from "../app-context";

interface Props {
  title: string;
  sub: string;
  action: string;
  state: MarketCardState;
  testId: string;
  children?: ComponentChildren;
}

/** A market card's head, its button to the service's site, and its loading, empty or failed line. */
export function MarketCardFrame({ title, sub, action, state, testId, children }: Props) {
  const { wb } = useApp();
  return (
    <section class="market-card" data-testid={testId}>
      <div class="market-card-head">
        <div>
          <h3>{title}</h3>
          <span class="market-card-sub">{sub}</span>
        </div>
        <button type="button" class="ghost-button small" onClick={() => openServiceSite(wb)}>
          {action}
        </button>
      </div>
      {state.kind === "rows" ? children : <p class="market-card-line">{state.text}</p>}
    </section>
  );
}
