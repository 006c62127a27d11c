import { ChevronRight, Search } from "lucide-preact";
import { useEffect, useRef } from "preact/hooks";

import { providerRows } from "../../workbench/picker/provider-list";
import type { ProviderMeta } from "../../workbench/picker/providers";
import type { PickerSession } from "../../workbench/picker/session";
import { closeModelPicker, openProvider, setView } from "../../workbench/picker/steps";
import { PickerHead } from "./PickerHead";
import { ProviderAvatar } from "./ProviderAvatar";

export function ProvidersView({ p }: { p: PickerSession }) {
  const input = useRef<HTMLInputElement>(null);
  useEffect(() => input.current?.focus(), []);
  const { connected, others } = providerRows(p.serviceProviders.value, p.keys.value, p.providerQuery.value);
  const row = (provider: ProviderMeta, isConnected: boolean) => (
    <button
      type="button"
      key={provider.id}
      class="provider-row"
      data-provider={provider.id}
      onClick={() => openProvider(p, provider, isConnected)}
    >
      <ProviderAvatar provider={provider} size={28} />
      <span class="model-text">
        <strong>{provider.name}</strong>
        <span class="model-sub">{provider.note}</span>
      </span>
      {isConnected ? (
        <span class="provider-connected">
          <span class="status-dot" />
          已连接
        </span>
      ) : (
        <ChevronRight size={15} class="faint" />
      )}
    </button>
  );
  return (
    <>
      <PickerHead
        title="连接提供商"
        line="连接后模型会自动出现在列表，请求统一经网关转发。"
        onBack={() => setView(p, "list")}
        onClose={() => closeModelPicker(p.wb)}
      />
      <div class="picker-search">
        <Search size={15} class="faint" />
        <input
          ref={input}
          placeholder="搜索提供商"
          value={p.providerQuery.value}
          onInput={(e) => (p.providerQuery.value = e.currentTarget.value)}
        />
      </div>
      <div class="picker-list">
        {connected.length > 0 && (
          <section class="picker-section">
            <div class="picker-section-head">
              <span>已连接</span>
            </div>
            {connected.map((x) => row(x, true))}
          </section>
        )}
        {others.length > 0 && (
          <section class="picker-section">
            <div class="picker-section-head">
              <span>选择提供商</span>
            </div>
            {others.map((x) => row(x, false))}
          </section>
        )}
        {connected.length + others.length === 0 && <p class="picker-empty">没有匹配的提供商</p>}
      </div>
    </>
  );
}
