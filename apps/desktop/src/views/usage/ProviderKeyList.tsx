import { keyRows } from "../../workbench/usage/tallyscope";
import { useApp } from "../app-context";

export function ProviderKeyList() {
  const { wb } = useApp();
  const rows = keyRows(wb.state.account.providerKeys.value);
  return (
    <div class="tallyscope-keys">
      <h4 class="tallyscope-sub">已接入的密钥</h4>
      {rows.length === 0 ? (
        <p class="tallyscope-line">还没有连接提供商密钥。</p>
      ) : (
        rows.map((k) => (
          <div key={k.id} class="key-row">
            <div class="key-row-text">
              <strong>{k.name}</strong>
              <span class="key-row-state">{k.state}</span>
            </div>
            <span class={"key-dot" + (k.on ? " is-on" : "")} />
          </div>
        ))
      )}
    </div>
  );
}
