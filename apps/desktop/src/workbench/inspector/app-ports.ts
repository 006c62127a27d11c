// The inspector's real ports: the engine client and the host's export command.
import { getSession, getSessionContext, listConfiguredProviders, listMessages } from "../../engine";
import { saveSessionFile } from "../../host/commands";
import { hostOs } from "../../host/mode";
import type { InspectorPorts } from "./ports";
import { systemName } from "./shown-prompt";

export function createInspectorPorts(): InspectorPorts {
  return {
    engine: { getSession, getSessionContext, listMessages, listConfiguredProviders },
    saveSessionFile,
    system: systemName(hostOs, typeof navigator === "undefined" ? "" : (navigator.platform ?? "")),
  };
}
