import { describe, expect, it } from "vitest";

import { finderOf } from "../finder/open";
import { settle } from "../testing/async";
import { harness } from "../turns/test-kit";
import { installDrafts, readDrafts, type Drafts, type DraftStore } from "./drafts";

const image = { id: "img-1", mime: "image/png", name: "s.png", size: 4, url: "data:image/png;base64,iVBO" };
const mention = { path: "notes/a.md", folder: false };

function setup(stored: unknown = null) {
  const h = harness();
  const saved: Drafts[] = [];
  const store: DraftStore = {
    load: async () => stored,
    save: async (d) => void saved.push(structuredClone(d)),
  };
  const c = h.k.wb.state.conversation;
  c.conversations.value = ["t1", "t2"].map((id) => ({
    id,
    title: id,
    created_at: 0,
    updated_at: 0,
    messages: [],
  })) as never;
  c.openId.value = "t1";
  const uninstall = installDrafts(h.k.wb, store);
  return { h, c, saved, uninstall, finder: finderOf(h.k.wb) };
}

describe("composer drafts", () => {
  it("keeps each tab's text, mentions and images while another is open", async () => {
    const { c, finder } = setup();
    await settle();
    c.composerText.value = "看 @notes/a.md";
    finder.mentions.value = [mention];
    c.composerImages.value = [image];
    c.openId.value = "t2";
    expect([c.composerText.value, finder.mentions.value, c.composerImages.value]).toEqual(["", [], []]);
    c.composerText.value = "other";
    c.openId.value = "t1";
    expect([c.composerText.value, finder.mentions.value, c.composerImages.value]).toEqual([
      "看 @notes/a.md",
      [mention],
      [image],
    ]);
    c.openId.value = "t2";
    expect(c.composerText.value).toBe("other");
  });

  it("saves a moment after a change, and what was saved comes back in the open tab after a restart", async () => {
    const first = setup();
    await settle();
    first.c.composerText.value = "draft";
    first.c.composerImages.value = [image];
    first.c.openId.value = "t2";
    first.c.composerText.value = "second";
    expect(first.saved).toEqual([]);
    first.h.fireTimers();
    await settle();
    const stored = first.saved.at(-1);
    expect(stored).toEqual({
      t1: { text: "draft", mentions: [], images: [image] },
      t2: { text: "second", mentions: [], images: [] },
    });
    first.uninstall();

    const again = setup(stored);
    await settle();
    expect([again.c.composerText.value, again.c.composerImages.value]).toEqual(["draft", [image]]);
  });

  it("reads only well-formed drafts", () => {
    expect(
      readDrafts({
        a: {
          text: "x",
          mentions: [{ path: 1 }, mention],
          images: [{ ...image, url: "javascript:1" }, image],
        },
        b: { text: "" },
        c: "nope",
        d: { mentions: [] },
      }),
    ).toEqual({ a: { text: "x", mentions: [mention], images: [image] } });
    expect(readDrafts(null)).toEqual({});
  });
});
