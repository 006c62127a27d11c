// "1/2" under a retried reply, with arrows between its versions.
import { ChevronLeft, ChevronRight } from "lucide-preact";

export interface Pager {
  /** 0-based; the live reply is the last. */
  index: number;
  total: number;
  show(index: number): void;
}

export function VersionPager({ pager }: { pager: Pager }) {
  const { index, total, show } = pager;
  return (
    <div class="version-pager" role="group" aria-label="回复版本" data-testid="version-pager">
      <button
        type="button"
        class="icon-button small"
        aria-label="上一个版本"
        title="上一个版本"
        disabled={index === 0}
        data-testid="version-prev"
        onClick={() => show(index - 1)}
      >
        <ChevronLeft size={14} aria-hidden="true" />
      </button>
      <span class="version-count" data-testid="version-count">{`${index + 1}/${total}`}</span>
      <button
        type="button"
        class="icon-button small"
        aria-label="下一个版本"
        title="下一个版本"
        disabled={index === total - 1}
        data-testid="version-next"
        onClick={() => show(index + 1)}
      >
        <ChevronRight size={14} aria-hidden="true" />
      </button>
    </div>
  );
}
