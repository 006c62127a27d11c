// What a list shows with no rows: the loading text while loading, else its own empty text.
import { useApp } from "../app-context";

export function EmptyLine({ empty, loading = "读取中…" }: { empty: string; loading?: string }) {
  const busy = useApp().wb.s.panels.extensionsLoading.value;
  return <p class="extension-empty">{busy ? loading : empty}</p>;
}
