// Regions of the frame that other areas of the app fill (thread and composer, usage chip,
// side panels, model picker, home view). Unset regions show the frame's stand-ins.
import type { AppSlots } from "./app-context";
import { HomeView } from "./home/HomeView";
import { ModelPicker } from "./picker/ModelPicker";
import { ReviewPanel } from "./review/ReviewPanel";
import { UsageChip } from "./usage/UsageChip";

export const slots: AppSlots = { ModelPicker, UsageChip, HomeView, ReviewPanel };
