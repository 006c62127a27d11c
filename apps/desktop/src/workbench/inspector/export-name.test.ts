import { describe, expect, it } from "vitest";

import { exportFileName, exportTitlePart } from "./export-name";

describe("export file names", () => {
  it.each([
    ["fix login: retry bug", "fix-login-retry-bug"],
    ["  修复 登录：重试  ", "修复-登录-重试"],
    ["Über straße №5 ٣", "Über-straße-5-٣"],
    ["...!?", "session"],
    ["", "session"],
    ["a".repeat(39) + " b".repeat(10), "a".repeat(39) + "-"],
    ["😀".repeat(3) + "𠀀".repeat(45), "𠀀".repeat(40)],
  ])("%j → %j", (title, part) => {
    expect(exportTitlePart(title)).toBe(part);
  });

  it("carries the UTC time to the second, so two exports in one minute differ", () => {
    const at = Date.UTC(2026, 0, 31, 9, 5, 7);
    expect(exportFileName("会话 A", at)).toBe("corvane-会话-A-2026-01-31-09-05-07.json");
    expect(exportFileName("会话 A", at + 1000)).toBe("corvane-会话-A-2026-01-31-09-05-08.json");
    expect(exportFileName("会话 A", at, "markdown")).toBe("corvane-会话-A-2026-01-31-09-05-07.md");
  });
});
