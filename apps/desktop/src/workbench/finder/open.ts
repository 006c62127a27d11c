// One finder per workbench, on the real host.
import type { Workbench } from "../context";
import { FinderModel } from "./model";
import { hostFinderPort } from "./port";

const models = new WeakMap<Workbench, FinderModel>();

export function finderOf(wb: Workbench): FinderModel {
  let model = models.get(wb);
  if (!model) {
    model = new FinderModel({
      port: hostFinderPort,
      workspace: wb.derived.activeWorkspace,
      text: wb.state.conversation.composerText,
      now: () => wb.deps.clock.now(),
    });
    models.set(wb, model);
  }
  return model;
}
