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
