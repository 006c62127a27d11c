import type { Workbench } from "../../workbench/context";

/** The snapshot's figures, label over value; nothing before the first load. */
export function StatsGrid({ wb }: { wb: Workbench }) {
  const stats = wb.state.panels.inspector.value.snapshot?.stats ?? [];
  if (!stats.length) return null;
  return (
    <dl class="stats-grid" data-testid="inspector-stats">
      {stats.map((row) => (
        <div class="stat" key={row.label}>
          <dt>{row.label}</dt>
          <dd title={row.value}>{row.value}</dd>
        </div>
      ))}
    </dl>
  );
}
