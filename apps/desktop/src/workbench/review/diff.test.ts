import { describe, expect, it } from "vitest";

import { parseDiff, splitRows, type DiffLine } from "./diff";

// Compact form of a parsed line: kind, old number, new number, text.
const row = (l: DiffLine) => [l.kind, l.oldNo, l.newNo, l.text];

const HEADER = "diff --git a/f b/f\nindex 1..2 100644\n--- a/f\n+++ b/f\n";

describe("parseDiff", () => {
  it.each([
    {
      name: "the file's header lines are left out; a hunk numbers its lines from its starts",
      text: HEADER + "@@ -10,3 +12,3 @@ fn main()\n ctx\n-old\n+new\n ctx2\n",
      rows: [
        ["hunk", null, null, "@@ -10,3 +12,3 @@ fn main()"],
        ["same", 10, 12, "ctx"],
        ["del", 11, null, "old"],
        ["add", null, 13, "new"],
        ["same", 12, 14, "ctx2"],
      ],
    },
    {
      name: "a removed '-- x' and an added '++ y' inside a hunk are content, not headers",
      text: HEADER + "@@ -1,3 +1,3 @@\n--- comment\n+++ x\n same\n--- two\n+++ y\n",
      rows: [
        ["hunk", null, null, "@@ -1,3 +1,3 @@"],
        ["del", 1, null, "-- comment"],
        ["add", null, 1, "++ x"],
        ["same", 2, 2, "same"],
        ["del", 3, null, "-- two"],
        ["add", null, 3, "++ y"],
      ],
    },
    {
      name: "a second file's headers after a finished hunk are headers again",
      text: "@@ -1 +1 @@\n-a\n+b\n--- a/g\n+++ b/g\n@@ -5 +5 @@\n-c\n+d\n",
      rows: [
        ["hunk", null, null, "@@ -1 +1 @@"],
        ["del", 1, null, "a"],
        ["add", null, 1, "b"],
        ["hunk", null, null, "@@ -5 +5 @@"],
        ["del", 5, null, "c"],
        ["add", null, 5, "d"],
      ],
    },
    {
      name: "the no-newline marker is meta and does not move the counters",
      text: "@@ -1,2 +1,2 @@\n a\n-b\n\\ No newline at end of file\n+c\n\\ No newline at end of file\n",
      rows: [
        ["hunk", null, null, "@@ -1,2 +1,2 @@"],
        ["same", 1, 1, "a"],
        ["del", 2, null, "b"],
        ["meta", null, null, "\\ No newline at end of file"],
        ["add", null, 2, "c"],
        ["meta", null, null, "\\ No newline at end of file"],
      ],
    },
    {
      name: "an '@@' line without the hunk form is a hunk row that leaves the counters",
      text: "@@ -3 +4 @@\n x\n@@ broken @@\n y\n\n",
      rows: [
        ["hunk", null, null, "@@ -3 +4 @@"],
        ["same", 3, 4, "x"],
        ["hunk", null, null, "@@ broken @@"],
        ["same", 4, 5, "y"],
      ],
    },
    {
      name: "a new file's synthesised diff",
      text: "diff --git a/n b/n\nnew file mode 100644\n--- /dev/null\n+++ b/n\n@@ -0,0 +1,2 @@\n+one\n+two\n",
      rows: [
        ["hunk", null, null, "@@ -0,0 +1,2 @@"],
        ["add", null, 1, "one"],
        ["add", null, 2, "two"],
      ],
    },
    {
      name: "a rename says so; its mode and index lines do not show",
      text: "diff --git a/o b/n\nold mode 100644\nnew mode 100755\nsimilarity index 90%\nrename from o\nrename to n\nindex 1..2\n--- a/o\n+++ b/n\n@@ -1 +1 @@\n-a\n+b\n",
      rows: [
        ["meta", null, null, "similarity index 90%"],
        ["meta", null, null, "rename from o"],
        ["meta", null, null, "rename to n"],
        ["hunk", null, null, "@@ -1 +1 @@"],
        ["del", 1, null, "a"],
        ["add", null, 1, "b"],
      ],
    },
  ])("$name", ({ text, rows }) => {
    expect(parseDiff(text).map(row)).toEqual(rows);
  });
});

describe("splitRows", () => {
  const side = (l: DiffLine | null) => (l ? `${l.kind}:${l.text}` : "-");
  const show = (text: string) =>
    splitRows(parseDiff(text)).map((r) =>
      r.kind === "full" ? r.line.text : `${side(r.left)} | ${side(r.right)}`,
    );

  it.each([
    {
      name: "two deletions then three additions pair up, the third with an empty left",
      text: "@@ -1,2 +1,3 @@\n-a\n-b\n+c\n+d\n+e\n",
      rows: ["@@ -1,2 +1,3 @@", "del:a | add:c", "del:b | add:d", "- | add:e"],
    },
    {
      name: "an addition after a context line has an empty left; context shows on both sides",
      text: "@@ -1 +1,2 @@\n x\n+y\n",
      rows: ["@@ -1 +1,2 @@", "same:x | same:x", "- | add:y"],
    },
    {
      name: "more deletions than additions leave the right side empty",
      text: "@@ -1,2 +1 @@\n-a\n-b\n+c\n",
      rows: ["@@ -1,2 +1 @@", "del:a | add:c", "del:b | -"],
    },
  ])("$name", ({ text, rows }) => {
    expect(show(text)).toEqual(rows);
  });
});
