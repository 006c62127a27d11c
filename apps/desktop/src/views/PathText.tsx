// A path cut in the middle to fit a row, its folders faint; a screen reader hears it whole.
import { shortPath } from "../workbench/short-path";

export function PathText({ path, max }: { path: string; max: number }) {
  const shown = shortPath(path, max);
  const cut = shown.lastIndexOf("/") + 1;
  const parts = (
    <>
      <span class="faint">{shown.slice(0, cut)}</span>
      {shown.slice(cut)}
    </>
  );
  if (shown === path) return <span class="review-path">{parts}</span>;
  return (
    <span class="review-path" title={path}>
      <span aria-hidden="true">{parts}</span>
      <span class="sr-only">{path}</span>
    </span>
  );
}
