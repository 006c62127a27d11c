import { describe, expect, it } from "vitest";

import { EventStreamReader } from "./event-stream";
import { framePayload } from "./frames";

const encoder = new TextEncoder();

function readAll(chunks: Uint8Array[]): unknown[] {
  const events: unknown[] = [];
  const reader = new EventStreamReader((event) => events.push(event));
  for (const chunk of chunks) reader.push(chunk);
  reader.end();
  return events;
}

/** Every way of cutting the bytes in two, plus one byte per chunk. */
function splits(bytes: Uint8Array): Uint8Array[][] {
  const ways: Uint8Array[][] = [];
  for (let at = 0; at <= bytes.length; at++) ways.push([bytes.slice(0, at), bytes.slice(at)]);
  ways.push(Array.from(bytes, (byte) => Uint8Array.of(byte)));
  return ways;
}

describe("event stream framing", () => {
  it.each<[string, string, unknown[]]>([
    ["two frames", 'data: {"a":1}\n\ndata: {"b":2}\n\n', [{ a: 1 }, { b: 2 }]],
    ["no blank after data:", 'data:{"a":1}\n\n', [{ a: 1 }]],
    ["two data lines joined", 'data: {"a":\ndata: [1,2]}\n\n', [{ a: [1, 2] }]],
    ["other fields ignored", 'event: x\nid: 7\n: comment\ndata: {"c":3}\nretry: 5\n\n', [{ c: 3 }]],
    ["no data line skipped", 'event: ping\n\ndata: {"d":4}\n\n', [{ d: 4 }]],
    ["white space frame skipped", ' \t \n\ndata:   \n\ndata: {"e":5}\n\n', [{ e: 5 }]],
    ["broken JSON skipped", 'data: {oops\n\ndata: {"f":6}\n\n', [{ f: 6 }]],
    ["CRLF pairs do not split", 'data: {"a":1}\r\n\r\ndata: {"b":2}\r\n\r\n\n\n', []],
    ["three line feeds", 'data: {"a":1}\n\n\ndata: {"b":2}\n\n', [{ a: 1 }, { b: 2 }]],
    ["unterminated last frame dropped", 'data: {"a":1}\n\ndata: {"b":2}\n', [{ a: 1 }]],
    ["multi-byte text", 'data: {"t":"你好😀é"}\n\ndata: {"u":"ü"}\n\n', [{ t: "你好😀é" }, { u: "ü" }]],
  ])("%s, split at every byte", (_name, raw, expected) => {
    for (const chunks of splits(encoder.encode(raw))) {
      expect(readAll(chunks)).toEqual(expected);
    }
  });

  it("replaces invalid UTF-8 instead of failing", () => {
    const bytes = Uint8Array.of(...encoder.encode('data: {"t":"a'), 0xff, ...encoder.encode('b"}\n\n'));
    expect(readAll([bytes])).toEqual([{ t: "a\uFFFDb" }]);
  });

  it.each<[string, string | null]>([
    ["data: a\ndata: b", "a\nb"],
    ["data:    x  ", "x"],
    ["data:", null],
    ["event: x", null],
    ["id: 1\ndata:  y\n", "y"],
  ])("payload of %j is %j", (frame, payload) => {
    expect(framePayload(frame)).toBe(payload);
  });
});
