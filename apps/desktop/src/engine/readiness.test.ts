import http from "node:http";
import type { AddressInfo } from "node:net";
import { describe, expect, it } from "vitest";

import { createSession } from "./operations";
import { whenServing } from "./readiness";

// A port that is free now and gets its server only later, as the engine's does after a start.
async function freePort(): Promise<number> {
  const probe = http.createServer();
  await new Promise<void>((resolve) => probe.listen(0, "127.0.0.1", resolve));
  const { port } = probe.address() as AddressInfo;
  await new Promise<void>((resolve) => probe.close(() => resolve()));
  return port;
}

describe("a freshly started engine", () => {
  it("gets its first session once it starts listening instead of failing to connect", async () => {
    const port = await freePort();
    const connection = { url: "http://127.0.0.1:" + port, password: "a".repeat(48) };
    const server = http.createServer((req, res) => {
      res.setHeader("Content-Type", "application/json");
      res.end(req.method === "POST" ? '{"id":"ses_1"}' : "{}");
    });
    setTimeout(() => server.listen(port, "127.0.0.1"), 700);
    try {
      await expect(createSession(connection, "/w")).resolves.toBe("ses_1");
    } finally {
      server.close();
    }
  });

  it("asks the health route again when a try gets no answer", async () => {
    const paths: string[] = [];
    const server = http.createServer((req, res) => {
      paths.push(req.url ?? "");
      if (paths.length > 1) res.end("{}"); // the first request is left hanging
    });
    await new Promise<void>((resolve) => server.listen(0, "127.0.0.1", resolve));
    const { port } = server.address() as AddressInfo;
    const connection = { url: "http://127.0.0.1:" + port, password: "c".repeat(48) };
    try {
      await whenServing(connection, { timeoutMs: 20_000, intervalMs: 20, tryMs: 200 });
      expect(paths).toEqual(["/global/health", "/global/health"]);
    } finally {
      server.closeAllConnections();
      server.close();
    }
  });

  it("stops waiting when the time is up and lets the request fail on its own", async () => {
    const port = await freePort();
    const connection = { url: "http://127.0.0.1:" + port, password: "b".repeat(48) };
    await expect(whenServing(connection, { timeoutMs: 300, intervalMs: 50 })).resolves.toBeUndefined();
  });
});
