// A path cut in the middle to fit a row, its folders faint; a screen reader hears it whole.
import { shortPath } from "../workbench/text/short-path";

export function PathText({ path, max }: { path: string; max: number }) {
  const shown = shortPath(path, max);
  const cut = shown.lastIndexOf("/") + 1;
  const parts = (
    <>
      <span class="faint path-dir">{shown.slice(0, cut)}</span>
      <span class="path-name">{shown.slice(cut)}</span>
    </>
  );
  if (shown === path) return <span class="path-text">{parts}</span>;
  return (
    <span class="path-text" title={path}>
      <span class="path-shown" aria-hidden="true">
        {parts}
      </span>
      <span class="sr-only">{path}</span>
    </span>
  );
}
