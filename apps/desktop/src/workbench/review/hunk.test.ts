import { describe, expect, it } from "vitest";

import { HUNK_CONFIRM_LINES, hunkNeedsConfirm, hunksRevertible, reverseHunk } from "./hunk";

const HEAD = "diff --git a/f b/f\nindex 1..2 100644\n--- a/f\n+++ b/f\n";
// Three hunks; the middle one removes a "-- x" line, which must not end it early.
const THREE =
  HEAD +
  "@@ -1,2 +1,2 @@ fn a\n-one\n+1\n two\n" +
  "@@ -10,3 +10,2 @@\n ten\n--- x\n eleven\n" +
  "@@ -20,2 +19,3 @@\n twenty\n+new\n end\n";

describe("reverseHunk", () => {
  it.each([
    { name: "first hunk", diff: THREE, index: 0, hunk: "@@ -1,2 +1,2 @@\n+one\n-1\n two\n", changed: 2 },
    {
      name: "middle hunk",
      diff: THREE,
      index: 1,
      hunk: "@@ -10,2 +10,3 @@\n ten\n+-- x\n eleven\n",
      changed: 1,
    },
    {
      name: "last hunk",
      diff: THREE,
      index: 2,
      hunk: "@@ -19,3 +20,2 @@\n twenty\n-new\n end\n",
      changed: 1,
    },
    { name: "no such hunk", diff: THREE, index: 3, hunk: null },
    {
      name: "a last line without a newline keeps its marker after the same line",
      diff:
        HEAD + "@@ -1,2 +1,2 @@\n a\n-b\n\\ No newline at end of file\n+c\n\\ No newline at end of file\n",
      index: 0,
      hunk: "@@ -1,2 +1,2 @@\n a\n+b\n\\ No newline at end of file\n-c\n\\ No newline at end of file\n",
      changed: 2,
    },
    {
      name: "CRLF lines keep their carriage returns",
      diff: HEAD + "@@ -1,2 +1,2 @@ ctx\r\n a\r\n-b\r\n+c\r\n",
      index: 0,
      hunk: "@@ -1,2 +1,2 @@\n a\r\n+b\r\n-c\r\n",
      changed: 2,
    },
    {
      name: "a renamed file: its rename lines are not part of the hunk",
      diff:
        "diff --git a/old.txt b/new.txt\nsimilarity index 90%\nrename from old.txt\nrename to new.txt\n" +
        "--- a/old.txt\n+++ b/new.txt\n@@ -3 +3 @@\n-x\n+y\n",
      index: 0,
      hunk: "@@ -3,1 +3,1 @@\n+x\n-y\n",
      changed: 2,
    },
    {
      name: "counts that do not match the body give nothing",
      diff: HEAD + "@@ -1,3 +1,3 @@\n a\n-b\n+c\n",
      index: 0,
      hunk: null,
    },
  ])("$name", ({ diff, index, hunk, changed }) => {
    const reversed = reverseHunk(diff, index);
    expect(reversed?.hunk ?? null).toBe(hunk);
    if (reversed) expect(reversed.changed).toBe(changed);
  });
});

describe("hunksRevertible", () => {
  it.each([
    { name: "a change inside a file", diff: THREE, ok: true },
    {
      name: "a new file is one hunk: the file's own undo",
      diff: "new file mode 100644\n--- /dev/null\n+++ b/f\n@@ -0,0 +1 @@\n+a\n",
      ok: false,
    },
    {
      name: "a deleted file",
      diff: "deleted file mode 100644\n--- a/f\n+++ /dev/null\n@@ -1 +0,0 @@\n-a\n",
      ok: false,
    },
    { name: "a binary file has no hunks", diff: HEAD + "Binary files a/f and b/f differ\n", ok: false },
  ])("$name", ({ diff, ok }) => expect(hunksRevertible(diff)).toBe(ok));
});

it("asks first above the line threshold only", () => {
  expect([HUNK_CONFIRM_LINES, HUNK_CONFIRM_LINES + 1].map(hunkNeedsConfirm)).toEqual([false, true]);
});
