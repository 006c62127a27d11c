import { useState } from "preact/hooks";

import { saveGatewaySettings, signOut } from "../../workbench/account/account";
import { useApp } from "../app-context";
import { TextField } from "../TextField";
import { Modal } from "./Modal";
import { EngineConfigSettings, NotificationSettings, SandboxSettings } from "./AgentSettings";
import { BusyEnterSettings } from "./BusyEnterSettings";
import { SavedRulesSettings } from "./SavedRulesSettings";
import { AppearanceSettings } from "./AppearanceSettings";
import { ReplyFormatSettings } from "./ReplyFormatSettings";

/** The gateway key prefix the Vantorix service hands out. */
const KEY_PREFIX = "vx-";

export function GatewaySettingsDialog() {
  const { wb } = useApp();
  const { state, deps } = wb;
  const [address, setAddress] = useState(state.account.gatewayAddress.value);
  const [key, setKey] = useState(state.account.gatewayKey.value);
  const [model, setModel] = useState(state.engine.engineModel.value);
  const close = () => (state.views.gatewaySettings.value = false);
  const workspace = state.workspace.workspace.value;
  const signedIn = state.account.signIn.value === "ready" && !state.account.previewMode.value;
  return (
    <Modal title="连接网关" onClose={close} testId="gateway-settings">
      <section class="settings-section" aria-labelledby="settings-gateway">
        <h3 id="settings-gateway">网关与模型</h3>
        <p class="form-note">
          填入 Vantorix 账号里的 <code>{KEY_PREFIX}</code> 密钥即可用真实模型对话。
          登录信息只保存在本机，仅你的系统账户可以读取；登录一次 30 天内免登录。
        </p>
        <TextField label="网关地址" value={address} placeholder={deps.serviceOrigin} onValue={setAddress} />
        <TextField
          label="API Key"
          type="password"
          autoComplete="off"
          value={key}
          placeholder={KEY_PREFIX + "..."}
          onValue={setKey}
        />
        <TextField label="OpenCode 模型 ID" value={model} placeholder="deepseek-v4-pro" onValue={setModel} />
        <p class="form-note">
          Agent 会把模型名原样交给网关，请填写上游 Key 支持的模型 ID。
          {workspace ? (
            <>
              {" 当前工作区："}
              <code>{workspace}</code>
              {"。"}
            </>
          ) : (
            " 尚未选择工作区。"
          )}
          Agent 会在工作区内自动读写文件并执行命令，请只选择信任的目录。
        </p>
      </section>
      <section class="settings-section" aria-labelledby="settings-workspace">
        <h3 id="settings-workspace">工作区与命令</h3>
        <SandboxSettings wb={wb} />
        <SavedRulesSettings wb={wb} />
        <EngineConfigSettings wb={wb} />
      </section>
      <section class="settings-section" aria-labelledby="settings-display">
        <h3 id="settings-display">通知与显示</h3>
        <NotificationSettings wb={wb} />
        <BusyEnterSettings wb={wb} />
        <AppearanceSettings wb={wb} />
        <ReplyFormatSettings wb={wb} />
      </section>
      {signedIn && (
        <section class="settings-section" aria-labelledby="settings-account">
          <h3 id="settings-account">账号</h3>
          <div class="dialog-signout">
            <button
              type="button"
              class="ghost-button danger"
              onClick={() => {
                close();
                void signOut(wb);
              }}
            >
              退出登录
            </button>
            <span class="form-note">退出后本机保存的登录信息会被删除。</span>
          </div>
        </section>
      )}
      <div class="dialog-actions">
        <span class="dialog-actions-note" data-testid="settings-save-scope">
          「保存」只应用网关与模型；其余设置改动后立即生效。
        </span>
        <button type="button" class="ghost-button" onClick={() => saveGatewaySettings(wb, "", "", model)}>
          清除密钥
        </button>
        <button
          type="button"
          class="primary-button small"
          onClick={() => saveGatewaySettings(wb, key, address, model)}
        >
          保存
        </button>
      </div>
    </Modal>
  );
}
