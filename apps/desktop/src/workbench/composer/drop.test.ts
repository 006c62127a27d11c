import { describe, expect, it } from "vitest";

import type { Workbench } from "../context";
import { createDerived } from "../derived";
import { readInitialSettings } from "../settings/settings";
import { createWorkbenchState } from "../state";
import { fakeWorld } from "../testing/fakes";
import { droppedPaths, dropPlaced, insideWorkspace } from "./drop";
import type { PlacedFile } from "./dropped-file";

describe("dropped paths", () => {
  it.each<[string, string, string, string[]]>([
    [
      "a URI list",
      "file:///home/u/a.txt\r\nfile:///home/u/b%20c.md\r\n",
      "",
      ["/home/u/a.txt", "/home/u/b c.md"],
    ],
    ["comments and blank lines", "# from the file manager\n\nfile:///x\n", "", ["/x"]],
    ["localhost, not another host", "file://localhost/x\nfile://evil.example/y\nhttps://a/b", "", ["/x"]],
    [
      "file links of HTML when the list is empty",
      "",
      '<a href="file:///w/a.png">a</a><a href="https://x">x</a>',
      ["/w/a.png"],
    ],
    ["a broken escape", "file:///a%E0%A4", "", []],
  ])("%s", (_name, uriList, html, expected) => {
    expect(droppedPaths(uriList, html)).toEqual(expected);
  });

  it.each<[string, string, string | null]>([
    ["/w", "/w/src/a.ts", "src/a.ts"],
    ["/w/", "/w/notes/", "notes"],
    ["/w", "/w", null],
    ["/w", "/work/a", null],
    ["/w", "/w/../etc/passwd", null],
    ["", "/a", null],
  ])("%s holds %s: %s", (workspace, path, expected) => {
    expect(insideWorkspace(workspace, path)).toBe(expected);
  });
});

function workbench(): Workbench {
  const world = fakeWorld();
  const s = createWorkbenchState(readInitialSettings(world.deps.settings, world.deps.serviceOrigin));
  return { state: s, derived: createDerived(s), deps: world.deps };
}

const placed = (path: string, more: Partial<PlacedFile> = {}): PlacedFile => ({
  path,
  folder: false,
  size: 4,
  binary: true,
  unreadable: false,
  image: null,
  ...more,
});

describe("images dropped on the window", () => {
  const png = { image: "image/png" };
  const eight = Array.from({ length: 8 }, (_, i) => placed(`/out/${i}.png`, png));
  it.each<[string, PlacedFile[], string[], string | null, string[]]>([
    // name, dropped, images (name and data: URL), notice, asked about
    [
      "an image by its bytes, whatever its name",
      [placed("/out/shot.txt", png)],
      ["shot.txt data:image/png;base64,AQID"],
      null,
      [],
    ],
    ["a name that says image but bytes that do not", [placed("/out/fake.png")], [], null, ["fake.png"]],
    [
      "over 10 MB",
      [placed("/out/big.jpg", { image: "image/jpeg", size: 10 * 1024 * 1024 + 1 })],
      [],
      "每张图片不能超过 10 MB：big.jpg",
      [],
    ],
    [
      "a ninth",
      [...eight, placed("/out/ninth.gif", { image: "image/gif" })],
      eight.map((p) => p.path.slice(5) + " data:image/png;base64,AQID"),
      "每条消息最多 8 张图片：ninth.gif",
      [],
    ],
    [
      "the host cannot read it",
      [placed("/out/gone.webp", { image: "image/webp" })],
      [],
      "无法读取图片：gone.webp",
      [],
    ],
    [
      "changed since the drop",
      [placed("/out/swapped.png", { image: "image/gif" })],
      [],
      "无法读取图片：swapped.png",
      [],
    ],
  ])("%s", async (_name, dropped, images, notice, asked) => {
    const wb = workbench();
    const read = async (path: string) => {
      if (path.endsWith("gone.webp")) throw new Error("gone");
      return { mime: "image/png", data: "AQID" };
    };
    await dropPlaced(wb, dropped, read);
    const c = wb.state.conversation;
    expect(c.composerImages.value.map((i) => i.name + " " + i.url)).toEqual(images);
    expect(c.composerNotice.value).toBe(notice);
    expect(wb.state.views.dropAsk.value?.files.map((f) => f.name) ?? []).toEqual(asked);
  });
});
