import { ChevronRight, Clock, Plus, Search, Settings2, Star, X } from "lucide-preact";
import { useEffect, useRef } from "preact/hooks";

import { activeKeyCount } from "../../workbench/picker/keys";
import { modelProvider } from "../../workbench/picker/pool";
import type { PickerSession } from "../../workbench/picker/session";
import {
  closeModelPicker,
  currentModel,
  listKeyDown,
  pickModel,
  setQuery,
  setView,
  toggleGroup,
} from "../../workbench/picker/steps";
import type { ModelEntry } from "../../workbench/types";
import { ModelRow } from "./ModelRow";
import { PickerBanner } from "./PickerBanner";
import { PickerEffortMenu } from "./PickerEffortMenu";
import { ProviderAvatar } from "./ProviderAvatar";

// The list is a grid rather than a listbox: its rows hold their own buttons (star, effort) and the
// provider headers are buttons, which a listbox may not contain. The search field drives it as a
// combobox; the highlighted row is its active descendant, the current model the selected row.
const LIST_ID = "picker-models";
const rowId = (i: number) => "picker-row-" + i;

export function ListView({ p }: { p: PickerSession }) {
  const input = useRef<HTMLInputElement>(null);
  const list = useRef<HTMLDivElement>(null);
  const query = p.query.value;
  const searching = query.trim() !== "";
  const { favourites, recent, groups } = p.sections.value;
  const collapsed = p.collapsed.value;
  const current = currentModel(p.wb);
  const active = p.active.value;
  const showActive = p.keyboard.value || searching;
  useEffect(() => input.current?.focus(), []);
  useEffect(() => {
    if (p.keyboard.value)
      list.current?.querySelector(".model-row.is-active")?.scrollIntoView({ block: "nearest" });
  }, [active, p.keyboard.value]);

  let index = 0;
  const row = (model: ModelEntry, subtitle: string) => {
    const i = index++;
    return (
      <ModelRow
        key={model.id}
        p={p}
        model={model}
        index={i}
        id={rowId(i)}
        subtitle={subtitle}
        current={model.id === current}
        highlighted={showActive && i === active}
      />
    );
  };
  const providerSub = (m: ModelEntry) => modelProvider(m).name;
  const idSub = (m: ModelEntry) => (m.id !== m.name ? m.id : "");
  const keys = p.keys.value;
  const connect = () => setView(p, "providers");
  const hasRows = searching || favourites.length + recent.length + groups.length > 0;

  return (
    <>
      <div class="picker-search">
        <Search size={15} class="faint" />
        <input
          ref={input}
          placeholder="搜索模型"
          aria-label="搜索模型"
          role="combobox"
          aria-expanded="true"
          aria-controls={LIST_ID}
          aria-haspopup="grid"
          aria-autocomplete="list"
          aria-activedescendant={showActive && active < p.rows.value.length ? rowId(active) : undefined}
          value={query}
          data-testid="picker-search"
          onInput={(e) => setQuery(p, e.currentTarget.value)}
          onKeyDown={(e) => {
            if (listKeyDown(p, e)) e.preventDefault();
          }}
        />
        {query ? (
          <button
            type="button"
            class="icon-button"
            aria-label="清除"
            title="清除"
            onClick={() => {
              setQuery(p, "");
              input.current?.focus();
            }}
          >
            <X size={14} />
          </button>
        ) : null}
        <button
          type="button"
          class="icon-button"
          aria-label="连接提供商"
          title="连接提供商"
          onClick={connect}
        >
          <Plus size={16} />
        </button>
        <button
          type="button"
          class="icon-button"
          aria-label="管理模型"
          title="管理模型"
          onClick={() => setView(p, "manage")}
        >
          <Settings2 size={16} />
        </button>
        <button
          type="button"
          class="icon-button"
          aria-label="关闭"
          title="关闭"
          onClick={() => closeModelPicker(p.wb)}
        >
          <X size={16} />
        </button>
      </div>
      <PickerBanner banner={p.banner.value} />
      <div class="picker-list" ref={list}>
        {hasRows && (
          <div role="grid" id={LIST_ID} aria-label="模型">
            {favourites.length > 0 && (
              <div
                class="picker-section"
                role="rowgroup"
                aria-labelledby="picker-head-favourites"
                data-testid="picker-favourites"
              >
                <div role="row">
                  <span role="columnheader" class="picker-section-head" id="picker-head-favourites">
                    <Star size={12} fill="currentColor" />
                    <span>收藏</span>
                    <span class="picker-count">{favourites.length}</span>
                  </span>
                </div>
                {favourites.map((m) => row(m, providerSub(m)))}
              </div>
            )}
            {recent.length > 0 && (
              <div
                class="picker-section"
                role="rowgroup"
                aria-labelledby="picker-head-recent"
                data-testid="picker-recent"
              >
                <div role="row">
                  <span role="columnheader" class="picker-section-head" id="picker-head-recent">
                    <Clock size={12} />
                    <span>最近使用</span>
                    <span class="picker-count">{recent.length}</span>
                  </span>
                </div>
                {recent.map((m) => row(m, providerSub(m)))}
              </div>
            )}
            {groups.map((g) => {
              const open = searching || !collapsed.has(g.provider.id);
              const head = "picker-head-" + g.provider.id;
              return (
                <div
                  class="picker-section"
                  role="rowgroup"
                  aria-labelledby={head}
                  key={g.provider.id}
                  data-provider={g.provider.id}
                >
                  <div role="row">
                    <span role="columnheader" class="picker-cell">
                      <button
                        type="button"
                        id={head}
                        class="picker-group-head"
                        aria-expanded={open}
                        onClick={() => toggleGroup(p, g.provider.id)}
                      >
                        <ChevronRight size={13} class={"chevron" + (open ? " is-open" : "")} />
                        <ProviderAvatar provider={g.provider} size={18} />
                        <span>{g.provider.name}</span>
                        <span class="picker-count">{g.models.length}</span>
                      </button>
                    </span>
                  </div>
                  {open && g.models.map((m) => row(m, idSub(m)))}
                </div>
              );
            })}
            {searching && (
              <div role="row">
                <span role="gridcell">
                  <button
                    type="button"
                    class="model-row picker-custom"
                    onClick={() => pickModel(p, query.trim())}
                  >
                    <span class="model-check" />
                    <span class="model-text">
                      <strong>使用「{query}」</strong>
                      <span class="model-sub">自定义模型 ID · 经网关转发</span>
                    </span>
                  </button>
                </span>
              </div>
            )}
          </div>
        )}
        {searching && groups.length === 0 && <p class="picker-empty">没有匹配「{query}」的模型</p>}
        {!searching && p.pool.value.length === 0 && (
          <div class="picker-empty">
            <p>还没有可用模型。</p>
            <button type="button" class="ghost-button small" onClick={connect}>
              连接提供商
            </button>
          </div>
        )}
      </div>
      <div class="picker-foot">
        <span class="status-dot" />
        <span>全部请求经 Vantorix 网关转发与计费</span>
        <span class="picker-foot-right">
          <span data-testid="picker-provider-count">
            {p.keysLoaded.value ? activeKeyCount(keys) + " 个提供商" : "读取中…"}
          </span>
          <button type="button" class="link-button" onClick={connect}>
            连接提供商
          </button>
        </span>
      </div>
      <PickerEffortMenu p={p} />
    </>
  );
}
