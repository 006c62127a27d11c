import { describe, expect, it } from "vitest";

import { folderName, relativeTime } from "./text";

describe("folder name", () => {
  it.each([
    ["/home/u/site", "site"],
    ["/home/u/site/", "site"],
    ["plain", "plain"],
    ["/", "/"],
    ["", ""],
  ])("%j → %j", (path, name) => expect(folderName(path)).toBe(name));
});

describe("relative time", () => {
  const now = 1_800_000_000;
  it.each([
    [0, ""],
    [null, ""],
    [now - 59, "刚刚"],
    [now - 60, "1 分钟前"],
    [now - 3599, "59 分钟前"],
    [now - 3600, "1 小时前"],
    [now - 86399, "23 小时前"],
    [now - 90000, "昨天"],
    [now - 172800, "2 天前"],
  ])("%s → %s", (ts, text) => expect(relativeTime(ts, now)).toBe(text));
});
