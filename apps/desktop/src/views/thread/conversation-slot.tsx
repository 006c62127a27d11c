// The main column's content for the frame's Main slot: the conversation bound to one turn kit.
import type { ComponentType } from "preact";

import type { TurnKit } from "../../workbench/turns/runtime";
import { useApp } from "../app-context";
import { ConversationPane } from "./ConversationPane";

export function createConversationSlot(kit: TurnKit): ComponentType {
  return function ConversationSlot() {
    const { actions } = useApp();
    return <ConversationPane kit={kit} ctx={actions} />;
  };
}
