import { describe, expect, it } from "vitest";

import { shortPath } from "./short-path";

describe("shortPath", () => {
  it.each([
    // Fits: whole.
    ["src/a.ts", 20, "src/a.ts"],
    ["apps/desktop/src/x.ts", 21, "apps/desktop/src/x.ts"],
    // Too long: leading folders give way, the last ones stay while they fit.
    [
      "apps/desktop/src/views/panels/structure/WidgetConfigurationPanel.tsx",
      44,
      "…/structure/WidgetConfigurationPanel.tsx",
    ],
    ["apps/desktop/src/x.ts", 20, "…/desktop/src/x.ts"],
    ["a/b/c/d.ts", 9, "…/c/d.ts"],
    // Exactly at the budget with the ellipsis counted.
    ["aa/bb/cc/d.ts", 11, "…/cc/d.ts"],
    // The name alone is longer than the budget: kept whole, no folder.
    ["src/VeryLongComponentNameThatDoesNotFit.tsx", 12, "…/VeryLongComponentNameThatDoesNotFit.tsx"],
    // No folders to give up, or no name to keep.
    ["VeryLongComponentNameThatDoesNotFit.tsx", 12, "VeryLongComponentNameThatDoesNotFit.tsx"],
    ["some/long/folder/", 8, "some/long/folder/"],
    // An absolute path loses its root like any other folder.
    ["/home/user/project/file.txt", 20, "…/project/file.txt"],
  ])("%s in %i → %s", (path, max, shown) => {
    expect(shortPath(path, max)).toBe(shown);
  });
});
