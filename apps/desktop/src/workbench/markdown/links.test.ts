import { describe, expect, it } from "vitest";

import { linkTarget, needsConfirm } from "./links";

const WS = "/home/u/proj";

describe("link targets", () => {
  it.each([
    ["https://example.com/a?b=1", { kind: "web", url: "https://example.com/a?b=1" }],
    ["HTTP://Example.com", { kind: "web", url: "http://example.com/" }],
    ["javascript:alert(1)", { kind: "none" }],
    [" JavaScript:alert(1)", { kind: "none" }],
    ["data:text/html,<script>x</script>", { kind: "none" }],
    ["mailto:a@b.c", { kind: "none" }],
    ["vscode://file/x", { kind: "none" }],
    ["C:\\Windows\\x", { kind: "none" }],
    ["//evil.example/x", { kind: "none" }],
    ["#section", { kind: "none" }],
    ["http://", { kind: "none" }],
    ["src/app.ts", { kind: "file", path: "src/app.ts" }],
    ["./src/../lib/a%20b.ts#L10", { kind: "file", path: "lib/a b.ts" }],
    ["../outside.txt", { kind: "none" }],
    ["/home/u/proj/README.md", { kind: "file", path: "README.md" }],
    ["/home/u/project2/x", { kind: "none" }],
    ["/etc/passwd", { kind: "none" }],
    ["file:///home/u/proj/src/a.ts", { kind: "file", path: "src/a.ts" }],
    ["file:///home/u/proj/../secret", { kind: "none" }],
    ["file://host/home/u/proj/a", { kind: "none" }],
  ])("%s", (raw, target) => expect(linkTarget(raw, WS)).toEqual(target));

  // Each of these reads as a scheme, a host or a control character only once decoded, or once
  // the browser cleans the href up; none may become a followable link.
  it.each([
    ["%6Aavascript:alert(1)"],
    ["%6A%61%76%61script:alert(1)"],
    ["%20javascript:alert(1)"],
    ["%09javascript:alert(1)"],
    ["java%09script:alert(1)"],
    ["java%0Ascript:alert(1)"],
    ["java\tscript:alert(1)"],
    ["./javascript:alert(1)"],
    ["src/../javascript:alert(1)"],
    ["data%3Atext/html,<script>x</script>"],
    ["http%3A//evil.example/"],
    ["file%3A///etc/passwd"],
    ["%2F%2Fevil.example/x"],
    ["\\\\evil.example\\x"],
    ["%5C%5Cevil.example/x"],
  ])("hostile link %s is not followed", (raw) => expect(linkTarget(raw, WS)).toEqual({ kind: "none" }));

  it.each([
    ["docs/%E8%AF%B4%E6%98%8E.md", { kind: "file", path: "docs/说明.md" }],
    ["https://example.com/a%3Ab", { kind: "web", url: "https://example.com/a%3Ab" }],
  ])("encoded but harmless %s still works", (raw, target) => expect(linkTarget(raw, WS)).toEqual(target));

  it("has no workspace files without a workspace", () => {
    expect(linkTarget("src/a.ts", "")).toEqual({ kind: "none" });
  });

  it.each([
    ["https://example.com", "https://example.com/", false],
    ["https://example.com/a b", "https://example.com/a%20b", false],
    ["官网", "https://example.com/", true],
    ["https://example.com", "https://evil.example/", true],
  ])("link text %s for %s is shown first: %s", (text, url, ask) => expect(needsConfirm(text, url)).toBe(ask));
});
