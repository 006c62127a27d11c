// A fetch-compatible function over the host's HTTP client, driven in its five steps: open, send,
// read the body chunk by chunk (each chunk ends with a marker byte, 1 = the body has ended),
// cancel the request, cancel the body. The host applies its URL scope and follows redirects.
import { base64ToBytes, bytesToBase64 } from "./bytes";
import type { CommandArgs, WindowShellCommand } from "./command-names";
import { HostError, readHostError, TransportError } from "./host-error";
import { looseRecord } from "./json-reply";

export type WindowShellInvoke = <N extends WindowShellCommand>(
  name: N,
  args: CommandArgs<N>,
) => Promise<unknown>;

interface ResponseHead {
  status: number;
  statusText: string;
  url: string;
  headers: [string, string][];
  rid: number;
}

// The step replies, read where they enter. A request or body id the host did not send reads as
// -1, which no request has, so the steps after fail as for a request the host forgot.
function readId(value: unknown): number {
  return typeof value === "number" && Number.isInteger(value) ? value : -1;
}

function readHead(value: unknown): ResponseHead {
  const r = looseRecord(value) ?? {};
  const pairs = Array.isArray(r.headers) ? r.headers : [];
  return {
    status: typeof r.status === "number" ? r.status : 0,
    statusText: typeof r.statusText === "string" ? r.statusText : "",
    url: typeof r.url === "string" ? r.url : "",
    headers: pairs.flatMap((pair: unknown): [string, string][] =>
      Array.isArray(pair) && typeof pair[0] === "string" && typeof pair[1] === "string"
        ? [[pair[0], pair[1]]]
        : [],
    ),
    rid: readId(r.rid),
  };
}

const NULL_BODY_STATUSES = new Set([204, 205, 304]);

function abortError(signal: AbortSignal): unknown {
  return signal.reason ?? new DOMException("The operation was aborted.", "AbortError");
}

// Host failures reject the way a failed network request does, with the host's code beside.
function networkError(error: unknown, url: string): TypeError {
  const failure = error instanceof HostError ? error : readHostError(error);
  return new TransportError(failure.code, failure.message, url);
}

export function createHostFetch(invoke: WindowShellInvoke): typeof fetch {
  return async function hostFetch(input: RequestInfo | URL, init?: RequestInit): Promise<Response> {
    const request = new Request(input, init);
    const signal = init?.signal ?? request.signal;
    if (signal?.aborted) throw abortError(signal);

    const hasBody = request.method !== "GET" && request.method !== "HEAD";
    const body = hasBody ? new Uint8Array(await request.arrayBuffer()) : null;
    const rid = readId(
      await invoke("shell:http_open", {
        method: request.method,
        url: request.url,
        headers: [...request.headers.entries()],
        body: body && body.length > 0 ? bytesToBase64(body) : hasBody ? "" : null,
      }).catch((error) => {
        throw networkError(error, request.url);
      }),
    );

    let onAbort = (): void => {
      void invoke("shell:http_cancel", { rid });
    };
    signal?.addEventListener("abort", () => onAbort(), { once: true });

    const head = await new Promise<ResponseHead>((resolve, reject) => {
      onAbort = () => {
        void invoke("shell:http_cancel", { rid });
        reject(abortError(signal!));
      };
      invoke("shell:http_send", { rid }).then(
        (value) => resolve(readHead(value)),
        (error) => reject(networkError(error, request.url)),
      );
    });

    const bodyId = head.rid;
    let stream: ReadableStream<Uint8Array> | null = null;
    if (NULL_BODY_STATUSES.has(head.status)) {
      void invoke("shell:http_cancel_body", { rid: bodyId });
    } else {
      stream = new ReadableStream<Uint8Array>(
        {
          start(controller) {
            onAbort = () => {
              void invoke("shell:http_cancel_body", { rid: bodyId });
              controller.error(abortError(signal!));
            };
          },
          async pull(controller) {
            let framed: Uint8Array;
            try {
              const chunk = await invoke("shell:http_read", { rid: bodyId });
              framed = base64ToBytes(typeof chunk === "string" ? chunk : "");
            } catch (error) {
              controller.error(networkError(error, request.url));
              return;
            }
            if (signal?.aborted) return;
            if (framed.length === 0 || framed[framed.length - 1] === 1) {
              controller.close();
              return;
            }
            controller.enqueue(framed.subarray(0, framed.length - 1));
          },
          cancel() {
            void invoke("shell:http_cancel_body", { rid: bodyId });
          },
        },
        { highWaterMark: 0 },
      );
    }

    const headers = new Headers();
    for (const [name, value] of head.headers) {
      try {
        headers.append(name, value);
      } catch {
        // A header the page's Headers cannot hold (e.g. raw non-Latin-1 bytes) is left out.
      }
    }
    const response = new Response(stream, { status: head.status, statusText: head.statusText, headers });
    Object.defineProperty(response, "url", { value: head.url });
    Object.defineProperty(response, "redirected", { value: head.url !== request.url });
    return response;
  };
}
