import { describe, expect, it } from "vitest";

import { base64ToBytes, bytesToBase64 } from "./bytes";
import { createHostFetch, type WindowShellInvoke } from "./host-fetch";
import { HostError, TransportError } from "./host-error";

// A stand-in for the host side of the five steps: answers from a script of chunks and records calls.
function fakeHost(options: { chunks?: string[]; status?: number; openError?: string; hang?: boolean }) {
  const calls: { name: string; args: Record<string, unknown> }[] = [];
  const chunks = [...(options.chunks ?? [])];
  let releaseHang: (() => void) | undefined;
  const frame = (text: string, marker: number) => {
    const bytes = new TextEncoder().encode(text);
    const framed = new Uint8Array(bytes.length + 1);
    framed.set(bytes);
    framed[bytes.length] = marker;
    return bytesToBase64(framed);
  };
  const invoke: WindowShellInvoke = async (name, args) => {
    calls.push({ name, args });
    switch (name) {
      case "shell:http_open":
        if (options.openError) throw new HostError("URL_NOT_ALLOWED", options.openError);
        return 4;
      case "shell:http_send":
        return {
          status: options.status ?? 200,
          statusText: "OK",
          url: "http://127.0.0.1:9/final",
          headers: [["content-type", "text/plain"]],
          rid: 4,
        };
      case "shell:http_read":
        if (options.hang && chunks.length === 0) await new Promise<void>((r) => (releaseHang = r));
        return chunks.length > 0 ? frame(chunks.shift()!, 0) : frame("", 1);
      default:
        if (name === "shell:http_cancel_body" || name === "shell:http_cancel") releaseHang?.();
        return null;
    }
  };
  return { invoke, calls };
}

describe("createHostFetch", () => {
  it("sends method, url, header pairs and the body as base64", async () => {
    const host = fakeHost({ chunks: [] });
    await createHostFetch(host.invoke)("http://127.0.0.1:9/session", {
      method: "POST",
      headers: { Authorization: "Basic x" },
      body: JSON.stringify({ a: "é" }),
    });
    const open = host.calls[0];
    expect(open.name).toBe("shell:http_open");
    expect(open.args.method).toBe("POST");
    expect(open.args.url).toBe("http://127.0.0.1:9/session");
    expect(open.args.headers).toContainEqual(["authorization", "Basic x"]);
    expect(open.args.headers).toContainEqual(["content-type", "text/plain;charset=UTF-8"]);
    expect(new TextDecoder().decode(base64ToBytes(open.args.body as string))).toBe('{"a":"é"}');
  });

  it("streams the body chunk by chunk and ends at the marker", async () => {
    const host = fakeHost({ chunks: ["data: 1\n\n", "data: 2\n\n"] });
    const response = await createHostFetch(host.invoke)("http://127.0.0.1:9/x");
    expect(response.status).toBe(200);
    expect(response.url).toBe("http://127.0.0.1:9/final");
    expect(response.headers.get("content-type")).toBe("text/plain");
    const reader = response.body!.getReader();
    const first = await reader.read();
    expect(new TextDecoder().decode(first.value)).toBe("data: 1\n\n");
    // Only one chunk was asked for so far: reads follow the consumer.
    expect(host.calls.filter((c) => c.name === "shell:http_read")).toHaveLength(1);
    expect(new TextDecoder().decode((await reader.read()).value)).toBe("data: 2\n\n");
    expect((await reader.read()).done).toBe(true);
  });

  it("rejects with the host's text and code when the request is refused", async () => {
    const text = "url not allowed on the configured scope: https://example.org/";
    const host = fakeHost({ openError: text });
    const refused = createHostFetch(host.invoke)("https://example.org/");
    await expect(refused).rejects.toThrow(text);
    // The host's code travels with it, and the address asked, for the error text rule.
    await expect(refused).rejects.toBeInstanceOf(TransportError);
    await expect(refused).rejects.toMatchObject({ code: "URL_NOT_ALLOWED", url: "https://example.org/" });
  });

  it("cancels the body when the reader cancels or the signal aborts", async () => {
    const host = fakeHost({ chunks: ["a"], hang: true });
    const controller = new AbortController();
    const response = await createHostFetch(host.invoke)("http://127.0.0.1:9/events", {
      signal: controller.signal,
    });
    const reader = response.body!.getReader();
    await reader.read();
    const pending = reader.read();
    controller.abort();
    await expect(pending).rejects.toThrow();
    expect(host.calls.map((c) => c.name)).toContain("shell:http_cancel_body");
  });

  it("gives no body for 204 and lets the host drop it", async () => {
    const host = fakeHost({ status: 204 });
    const response = await createHostFetch(host.invoke)("http://127.0.0.1:9/x", { method: "DELETE" });
    expect(response.body).toBeNull();
    expect(host.calls.map((c) => c.name)).toContain("shell:http_cancel_body");
  });
});
