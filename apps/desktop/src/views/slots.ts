// Regions of the frame that other areas of the app fill (thread and composer, usage chip,
// side panels, model picker, home view). Unset regions show the frame's stand-ins. What is not
// on the first workbench screen comes with a chunk of its own, loaded when first shown.
import type { AppSlots } from "./app-context";
import { lazyView } from "./lazy-view";
import { UsageChip } from "./usage/UsageChip";

/** Loaded ahead by the boot, once the workbench is in. */
export const ReviewPanel = lazyView(() => import("./review/ReviewPanel").then((m) => m.ReviewPanel));

export const slots: AppSlots = {
  UsageChip,
  ModelPicker: lazyView(() => import("./picker/ModelPicker").then((m) => m.ModelPicker)),
  HomeView: lazyView(() => import("./home/HomeView").then((m) => m.HomeView)),
  ReviewPanel,
};
