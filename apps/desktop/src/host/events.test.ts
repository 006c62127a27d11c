import { describe, expect, it } from "vitest";

import { parseEngineEvent, parseFilesDropped } from "./events";

describe("parseEngineEvent", () => {
  it.each<[string, string, unknown]>([
    [
      "killed",
      '{"event":"engine-exited","detail":{"code":137,"signal":9}}',
      { kind: "exited", code: 137, signal: 9 },
    ],
    [
      "exit code",
      '{"event":"engine-exited","detail":{"code":3,"signal":null}}',
      { kind: "exited", code: 3, signal: null },
    ],
    [
      "restarted",
      '{"event":"engine-restarted","detail":{"url":"http://127.0.0.1:5","password":"ab"}}',
      { kind: "restarted", connection: { url: "http://127.0.0.1:5", password: "ab" } },
    ],
    ["restart without address", '{"event":"engine-restarted","detail":{}}', null],
    [
      "gave up",
      '{"event":"engine-failed","detail":{"error":"boom"}}',
      { kind: "failed", error: "boom", repeatedExit: false },
    ],
    [
      "gave up on an engine that kept ending",
      '{"event":"engine-failed","detail":{"cause":"repeated-exit","error":"最后一次退出：退出码 1"}}',
      { kind: "failed", error: "最后一次退出：退出码 1", repeatedExit: true },
    ],
    ["unknown event", '{"event":"other","detail":{}}', null],
    ["not JSON", "engine-exited", null],
  ])("%s", (_name, text, event) => {
    expect(parseEngineEvent(text)).toEqual(event);
  });
});

describe("files dropped on the window", () => {
  it.each<[string, unknown]>([
    [
      JSON.stringify({
        event: "files-dropped",
        detail: {
          files: [
            { path: "/h/a.txt", folder: false, size: 5, binary: false },
            { path: "/h/shot.txt", folder: false, size: 9, binary: true, image: "image/png" },
            { path: "/h/gone", unreadable: true },
            { size: 1 },
          ],
        },
      }),
      [
        { path: "/h/a.txt", folder: false, size: 5, binary: false, unreadable: false, image: null },
        { path: "/h/shot.txt", folder: false, size: 9, binary: true, unreadable: false, image: "image/png" },
        { path: "/h/gone", folder: false, size: 0, binary: false, unreadable: true, image: null },
      ],
    ],
    [JSON.stringify({ event: "engine-exited", detail: {} }), null],
    [JSON.stringify({ event: "files-dropped", detail: { files: "x" } }), null],
    ["{", null],
  ])("%s", (text, expected) => {
    expect(parseFilesDropped(text)).toEqual(expected);
  });
});
