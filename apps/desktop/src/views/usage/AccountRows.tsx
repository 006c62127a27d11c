import { accountRows } from "../../workbench/usage/tallyscope";
import { useApp } from "../app-context";

export function AccountRows() {
  const { wb } = useApp();
  const rows = accountRows(wb.state.account.account.value, wb.derived.gatewayBase.value);
  return (
    <dl class="tallyscope-account">
      {rows.map((r) => (
        <div key={r.label} class="account-row">
          <dt>{r.label}</dt>
          <dd class={r.mono ? "mono" : undefined}>{r.value}</dd>
        </div>
      ))}
    </dl>
  );
}
