import { planTag, keyStateLine, needsVerify } from "../../workbench/picker/keys";
import { providerById, providerOfKey } from "../../workbench/picker/providers";
import type { PickerSession } from "../../workbench/picker/session";
import {
  closeModelPicker,
  reverifyKey,
  revokeKey,
  setView,
  chooseCustomModel,
} from "../../workbench/picker/steps";
import { PickerBanner } from "./PickerBanner";
import { PickerHead } from "./PickerHead";
import { ProviderAvatar } from "./ProviderAvatar";

export function ManageView({ p }: { p: PickerSession }) {
  const keys = p.keys.value;
  const plans = p.plans.value;
  const custom = p.customId.value;
  return (
    <>
      <PickerHead
        title="管理模型"
        line="已接入网关的提供商与自定义模型。"
        onBack={() => setView(p, "list")}
        onClose={() => closeModelPicker(p.wb)}
      />
      <div class="picker-list picker-manage">
        <section class="picker-section">
          <div class="picker-section-head">
            <span>已连接的提供商</span>
          </div>
          {keys.length === 0 ? (
            <div class="picker-empty">
              <p>还没有连接提供商。</p>
              <button type="button" class="ghost-button small" onClick={() => setView(p, "providers")}>
                现在连接
              </button>
            </div>
          ) : (
            keys.map((key) => {
              const provider =
                providerById(key.provider, keys, p.serviceProviders.value) ?? providerOfKey(key);
              const tag = planTag(plans[key.id]);
              return (
                <div class="provider-row key-row" key={key.id} data-key-id={key.id}>
                  <ProviderAvatar provider={provider} size={28} />
                  <span class="model-text">
                    <strong>
                      {key.provider_name || provider.name}
                      {tag ? <span class="plan-tag">{tag}</span> : null}
                    </strong>
                    <span class="model-sub" data-testid="key-state">
                      {keyStateLine(key)}
                    </span>
                  </span>
                  {needsVerify(key) && (
                    <button type="button" class="link-button" onClick={() => void reverifyKey(p, key.id)}>
                      重新验证
                    </button>
                  )}
                  <button type="button" class="link-button danger" onClick={() => void revokeKey(p, key.id)}>
                    断开
                  </button>
                </div>
              );
            })
          )}
        </section>
        <section class="picker-section">
          <div class="picker-section-head">
            <span>自定义模型</span>
          </div>
          <div class="picker-custom-input">
            <input
              value={custom}
              placeholder="输入模型 ID，例如 deepseek-v4-pro"
              onInput={(e) => (p.customId.value = e.currentTarget.value)}
              onKeyDown={(e) => e.key === "Enter" && chooseCustomModel(p)}
            />
            <button
              type="button"
              class="primary-button small"
              disabled={custom.trim() === ""}
              onClick={() => chooseCustomModel(p)}
            >
              使用
            </button>
          </div>
        </section>
        <section class="picker-section">
          <div class="picker-section-head">
            <span>网关</span>
          </div>
          <div class="picker-box">
            <strong>Vantorix</strong>
            <p>所有模型调用都经此网关转发，并按 Tallyscope 计量扣费。</p>
          </div>
        </section>
      </div>
      <PickerBanner banner={p.banner.value} />
    </>
  );
}
