// One branch chip per workbench, on the real host.
import * as commands from "../../host/commands";
import type { Workbench } from "../context";
import { BranchModel } from "./branch-menu";

const models = new WeakMap<Workbench, BranchModel>();

export function branchOf(wb: Workbench): BranchModel {
  let model = models.get(wb);
  if (!model) {
    model = new BranchModel(
      {
        status: commands.workspaceBranches,
        create: commands.createBranch,
        switchTo: commands.switchBranch,
        push: commands.pushBranch,
        openExternal: (url) => wb.deps.host.openExternal(url),
      },
      // The open conversation's worktree when it has one.
      wb.derived.activeWorkspace,
    );
    models.set(wb, model);
  }
  return model;
}
