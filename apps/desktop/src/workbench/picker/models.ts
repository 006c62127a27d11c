import type { Workbench } from "../context";
import { SettingKey } from "../settings/settings";

/** While the engine runs the choice is the engine's model (and stored); otherwise the chat model. */
export function chooseModel(wb: Workbench, id: string): void {
  const { state, deps } = wb;
  if (state.engine.connection.peek()) {
    state.engine.engineModel.value = id;
    deps.settings.write(SettingKey.agentModel, id);
  } else {
    state.engine.chatModel.value = id;
  }
  state.views.modelPicker.value = false;
}
