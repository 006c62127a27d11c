// The automatic steps of the workbench after its settings are read: catalogue, default chat
// model, usage. Each drops an answer that arrives after its inputs changed or the workbench went.
import { busyConversations } from "./turn-state";
import type { Workbench } from "./context";
import { showFailure } from "./text/error-text";
import { effect, untracked } from "./signals";
import { loadUsage } from "./usage/usage";

export function installCatalogueLoad(wb: Workbench): () => void {
  const { state, derived, deps } = wb;
  let generation = 0;
  const stop = effect(() => {
    const address = state.account.gatewayAddress.value;
    const available = derived.gatewayAvailable.value;
    const mine = ++generation;
    untracked(() => {
      if (!available) {
        state.engine.catalogue.value = [];
        return;
      }
      deps.loadCatalogue(address).then(
        (entries) => {
          if (mine !== generation) return;
          state.engine.catalogue.value = entries;
          state.engine.chatModel.value = entries[0]?.id ?? "";
          state.views.errorBar.value = null;
        },
        (error) => {
          if (mine === generation) showFailure(state.views, error);
        },
      );
    });
  });
  return () => {
    generation++;
    stop();
  };
}

export function installChatModelDefault(wb: Workbench): () => void {
  return effect(() => {
    const first = wb.derived.models.value[0];
    if (wb.state.engine.chatModel.value === "" && first) wb.state.engine.chatModel.value = first.id;
  });
}

export function installUsageLoad(wb: Workbench): () => void {
  const { state, derived } = wb;
  const load = effect(() => {
    const due =
      state.account.signIn.value === "ready" &&
      !state.account.previewMode.value &&
      derived.gatewayAvailable.value;
    // a new key re-runs the load
    void state.account.gatewayKey.value;
    if (due) untracked(() => void loadUsage(wb));
  });
  // Each finished turn was metered: the section and the chip's 30-day line follow at once.
  let wasBusy = 0;
  const afterTurns = effect(() => {
    const busy = busyConversations(state).length;
    const ended = busy < wasBusy;
    wasBusy = busy;
    if (ended && !state.account.previewMode.peek()) untracked(() => void loadUsage(wb));
  });
  return () => {
    load();
    afterTurns();
  };
}
