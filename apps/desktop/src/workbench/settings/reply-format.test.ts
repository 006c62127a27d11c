import { expect, it } from "vitest";

import { setReplyFormat } from "./reply-format";
import { readInitialSettings } from "./settings";
import { createWorkbenchState } from "../state";
import { fakeWorld } from "../testing/fakes";
import { createDerived } from "../derived";

function setup(stored: Record<string, string> = {}) {
  const world = fakeWorld(stored);
  const s = createWorkbenchState(readInitialSettings(world.deps.settings, world.deps.serviceOrigin));
  return { world, wb: { state: s, derived: createDerived(s), deps: world.deps } };
}

it("keeps the reply format across starts, the default stored as nothing", () => {
  const { world, wb } = setup();
  expect(wb.state.views.replyFormat.value).toBe("markdown");
  setReplyFormat(wb, "plain");
  expect(setup(Object.fromEntries(world.store.data)).wb.state.views.replyFormat.value).toBe("plain");
  setReplyFormat(wb, "markdown");
  expect(world.store.data.has("corvane.replyFormat")).toBe(false);
});
