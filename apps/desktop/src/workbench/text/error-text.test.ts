import { describe, expect, it } from "vitest";

import { CorvaneError } from "../../gateway/errors";
import { HostError, TransportError } from "../../host/host-error";
import {
  describeFailure,
  errorBarDetail,
  errorText,
  GATEWAY_UNREACHABLE,
  type FailureKind,
  type FailureSource,
} from "./error-text";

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

const REFUSED_BY_ENGINE_CALL =
  "Cannot connect to API: ECONNREFUSED: Unable to connect. Is the computer able to access the url?";

// A failure of the host's HTTP client: libcurl's code and text, and the address it was asked for.
const curl = (code: string, message: string, url = "https://vantorix.example/api/x") =>
  new TransportError(code, message, url);
const ENGINE_URL = "http://127.0.0.1:43279/session";

// Failures as the host's HTTP client (libcurl's code), the web view's fetch and the engine's own
// model calls report them, by where the failed request went.
describe("transport failures", () => {
  it.each<[string, unknown, FailureSource | undefined, string, FailureKind]>([
    [
      "engine port refused, no source given",
      curl(
        "CURLE_COULDNT_CONNECT",
        "Failed to connect to 127.0.0.1 port 43279 after 0 ms: Couldn't connect to server",
        ENGINE_URL,
      ),
      undefined,
      "无法连接到内核",
      "engine-unreachable",
    ],
    [
      "fetch to the engine refused",
      curl(
        "CURLE_COULDNT_CONNECT",
        "Failed to connect to 127.0.0.1 port 43279 after 0 ms: Couldn't connect to server",
        ENGINE_URL,
      ),
      "engine",
      "无法连接到内核",
      "engine-unreachable",
    ],
    [
      "service refused",
      curl(
        "CURLE_COULDNT_CONNECT",
        "Failed to connect to vantorix.example port 443 after 3 ms: Couldn't connect to server",
      ),
      undefined,
      "无法连接到服务器",
      "server-unreachable",
    ],
    // The engine's model call to a gateway on loopback is still the gateway's.
    [
      "engine's call to the gateway refused",
      REFUSED_BY_ENGINE_CALL,
      "gateway",
      GATEWAY_UNREACHABLE,
      "gateway-unreachable",
    ],
    [
      "direct call to a local gateway refused",
      curl(
        "CURLE_COULDNT_CONNECT",
        "Failed to connect to 127.0.0.1 port 8787 after 0 ms: Couldn't connect to server",
        "http://127.0.0.1:8787/v1/chat/completions",
      ),
      "gateway",
      GATEWAY_UNREACHABLE,
      "gateway-unreachable",
    ],
    [
      "engine's call with no name lookup",
      "Cannot connect to API: getaddrinfo ENOTFOUND gw.example",
      "gateway",
      "网络不可用，请稍后重试",
      "network",
    ],
    [
      "reset by the engine",
      curl("CURLE_RECV_ERROR", "Recv failure: Connection reset by peer", ENGINE_URL),
      "engine",
      "与内核的连接已中断",
      "engine-lost",
    ],
    [
      "empty reply",
      curl("CURLE_GOT_NOTHING", "Empty reply from server"),
      undefined,
      "网络不可用，请稍后重试",
      "network",
    ],
    [
      "web view fetch to the engine",
      new TypeError("Load failed"),
      "engine",
      "与内核的连接已中断",
      "engine-lost",
    ],
    [
      "web view fetch elsewhere",
      new TypeError("Load failed"),
      undefined,
      "网络不可用，请稍后重试",
      "network",
    ],
    [
      "time-out",
      curl("CURLE_OPERATION_TIMEDOUT", "Operation timed out after 30001 milliseconds with 0 bytes received"),
      undefined,
      "连接超时",
      "timeout",
    ],
    [
      "connect time-out",
      curl(
        "CURLE_OPERATION_TIMEDOUT",
        "Failed to connect to 10.0.0.1 port 443 after 30000 ms: Timeout was reached",
      ),
      "gateway",
      "连接超时",
      "timeout",
    ],
    [
      "DNS",
      curl("CURLE_COULDNT_RESOLVE_HOST", "Could not resolve host: vantorix.example"),
      undefined,
      "网络不可用，请稍后重试",
      "network",
    ],
    [
      "TLS",
      curl(
        "CURLE_PEER_FAILED_VERIFICATION",
        "SSL certificate problem: unable to get local issuer certificate",
      ),
      undefined,
      "安全连接失败，请检查网络或系统时间",
      "tls",
    ],
    [
      "the service client's failure over a refused connection",
      new CorvaneError(
        0,
        "network_error",
        "Couldn't connect to server",
        curl("CURLE_COULDNT_CONNECT", "Couldn't connect to server"),
      ),
      undefined,
      "无法连接到服务器",
      "server-unreachable",
    ],
  ])("%s", (_name, failure, source, text, kind) => {
    const described = describeFailure(failure, source ? { source } : {});
    expect(described).toEqual({ text, kind, detail: failure instanceof Error ? failure.message : failure });
  });

  // The host's failures are read by their code alone: libcurl's or a command's words decide nothing.
  it.each<[string, Error]>([
    ["a code that is no transport failure", curl("CURLE_URL_MALFORMAT", "Could not resolve host: x")],
    ["a command's text with transport words", new HostError("FAILED", "无法执行 git：Connection timed out")],
    [
      "a refusal of the scope",
      curl("URL_NOT_ALLOWED", "url not allowed on the configured scope: https://x/"),
    ],
    [
      "the service client's failure over one",
      new CorvaneError(
        0,
        "network_error",
        "Connection timed out",
        curl("CURLE_URL_MALFORMAT", "Connection timed out"),
      ),
    ],
  ])("%s is shown as it is", (_name, failure) => {
    expect(describeFailure(failure)).toEqual({ text: failure.message, detail: null });
  });

  // The engine's failed model calls (its APIError's message and statusCode), and the gateway's
  // HTTP errors to a direct turn.
  it.each<[string, string, number | undefined, string]>([
    ["bad gateway", "Bad Gateway", 502, "Vantorix 网关出错（HTTP 502），请稍后重试"],
    [
      "status in the engine's words",
      "Provider request failed with HTTP 503",
      undefined,
      "Vantorix 网关出错（HTTP 503），请稍后重试",
    ],
    ["key refused", "Unauthorized", 401, "网关拒绝了应用密钥（HTTP 401），请重新登录后重试"],
    ["too many", "Too Many Requests", 429, "网关请求过于频繁（HTTP 429），请稍后重试"],
    [
      "other refusal",
      'Provider request failed with HTTP 400: {"error":"bad"}',
      undefined,
      "网关请求失败（HTTP 400）",
    ],
  ])("gateway answered: %s", (_name, message, status, text) => {
    expect(describeFailure(new Error(message), { source: "gateway", ...(status ? { status } : {}) })).toEqual(
      {
        text,
        detail: message,
        kind: "gateway-http",
      },
    );
  });

  it("keeps the gateway's own Chinese message, and a model's answer with no status", () => {
    expect(describeFailure("余额不足（HTTP 402）", { source: "gateway", status: 402 })).toEqual({
      text: "余额不足（HTTP 402）",
      detail: null,
    });
    expect(describeFailure("The model refused", { source: "gateway" })).toEqual({
      text: "The model refused",
      detail: null,
    });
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
