import { Check, ChevronDown, Image, Star } from "lucide-preact";

import { effortLabel } from "../../workbench/composer/composer";
import { priceText } from "../../workbench/picker/price";
import type { PickerSession } from "../../workbench/picker/session";
import { hoverRow, pickModel, toggleStar } from "../../workbench/picker/steps";
import type { ModelEntry } from "../../workbench/types";

export function ModelRow(props: {
  p: PickerSession;
  model: ModelEntry;
  index: number;
  id: string;
  subtitle: string;
  current: boolean;
  highlighted: boolean;
}) {
  const { p, model, index, current } = props;
  const starred = p.favourites.value.includes(model.id);
  const price = priceText(model);
  const menu = p.effortMenu.value;
  const toggleMenu = (e: Event) => {
    e.stopPropagation();
    if (menu?.model === model.id) {
      p.effortMenu.value = null;
      return;
    }
    const row = (e.currentTarget as HTMLElement).closest(".model-row");
    const dialog = row?.closest(".picker");
    if (e.type === "click" && row && dialog) {
      const r = row.getBoundingClientRect();
      const d = dialog.getBoundingClientRect();
      p.effortMenu.value = { model: model.id, top: r.bottom - d.top + 4, right: d.right - r.right + 8 };
    } else {
      p.effortMenu.value = { model: model.id };
    }
  };
  return (
    <div
      class={"model-row" + (props.highlighted ? " is-active" : "") + (starred ? " is-starred" : "")}
      role="row"
      id={props.id}
      aria-selected={current}
      data-model-id={model.id}
      onMouseEnter={() => hoverRow(p, index)}
      onClick={() => pickModel(p, model.id)}
    >
      <span class="model-check" role="gridcell">
        {current ? <Check size={14} /> : null}
      </span>
      <span class="model-text" role="gridcell">
        <strong>{model.name || model.id}</strong>
        {props.subtitle ? <span class="model-sub">{props.subtitle}</span> : null}
      </span>
      {model.images ? (
        <span
          class="model-images"
          role="gridcell"
          title="支持图片"
          aria-label="支持图片"
          data-testid="model-images"
        >
          <Image size={12} aria-hidden="true" />
        </span>
      ) : null}
      {price ? (
        <span class="model-price" role="gridcell">
          {price}
        </span>
      ) : null}
      {model.badge ? (
        <span class="model-badge" role="gridcell">
          {model.badge}
        </span>
      ) : null}
      {current ? (
        <span role="gridcell" class="model-cell">
          <button
            type="button"
            class="chip model-effort"
            title="思考强度"
            onClick={toggleMenu}
            onKeyDown={(e) => {
              if (e.key === "Enter" || e.key === " ") {
                e.preventDefault();
                toggleMenu(e);
              }
            }}
          >
            {effortLabel(p.wb.state.engine.effort.value)}
            <ChevronDown size={11} />
          </button>
        </span>
      ) : null}
      <span role="gridcell" class="model-cell">
        <button
          type="button"
          class="model-star"
          title={starred ? "取消收藏" : "收藏"}
          aria-label={starred ? "取消收藏" : "收藏"}
          aria-pressed={starred}
          onClick={(e) => {
            e.stopPropagation();
            toggleStar(p, model.id);
          }}
        >
          <Star size={14} fill={starred ? "currentColor" : "none"} />
        </button>
      </span>
    </div>
  );
}
