// A real HTTP server on 127.0.0.1 for tests: records every request and answers from a handler.
import http from "node:http";
import type { AddressInfo } from "node:net";

export interface RecordedRequest {
  method: string;
  url: string;
  headers: http.IncomingHttpHeaders;
  body: string;
}

export interface CannedReply {
  status?: number;
  statusText?: string;
  headers?: Record<string, string>;
  body?: string;
  /** Takes over the response (streaming bodies); the other fields are then unused. */
  respond?: (response: http.ServerResponse) => void;
}

export type Handler = (request: RecordedRequest) => CannedReply | Promise<CannedReply>;

export interface LoopbackServer {
  origin: string;
  requests: RecordedRequest[];
  setHandler(handler: Handler): void;
  close(): Promise<void>;
}

export async function startLoopbackServer(
  initial: Handler = () => ({ body: "{}" }),
): Promise<LoopbackServer> {
  let handler = initial;
  const requests: RecordedRequest[] = [];
  const server = http.createServer((req, res) => {
    const chunks: Buffer[] = [];
    req.on("data", (chunk: Buffer) => chunks.push(chunk));
    req.on("end", () => {
      const recorded: RecordedRequest = {
        method: req.method ?? "",
        url: req.url ?? "",
        headers: req.headers,
        body: Buffer.concat(chunks).toString("utf8"),
      };
      requests.push(recorded);
      void Promise.resolve(handler(recorded)).then((reply) => {
        if (reply.respond) {
          reply.respond(res);
          return;
        }
        const status = reply.status ?? 200;
        const headers = { "Content-Type": "application/json", ...reply.headers };
        const body = Buffer.from(reply.body ?? "", "utf8");
        if (reply.statusText === "") {
          // Node fills in a default reason phrase; an empty one needs a hand-written status line.
          const head = Object.entries({
            ...headers,
            "Content-Length": String(body.length),
            Connection: "close",
          })
            .map(([name, value]) => name + ": " + value + "\r\n")
            .join("");
          res.socket?.end(Buffer.concat([Buffer.from("HTTP/1.1 " + status + " \r\n" + head + "\r\n"), body]));
          return;
        }
        if (reply.statusText !== undefined) res.statusMessage = reply.statusText;
        res.writeHead(status, headers);
        res.end(body);
      });
    });
  });
  await new Promise<void>((resolve) => server.listen(0, "127.0.0.1", resolve));
  const { port } = server.address() as AddressInfo;
  return {
    origin: "http://127.0.0.1:" + port,
    requests,
    setHandler(next) {
      handler = next;
    },
    close: () =>
      new Promise<void>((resolve) => {
        server.closeAllConnections();
        server.close(() => resolve());
      }),
  };
}

/** A loopback port with nothing listening on it. */
export async function closedPortOrigin(): Promise<string> {
  const server = http.createServer();
  await new Promise<void>((resolve) => server.listen(0, "127.0.0.1", resolve));
  const { port } = server.address() as AddressInfo;
  await new Promise<void>((resolve) => server.close(() => resolve()));
  return "http://127.0.0.1:" + port;
}
