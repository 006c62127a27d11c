// Following a link of a reply: a web address through the desktop's browser, a workspace file in
// the review panel's preview.
import type { Workbench } from "../context";
import { openSidePanel } from "../frame/panels";
import type { ReviewPanelModel } from "../review/panel";
import { effect, untracked } from "../signals";
import type { LinkTarget } from "./links";

export function openReplyLink(wb: Workbench, target: LinkTarget): void {
  if (target.kind === "web") {
    void wb.deps.host.openExternal(target.url).catch(() => {});
  } else if (target.kind === "file") {
    wb.state.views.filePreviewRequest.value = { path: target.path };
    openSidePanel(wb, "review");
  }
}

/** Shows each requested file in the open review panel's preview; returns the stop. */
export function followPreviewRequests(wb: Workbench, panel: ReviewPanelModel): () => void {
  return effect(() => {
    const request = wb.state.views.filePreviewRequest.value;
    if (!request) return;
    wb.state.views.filePreviewRequest.value = null;
    untracked(() => {
      panel.showTab("files");
      void panel.openPreview(request.path);
    });
  });
}
