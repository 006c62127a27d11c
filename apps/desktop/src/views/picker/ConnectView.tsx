import { ChevronRight, ExternalLink } from "lucide-preact";
import { useEffect, useRef } from "preact/hooks";

import { builtinProvider, providerById, providerForVendor } from "../../workbench/picker/providers";
import type { PickerSession } from "../../workbench/picker/session";
import {
  closeModelPicker,
  connectKey,
  detectedProvider,
  openConsole,
  OPENCODE_KEY_PREFIX,
  setView,
} from "../../workbench/picker/steps";
import { TextField } from "../TextField";
import { PickerHead } from "./PickerHead";
import { ProviderAvatar } from "./ProviderAvatar";

export function ConnectView({ p }: { p: PickerSession }) {
  const f = p.form;
  const id = f.provider.value;
  const provider =
    providerById(id, p.keys.value, p.serviceProviders.value) ??
    builtinProvider(id) ??
    providerForVendor(id, id);
  const keyInput = useRef<HTMLInputElement>(null);
  useEffect(() => keyInput.current?.focus(), []);
  const detected = f.key.value.trim() ? detectedProvider(p) : null;
  const opencode = id === "opencode";
  const busy = f.connecting.value;
  return (
    <>
      <PickerHead
        title={"连接 " + provider.name}
        line={provider.note}
        avatar={<ProviderAvatar provider={provider} size={30} />}
        onBack={() => setView(p, "providers")}
        onClose={() => closeModelPicker(p.wb)}
      />
      <div class="picker-form" data-testid="connect-form">
        {opencode && (
          <div class="picker-box">
            <strong>OpenCode Zen / Go</strong>
            <p>
              Zen 按 Token 计费，Go 是低成本订阅。订阅后在 OpenCode 控制台复制{" "}
              <code>{OPENCODE_KEY_PREFIX}</code> 密钥粘贴到下面即可，Zen 与 Go 的密钥都能直接验证并接入。
            </p>
            <button type="button" class="link-button" onClick={() => openConsole(p)}>
              打开 OpenCode 控制台
              <ExternalLink size={12} />
            </button>
          </div>
        )}
        <TextField
          label="API 密钥"
          type="password"
          autoComplete="off"
          inputRef={keyInput}
          value={f.key.value}
          placeholder={opencode ? OPENCODE_KEY_PREFIX + "..." : "粘贴 API 密钥"}
          data-testid="connect-key"
          onValue={(v) => (f.key.value = v)}
          onKeyDown={(e) => {
            if (e.key === "Enter") void connectKey(p);
          }}
        />
        {detected && (
          <p class="form-note picker-detected" data-testid="connect-detected">
            识别为 <strong>{detected.name}</strong>，连接后会归到对应提供商。
          </p>
        )}
        <button
          type="button"
          class="link-button picker-advanced"
          aria-expanded={f.advanced.value}
          onClick={() => (f.advanced.value = !f.advanced.value)}
        >
          高级选项
          <ChevronRight size={12} class={"chevron" + (f.advanced.value ? " is-open" : "")} />
        </button>
        {f.advanced.value && (
          <>
            <TextField
              label="Base URL（可选）"
              value={f.baseUrl.value}
              placeholder="https://..."
              data-testid="connect-base-url"
              onValue={(v) => (f.baseUrl.value = v)}
            />
            <TextField
              label="备注（可选）"
              value={f.label.value}
              placeholder="例如：团队 DeepSeek"
              onValue={(v) => (f.label.value = v)}
            />
          </>
        )}
        <p class="form-note">
          密钥加密保存在你的账号中，不会写入本机。选中模型后，请求会自动经 Vantorix 网关转发，并在 Tallyscope
          中统一记录用量与花费。
        </p>
        {f.error.value ? (
          <p class="picker-error" role="alert" data-testid="connect-error">
            {f.error.value}
          </p>
        ) : null}
        <div class="dialog-actions">
          <button type="button" class="ghost-button" onClick={() => setView(p, "providers")}>
            取消
          </button>
          <button
            type="button"
            class="primary-button small"
            disabled={busy || f.key.value.trim() === ""}
            onClick={() => void connectKey(p)}
          >
            {busy ? "连接中…" : "连接"}
          </button>
        </div>
      </div>
    </>
  );
}
