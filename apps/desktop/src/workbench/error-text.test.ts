import { describe, expect, it } from "vitest";

import { describeFailure, errorBarDetail, errorText } from "./error-text";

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

// Messages as the host's HTTP client (libcurl) and the web view's fetch report them.
describe("transport failures", () => {
  it.each<[string, unknown, boolean, string]>([
    [
      "engine port refused",
      "Failed to connect to 127.0.0.1 port 43279 after 0 ms: Couldn't connect to server",
      false,
      "无法连接到内核",
    ],
    [
      "service refused",
      "Failed to connect to vantorix.example port 443 after 3 ms: Couldn't connect to server",
      false,
      "无法连接到服务器",
    ],
    [
      "reset by the engine",
      new TypeError("Recv failure: Connection reset by peer"),
      true,
      "与内核的连接已中断",
    ],
    ["empty reply", "Empty reply from server", false, "网络不可用，请稍后重试"],
    ["web view fetch to the engine", new TypeError("Load failed"), true, "与内核的连接已中断"],
    ["web view fetch elsewhere", new TypeError("Load failed"), false, "网络不可用，请稍后重试"],
    ["time-out", "Operation timed out after 30001 milliseconds with 0 bytes received", false, "连接超时"],
    [
      "connect time-out",
      "Failed to connect to 10.0.0.1 port 443 after 30000 ms: Timeout was reached",
      false,
      "连接超时",
    ],
    ["DNS", "Could not resolve host: vantorix.example", false, "网络不可用，请稍后重试"],
    [
      "TLS",
      "SSL certificate problem: unable to get local issuer certificate",
      false,
      "安全连接失败，请检查网络或系统时间",
    ],
  ])("%s", (_name, failure, engine, text) => {
    const described = describeFailure(failure, { engine });
    expect(described.text).toBe(text);
    expect(described.detail).toBe(failure instanceof Error ? failure.message : failure);
  });

  it("leaves other texts alone, with no detail", () => {
    expect(describeFailure(new Error("内核请求失败（HTTP 500）"))).toEqual({
      text: "内核请求失败（HTTP 500）",
      detail: null,
    });
  });

  it("the error bar's detail belongs to the text it was made for", () => {
    const described = describeFailure("Recv failure: Connection reset by peer");
    expect(errorBarDetail(described.text, described)).toBe("Recv failure: Connection reset by peer");
    expect(errorBarDetail("another failure", described)).toBeNull();
  });
});
