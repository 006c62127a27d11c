import type { ExtensionsPanel } from "../../workbench/extensions/panel";

export function PanelNote({ panel }: { panel: ExtensionsPanel }) {
  const note = panel.note.value;
  if (!note) return null;
  return (
    <div class="extension-note" role="status">
      <p>{note.text}</p>
      {note.path && <p class="mono">{note.path}</p>}
    </div>
  );
}
