import type { Derived } from "./derived";
import type { WorkbenchDeps } from "./deps";
import type { WorkbenchState } from "./state";

/** What every step works on: the stores, the derived values and the outside world. */
export interface Workbench {
  state: WorkbenchState;
  derived: Derived;
  deps: WorkbenchDeps;
}
