import { House, Plus, Search } from "lucide-preact";

import { ariaShortcutOf, openPalette } from "../../workbench/actions/actions";
import { turnView, waitsForUser } from "../../workbench/turn-state";
import { rovingMove } from "../../workbench/frame/roving";
import { tabAvatar } from "../../workbench/text/text";
import { useApp } from "../app-context";
import { dragRegion } from "./drag-region";
import { NewConversationMenu } from "./NewConversationMenu";

const TAB_STATE_TEXT = { running: "正在运行", waiting: "等待你的确认" } as const;

export function TabStrip() {
  const { wb, conversations } = useApp();
  const { state: s } = wb;
  const openId = s.conversation.openId.value;
  const list = s.conversation.conversations.value;
  const tabStop = Math.max(
    0,
    list.findIndex((c) => c.id === openId),
  );
  // Tabs take one tab stop: arrows move between them, Enter or Space opens, Delete closes.
  const onTabKey = (e: KeyboardEvent, index: number, id: string) => {
    if (e.key === "Enter" || e.key === " ") {
      e.preventDefault();
      conversations.open(id);
    } else if (e.key === "Delete") {
      e.preventDefault();
      conversations.close(id);
    } else {
      const next = rovingMove(e.key, index, list.length);
      if (next === null) return;
      e.preventDefault();
      const tabs = (e.currentTarget as HTMLElement).parentElement?.querySelectorAll<HTMLElement>(
        "[role=tab]",
      );
      tabs?.[next]?.focus();
    }
  };
  return (
    <nav class="tab-strip" {...dragRegion(wb)}>
      <button
        type="button"
        class={"icon-button" + (s.views.home.value ? " is-active" : "")}
        title="主页"
        aria-label="主页"
        onClick={() => (s.views.home.value = true)}
      >
        <House size={16} />
      </button>
      <button
        type="button"
        class="icon-button"
        title="搜索"
        aria-label="搜索"
        aria-keyshortcuts={ariaShortcutOf("open-palette")}
        onClick={() => openPalette(wb)}
      >
        <Search size={16} />
      </button>
      <div class="tabs" role="tablist" aria-label="对话">
        {list.map((c, i) => {
          const title = c.title || "新的对话";
          const isOpen = c.id === openId;
          // Waiting for the user outranks running: the turn runs on only once answered.
          const state = waitsForUser(s, c.id) ? "waiting" : turnView(s, c.id).busy.value ? "running" : null;
          return (
            <div
              key={c.id}
              role="tab"
              aria-selected={isOpen}
              tabIndex={i === tabStop ? 0 : -1}
              class={"tab" + (isOpen ? " is-open" : "")}
              title={state ? title + "（" + TAB_STATE_TEXT[state] + "）" : title}
              data-testid="tab"
              data-state={state ?? undefined}
              onClick={() => conversations.open(c.id)}
              onKeyDown={(e) => onTabKey(e, i, c.id)}
            >
              <span class="tab-avatar" aria-hidden="true">
                {tabAvatar(c.title)}
              </span>
              <span class="tab-title">{title}</span>
              {state === "running" ? <span class="spinner tab-spinner" aria-hidden="true" /> : null}
              {state === "waiting" ? <span class="tab-badge" aria-hidden="true" /> : null}
              {state ? <span class="sr-only">{"（" + TAB_STATE_TEXT[state] + "）"}</span> : null}
              {/* A pointer target only: a control inside a tab is not reachable as such, so the
                  keyboard closes the focused tab with Delete instead. */}
              <span
                class="tab-close"
                aria-hidden="true"
                onClick={(e) => {
                  e.stopPropagation();
                  conversations.close(c.id);
                }}
              >
                ×
              </span>
            </div>
          );
        })}
      </div>
      <button
        type="button"
        class="icon-button"
        title="新建对话"
        aria-label="新建对话"
        aria-keyshortcuts={ariaShortcutOf("new-conversation")}
        onClick={() => conversations.create()}
      >
        <Plus size={16} />
      </button>
      <NewConversationMenu />
    </nav>
  );
}
