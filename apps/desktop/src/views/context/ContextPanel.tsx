// The panel "上下文": the inspector's sections, then the account's usage section at the end.
import type { InspectorKit } from "../../workbench/inspector/inspector";
import { InspectorStatus } from "./InspectorStatus";
import { ModeSwitch } from "./ModeSwitch";
import { RawMessages } from "./RawMessages";
import { StatsGrid } from "./StatsGrid";
import { SystemPrompt } from "./SystemPrompt";
import { TallyscopeSection } from "../usage/TallyscopeSection";

export function ContextPanel({ kit }: { kit: InspectorKit }) {
  return (
    <div class="inspector" data-testid="inspector">
      <ModeSwitch wb={kit.wb} />
      <StatsGrid wb={kit.wb} />
      <InspectorStatus kit={kit} />
      <SystemPrompt kit={kit} />
      <RawMessages kit={kit} />
      <TallyscopeSection />
    </div>
  );
}
