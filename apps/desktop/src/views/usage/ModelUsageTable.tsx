import type { UsageSummary } from "../../workbench/usage/tallyscope";
import { modelTable } from "../../workbench/usage/tallyscope";

export function ModelUsageTable({ summary }: { summary: UsageSummary }) {
  const table = modelTable(summary);
  if (!table) return null;
  return (
    <div class="model-usage-scroll">
      <table class="model-usage" data-testid="model-usage">
        <thead>
          <tr>
            {table.headings.map((h) => (
              <th key={h}>{h}</th>
            ))}
          </tr>
        </thead>
        <tbody>
          {table.rows.map((row) => (
            <tr key={row.key} data-testid="model-usage-row">
              {row.cells.map((cell, i) => (
                <td key={i} title={i === 0 ? row.title : undefined}>
                  {cell}
                </td>
              ))}
            </tr>
          ))}
        </tbody>
      </table>
    </div>
  );
}
