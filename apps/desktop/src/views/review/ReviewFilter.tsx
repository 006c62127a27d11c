// The filter row of the review tab, with the totals of all changed files.
import { Search } from "lucide-preact";

import { totals } from "../../workbench/review/files";
import type { ReviewPanelModel } from "../../workbench/review/panel";

export function ReviewFilter({ model }: { model: ReviewPanelModel }) {
  const sum = totals(model.record.value?.files ?? []);
  return (
    <div class="review-filter">
      <label class="search-field">
        <Search size={13} />
        <input
          data-panel-search
          placeholder="筛选文件"
          value={model.filter.value}
          onInput={(e) => {
            model.filter.value = e.currentTarget.value;
            model.select(-1);
          }}
        />
      </label>
      {model.counted.value ? (
        <span class="review-counts mono">
          <span class="count-add">+{sum.added}</span> <span class="count-del">-{sum.removed}</span>
        </span>
      ) : null}
    </div>
  );
}
