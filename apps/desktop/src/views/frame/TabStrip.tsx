import { House, Plus, Search } from "lucide-preact";

import { openPalette } from "../../workbench/actions";
import { useApp } from "../app-context";
import { dragRegion } from "./drag-region";

function avatarOf(title: string): string {
  const trimmed = title.trim();
  return trimmed ? Array.from(trimmed)[0] : "新";
}

export function TabStrip() {
  const { wb, conversations } = useApp();
  const { s } = wb;
  const openId = s.conversation.openId.value;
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
        onClick={() => openPalette(wb)}
      >
        <Search size={16} />
      </button>
      <div class="tabs" role="tablist">
        {s.conversation.conversations.value.map((c) => {
          const title = c.title || "新的对话";
          return (
            <div
              key={c.id}
              role="tab"
              aria-selected={c.id === openId}
              class={"tab" + (c.id === openId ? " is-open" : "")}
              title={title}
              data-testid="tab"
              onClick={() => conversations.open(c.id)}
            >
              <span class="tab-avatar">{avatarOf(c.title)}</span>
              <span class="tab-title">{title}</span>
              <button
                type="button"
                class="tab-close"
                aria-label="关闭对话"
                onClick={(e) => {
                  e.stopPropagation();
                  conversations.close(c.id);
                }}
              >
                ×
              </button>
            </div>
          );
        })}
      </div>
      <button
        type="button"
        class="icon-button"
        title="新建对话"
        aria-label="新建对话"
        onClick={() => conversations.create()}
      >
        <Plus size={16} />
      </button>
    </nav>
  );
}
