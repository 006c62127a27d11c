// Opens the review panel's model on the real host for the workbench's workspace.
import type { ChatMessage } from "../../gateway/chat";
import type { Workbench } from "../context";
import { branchOf } from "../git/open";
import { randomId } from "../text/text";
import { CommentStore } from "./comment-store";
import { ReviewPanelModel } from "./panel";
import { hostReviewPort } from "./port";

// The comments outlive each opening of the panel: one store per workbench.
const stores = new WeakMap<Workbench, CommentStore>();

export function commentsOf(wb: Workbench): CommentStore {
  let store = stores.get(wb);
  if (!store) {
    store = new CommentStore(wb.deps.settings, () => randomId("c-", 10));
    stores.set(wb, store);
  }
  return store;
}

export interface ReviewSteps {
  /** Hands a prompt to the open conversation. */
  sendPrompt(prompt: string): boolean;
  /** Asks the conversation's model, through the gateway, for a commit message. */
  writeMessage(messages: ChatMessage[]): Promise<string>;
}

export function openReviewPanel(wb: Workbench, steps: ReviewSteps): ReviewPanelModel {
  return new ReviewPanelModel({
    port: hostReviewPort,
    timers: wb.deps.timers,
    workspace: wb.derived.activeWorkspace,
    // The frame after next: the one that shows the rows has been drawn by then.
    afterPaint: (fn) => requestAnimationFrame(() => requestAnimationFrame(fn)),
    comments: commentsOf(wb),
    sendPrompt: steps.sendPrompt,
    writeMessage: steps.writeMessage,
    afterCommit: () => void branchOf(wb).refresh(),
  });
}
