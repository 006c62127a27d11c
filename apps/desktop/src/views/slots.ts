// Regions of the frame that other areas of the app fill (thread and composer, usage chip,
// side panels, model picker, home view). Unset regions show the frame's stand-ins.
import type { AppSlots } from "./app-context";
import { ReviewPanel } from "./review/ReviewPanel";

export const slots: AppSlots = { ReviewPanel };
