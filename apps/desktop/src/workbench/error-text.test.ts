import { describe, expect, it } from "vitest";

import { errorText } from "./error-text";

describe("errorText", () => {
  it.each<[string, unknown, string]>([
    ["error message", new Error("boom"), "boom"],
    ["text trimmed", "  内核出错 \n", "内核出错"],
    ["blank text", "   ", "请求失败，请稍后重试"],
    ["object message", { message: " m " }, "m"],
    ["other object", { code: 1 }, '{"code":1}'],
    ["empty object", {}, "请求失败，请稍后重试"],
    ["error without message", new Error(""), "请求失败，请稍后重试"],
    ["null", null, "请求失败，请稍后重试"],
    ["number", 42, "请求失败，请稍后重试"],
    [
      "cyclic object",
      (() => {
        const o: Record<string, unknown> = {};
        o.self = o;
        return o;
      })(),
      "请求失败，请稍后重试",
    ],
  ])("%s", (_name, failure, text) => {
    expect(errorText(failure)).toBe(text);
  });
});
