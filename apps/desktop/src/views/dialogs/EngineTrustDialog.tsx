// Asks once per workspace (and again after its files change) whether the engine may load the
// configuration the folder ships, listing what it holds.
import {
  ENGINE_TRUST_NOTE,
  ENGINE_TRUST_TITLE,
  decideEngineTrust,
  dismissEngineTrust,
  engineConfigSections,
} from "../../workbench/agent/engine-trust";
import { useApp } from "../app-context";
import { Modal } from "./Modal";
import { FormError } from "./FormError";

export function EngineTrustDialog() {
  const { wb } = useApp();
  const ask = wb.state.views.engineTrust.value;
  if (!ask) return null;
  const onClose = () => dismissEngineTrust(wb);
  return (
    <Modal title={ENGINE_TRUST_TITLE} onClose={onClose} testId="engine-trust-dialog">
      <p class="form-note is-warning">{ENGINE_TRUST_NOTE}</p>
      <p class="engine-trust-folder mono">{ask.status.workspace}</p>
      <div class="engine-trust-list">
        {engineConfigSections(ask.status).map((section) => (
          <section key={section.heading} data-testid="engine-trust-section">
            <h3>{section.heading}</h3>
            <ul>
              {section.items.map((item) => (
                <li key={item} class={section.mono ? "mono" : undefined}>
                  {item}
                </li>
              ))}
            </ul>
          </section>
        ))}
      </div>
      <FormError text={ask.error} />
      <div class="dialog-actions">
        <button
          type="button"
          class="ghost-button"
          disabled={ask.busy}
          data-testid="engine-trust-decline"
          onClick={() => void decideEngineTrust(wb, false)}
        >
          不启用
        </button>
        <button
          type="button"
          class="primary-button small"
          disabled={ask.busy}
          data-testid="engine-trust-accept"
          onClick={() => void decideEngineTrust(wb, true)}
        >
          信任并启用
        </button>
      </div>
    </Modal>
  );
}
