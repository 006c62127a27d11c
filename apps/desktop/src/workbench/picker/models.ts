import type { Workbench } from "../context";
import { SettingKey } from "../settings/settings";

/** While the engine runs the choice is the engine's model (and stored); otherwise the chat model. */
export function chooseModel(wb: Workbench, id: string): void {
  const { s, deps } = wb;
  if (s.engine.connection.peek()) {
    s.engine.engineModel.value = id;
    deps.settings.write(SettingKey.agentModel, id);
  } else {
    s.engine.chatModel.value = id;
  }
  s.views.modelPicker.value = false;
}
