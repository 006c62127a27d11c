// Opens the review panel's model on the real host for the workbench's workspace.
import type { Workbench } from "../context";
import { ReviewPanelModel } from "./panel";
import { hostReviewPort } from "./port";

export function openReviewPanel(wb: Workbench): ReviewPanelModel {
  return new ReviewPanelModel({
    port: hostReviewPort,
    timers: wb.deps.timers,
    workspace: wb.d.activeWorkspace,
    // The frame after next: the one that shows the rows has been drawn by then.
    afterPaint: (fn) => requestAnimationFrame(() => requestAnimationFrame(fn)),
  });
}
