// Builds one workbench: its stores from the stored settings, the derived values, and the
// automatic rules of start-up. Views receive the result and call steps with it.
import { restoreSignIn } from "./account/account";
import { installAppearance } from "./settings/appearance";
import type { Workbench } from "./context";
import { createDerived } from "./derived";
import type { WorkbenchDeps } from "./deps";
import { installEngineWatch } from "./agent/engine-health";
import { installEngineRule } from "./agent/engine-rule";
import { installEngineTrustRule } from "./agent/engine-trust";
import { readInitialSettings, SETTINGS_NOT_SAVED } from "./settings/settings";
import { installCatalogueLoad, installChatModelDefault, installUsageLoad } from "./startup";
import { installNotifications } from "./frame/notify";
import { installSandboxRule } from "./agent/sandbox";
import { createWorkbenchState } from "./state";
import { loadSavedRules } from "./turns/saved-rules";
import { installDefaultWorkspaceRule, installProjectsRule } from "./workspace/workspace";
import { installWorktreeList } from "./worktrees/list";

export interface RunningWorkbench extends Workbench {
  /** Seconds since the epoch when the front end was loaded (the preview counts back from it). */
  loadedAt: number;
  dispose(): void;
}

export function createWorkbench(deps: WorkbenchDeps): RunningWorkbench {
  const s = createWorkbenchState(readInitialSettings(deps.settings, deps.serviceOrigin));
  const wb: Workbench = { state: s, derived: createDerived(s), deps };
  let alive = true;
  let notSavedShown = false;
  loadSavedRules(wb);
  const uninstall = [
    installDefaultWorkspaceRule(wb),
    installProjectsRule(wb),
    installCatalogueLoad(wb),
    installChatModelDefault(wb),
    installUsageLoad(wb),
    installEngineRule(wb),
    installEngineWatch(wb),
    installSandboxRule(wb),
    installWorktreeList(wb),
    installEngineTrustRule(wb),
    installNotifications(wb),
    installAppearance(wb),
    // A refused write keeps the earlier value; the user hears of it once per session, not per write.
    deps.settings.onWriteFailure(() => {
      if (notSavedShown) return;
      notSavedShown = true;
      s.views.errorBar.value = SETTINGS_NOT_SAVED;
    }),
  ];
  void restoreSignIn(wb, () => alive);
  return {
    ...wb,
    loadedAt: Math.floor(deps.clock.now() / 1000),
    dispose() {
      alive = false;
      for (const undo of uninstall.reverse()) undo();
    },
  };
}
