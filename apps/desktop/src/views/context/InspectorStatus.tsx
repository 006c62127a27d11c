import { type InspectorKit, revealExport } from "../../workbench/inspector/inspector";
import { revealLabel } from "../../workbench/actions/keys";

/** The last load failure or export result, with the exported file one click away. */
export function InspectorStatus({ kit }: { kit: InspectorKit }) {
  const { status, exportedPath } = kit.wb.state.panels.inspector.value;
  if (!status) return null;
  return (
    <div class="inspector-status" data-testid="inspector-status">
      <span>{status}</span>
      {exportedPath && (
        <button type="button" class="link-button" onClick={() => revealExport(kit)}>
          {revealLabel()}
        </button>
      )}
    </div>
  );
}
