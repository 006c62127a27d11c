import { describe, expect, it } from "vitest";

import { followsAfterScroll, isScrollKey, type ScrollFacts } from "./thread-follow";

const far = { distanceFromEnd: 400, ours: false, byUser: false, contentJustChanged: false };

describe("followsAfterScroll", () => {
  it.each<[string, boolean, ScrollFacts, boolean]>([
    ["the user scrolls away", true, { ...far, byUser: true, contentJustChanged: true }, false],
    ["a scroll bar drag with nothing arriving", true, far, false],
    // The browser clamped the view when the end got shorter; more messages came before the event.
    ["the browser moves the view as the content changes", true, { ...far, contentJustChanged: true }, true],
    ["the thread's own scrolling", true, { ...far, ours: true }, true],
    ["the thread's own scrolling while not following", false, { ...far, ours: true }, false],
    ["back near the end, by anyone", false, { ...far, distanceFromEnd: 20, contentJustChanged: true }, true],
    ["not following stays so while content changes", false, { ...far, contentJustChanged: true }, false],
  ])("%s", (_name, following, scroll, follows) => {
    expect(followsAfterScroll(following, scroll)).toBe(follows);
  });
});

describe("isScrollKey", () => {
  it.each<[string, string, boolean, boolean]>([
    ["PageUp", "DIV", false, true],
    ["ArrowDown", "DIV", false, true],
    [" ", "DIV", false, true],
    // Answering a permission card from the keyboard is no scrolling away.
    [" ", "BUTTON", false, false],
    ["Enter", "DIV", false, false],
    ["ArrowUp", "TEXTAREA", false, false],
    ["End", "DIV", true, false],
  ])("%s on %s (editable %s)", (key, tag, editable, scrolls) => {
    expect(isScrollKey(key, tag, editable)).toBe(scrolls);
  });
});
