import { describe, expect, it } from "vitest";

import { createDerived } from "../derived";
import { ReviewPanelModel } from "../review/panel";
import { ManualTimers, ScriptedPort } from "../review/testing-port";
import { readInitialSettings } from "../settings/settings";
import { createWorkbenchState } from "../state";
import { fakeWorld } from "../testing/fakes";
import { linkTarget } from "./links";
import { followPreviewRequests, openReplyLink } from "./open-link";

function setup(stored: Record<string, string> = {}) {
  const world = fakeWorld(stored);
  const s = createWorkbenchState(readInitialSettings(world.deps.settings, world.deps.serviceOrigin));
  s.workspace.workspace.value = "/w";
  return { world, wb: { state: s, derived: createDerived(s), deps: world.deps } };
}

describe("following a reply's links", () => {
  it("opens web addresses outside, workspace files in the review panel's preview, and nothing else", () => {
    const { world, wb } = setup();
    for (const raw of ["https://example.com/x", "javascript:alert(1)", "data:text/html,x", "/etc/passwd"]) {
      openReplyLink(wb, linkTarget(raw, "/w"));
    }
    expect(world.host.log).toEqual(["open https://example.com/x"]);
    expect(wb.state.views.sidePanel.value).toBeNull();

    openReplyLink(wb, linkTarget("src/a.ts", "/w"));
    expect(wb.state.views.sidePanel.value).toBe("review");
    const port = new ScriptedPort();
    const panel = new ReviewPanelModel({
      port,
      timers: new ManualTimers(),
      workspace: wb.state.workspace.workspace,
    });
    const stop = followPreviewRequests(wb, panel);
    expect([panel.tab.value, panel.preview.value]).toEqual(["files", { path: "src/a.ts" }]);
    expect(port.last("readText").args).toEqual(["/w", "/w/src/a.ts"]);
    // The panel already open takes the next file too.
    openReplyLink(wb, linkTarget("file:///w/b.md", "/w"));
    expect(panel.preview.value).toEqual({ path: "b.md" });
    stop();
    panel.dispose();
  });
});
