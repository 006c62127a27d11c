// The automatic steps of the workbench after its settings are read: catalogue, default chat
// model, usage. Each drops an answer that arrives after its inputs changed or the workbench went.
import { busyConversations } from "./turn-state";
import type { Workbench } from "./context";
import { showFailure } from "./text/error-text";
import { effect, untracked } from "./signals";
import { loadUsage } from "./usage/usage";

export function installCatalogueLoad(wb: Workbench): () => void {
  const { s, d, deps } = wb;
  let generation = 0;
  const stop = effect(() => {
    const address = s.account.gatewayAddress.value;
    const available = d.gatewayAvailable.value;
    const mine = ++generation;
    untracked(() => {
      if (!available) {
        s.engine.catalogue.value = [];
        return;
      }
      deps.loadCatalogue(address).then(
        (entries) => {
          if (mine !== generation) return;
          s.engine.catalogue.value = entries;
          s.engine.chatModel.value = entries[0]?.id ?? "";
          s.views.errorBar.value = null;
        },
        (error) => {
          if (mine === generation) showFailure(s.views, error);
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
    const first = wb.d.models.value[0];
    if (wb.s.engine.chatModel.value === "" && first) wb.s.engine.chatModel.value = first.id;
  });
}

export function installUsageLoad(wb: Workbench): () => void {
  const { s, d } = wb;
  const load = effect(() => {
    const due =
      s.account.signIn.value === "ready" && !s.account.previewMode.value && d.gatewayAvailable.value;
    // a new key re-runs the load
    void s.account.gatewayKey.value;
    if (due) untracked(() => void loadUsage(wb));
  });
  // Each finished turn was metered: the section and the chip's 30-day line follow at once.
  let wasBusy = 0;
  const afterTurns = effect(() => {
    const busy = busyConversations(s).length;
    const ended = busy < wasBusy;
    wasBusy = busy;
    if (ended && !s.account.previewMode.peek()) untracked(() => void loadUsage(wb));
  });
  return () => {
    load();
    afterTurns();
  };
}
