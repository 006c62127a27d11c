import { describe, expect, it } from "vitest";

import { platformTag } from "./mode";

describe("platformTag", () => {
  it.each([
    ["MacIntel", "mac"],
    ["macOS", "mac"],
    ["Linux x86_64", "linux"],
    ["Win32", "other"],
    ["", "other"],
  ])("%s → %s", (platform, tag) => {
    expect(platformTag(platform)).toBe(tag);
  });
});
