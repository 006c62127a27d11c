import { Search } from "lucide-preact";
import { useEffect, useMemo } from "preact/hooks";

import { openPalette } from "../../workbench/actions/actions";
import { createMarketStore, installMarketLoad } from "../../workbench/home/home";
import { pickWorkspace } from "../../workbench/workspace/workspace";
import { useApp } from "../app-context";
import { RankingCard } from "./RankingCard";
import { RecentConversations } from "./RecentConversations";
import { TokenMarketCard } from "./TokenMarketCard";

/** Over the conversation: search, new conversation, workspace, the market and recent conversations. */
export function HomeView() {
  const { wb, conversations } = useApp();
  // The market is fetched on every opening: the store lives as long as this view.
  const market = useMemo(createMarketStore, []);
  useEffect(() => installMarketLoad(wb, market), [wb, market]);
  return (
    <div class="home-view" data-testid="home-view">
      <div class="home-content">
        <h1>主页</h1>
        <button type="button" class="home-search" onClick={() => openPalette(wb)}>
          <Search size={16} />
          <span>搜索会话或模型</span>
        </button>
        <div class="home-actions">
          <button type="button" class="primary-button small" onClick={() => conversations.create()}>
            新建会话
          </button>
          <button type="button" class="ghost-button" onClick={() => void pickWorkspace(wb)}>
            选择工作区
          </button>
        </div>
        <div class="market-cards">
          <RankingCard market={market} />
          <TokenMarketCard market={market} />
        </div>
        <RecentConversations />
      </div>
    </div>
  );
}
