import { describe, expect, it } from "vitest";

import { admitImages, IMAGE_SIZE_LIMIT, imageBlock } from "./images";

const file = (name: string, type: string, size = 1000) => ({ name, type, size });

describe("image limits", () => {
  it.each([
    [
      "the four types",
      0,
      [
        file("a.png", "image/png"),
        file("b.jpg", "image/jpeg"),
        file("c.gif", "image/gif"),
        file("d.webp", "image/webp"),
      ],
      [0, 1, 2, 3],
      [],
    ],
    [
      "other types, by name",
      0,
      [
        file("a.svg", "image/svg+xml"),
        file("b.bmp", "image/bmp"),
        file("c.txt", ""),
        file("d.png", "image/png"),
      ],
      [3],
      [
        "只能添加 PNG、JPEG、GIF 或 WebP 图片：a.svg",
        "只能添加 PNG、JPEG、GIF 或 WebP 图片：b.bmp",
        "只能添加 PNG、JPEG、GIF 或 WebP 图片：c.txt",
      ],
    ],
    [
      "exactly 10 MB, and a byte more",
      0,
      [file("a.png", "image/png", IMAGE_SIZE_LIMIT), file("b.png", "image/png", IMAGE_SIZE_LIMIT + 1)],
      [0],
      ["每张图片不能超过 10 MB：b.png"],
    ],
    [
      "up to the eighth image of the message",
      6,
      [file("7.png", "image/png"), file("8.png", "image/png"), file("9.png", "image/png")],
      [0, 1],
      ["每条消息最多 8 张图片：9.png"],
    ],
    [
      "a refused file does not count",
      7,
      [file("big.png", "image/png", IMAGE_SIZE_LIMIT * 2), file("8.png", "image/png")],
      [1],
      ["每张图片不能超过 10 MB：big.png"],
    ],
    ["a pasted image without a name", 8, [file("", "image/png")], [], ["每条消息最多 8 张图片：未命名文件"]],
  ])("%s", (_name, held, offered, taken, refusals) => {
    expect(admitImages(held, offered)).toEqual({ taken, refusals });
  });

  it.each([
    [0, false, false, null],
    [1, true, true, null],
    [1, false, true, "当前模型不支持图片"],
    [2, true, false, "图片只能发给工作区中的内核会话"],
  ])("%i images, model takes images %s, engine %s: %s", (count, takes, engine, expected) => {
    expect(imageBlock(count, takes, engine)).toBe(expected);
  });
});
