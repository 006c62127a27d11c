import { render } from "preact";

import "./styles/app.css";
import { platformTag } from "./host/mode";
import { App } from "./views/App";
import type { AppModel } from "./views/app-context";
import { slots } from "./views/slots";
import { createConversationSlot } from "./views/thread/conversation-slot";
import { createAppDeps, createTurnPorts } from "./workbench/app-deps";
import { compactConversation } from "./workbench/turns/compaction";
import { closeConversation, newConversation, openConversation } from "./workbench/turns/conversations";
import { installTurnEndOnEngineExit } from "./workbench/turns/engine-exit";
import { createTurnKit } from "./workbench/turns/runtime";
import { createWorkbench } from "./workbench/workbench";

document.documentElement.dataset.platform = platformTag(navigator.platform ?? "");

const wb = createWorkbench(createAppDeps());
const kit = createTurnKit(wb, createTurnPorts());
const endTurnsOnEngineExit = installTurnEndOnEngineExit(kit);
const app: AppModel = {
  wb,
  conversations: {
    open: (id) => openConversation(kit, id),
    create: () => newConversation(kit),
    close: (id) => closeConversation(kit, id),
  },
  actions: {
    wb,
    focusComposer: () => document.querySelector<HTMLElement>("[data-composer-input]")?.focus(),
    newConversation: () => newConversation(kit),
    compact: () => void compactConversation(kit),
    exportConversation: () => {},
  },
  slots: { Main: createConversationSlot(kit), ...slots },
};
window.addEventListener("pagehide", () => {
  endTurnsOnEngineExit();
  wb.dispose();
});

render(<App app={app} />, document.getElementById("root")!);
