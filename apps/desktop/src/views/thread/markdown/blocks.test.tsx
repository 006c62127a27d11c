import { describe, expect, it } from "vitest";

import { parseMarkdown } from "../../../workbench/markdown/parse";
import { renderMarkdown } from "./blocks";
import { treeText } from "./tree-text";

const draw = (markdown: string, caret = false) => treeText(renderMarkdown(parseMarkdown(markdown), caret));

describe("Markdown drawn as elements", () => {
  it.each([
    [
      "heading and list with strong and code",
      "## 结构\n\n- **src/**：代码\n- `lib`",
      '<h2 class="md-h">结构</h2><ul class="md-list"><li><strong>src/</strong>：代码</li><li><code class="md-code">lib</code></li></ul>',
    ],
    [
      "emphasis, strong, strikethrough, inline code; soft breaks kept",
      "*em* **strong** ~~gone~~ `code`\nnext",
      '<p class="md-p"><em>em</em> <strong>strong</strong> <del>gone</del> <code class="md-code">code</code>\nnext</p>',
    ],
    [
      "fenced code",
      "```ts\nconst a = 1;\n```",
      '<CodeBlock language="ts" code="const a = 1;" caret=false></CodeBlock>',
    ],
    ["indented code", "    a\n    b", '<CodeBlock language="" code="a\\nb" caret=false></CodeBlock>'],
    ["block quote", "> quote", '<blockquote class="md-quote"><p class="md-p">quote</p></blockquote>'],
    [
      "nested lists",
      "1. one\n2. two\n   - nested",
      '<ol class="md-list" start=1><li>one</li><li>two<ul class="md-list"><li>nested</li></ul></li></ol>',
    ],
    [
      "loose ordered list keeps its start and paragraphs",
      "3. three\n\n4. four",
      '<ol class="md-list" start=3><li><p class="md-p">three</p></li><li><p class="md-p">four</p></li></ol>',
    ],
    [
      "task list: checkboxes drawn, not clickable",
      "- [ ] todo\n- [x] done",
      '<ul class="md-list"><li class="md-task"><input type="checkbox" checked=false disabled aria-label="未完成"></input>todo</li>' +
        '<li class="md-task"><input type="checkbox" checked disabled aria-label="已完成"></input>done</li></ul>',
    ],
    [
      "table with alignment and inline code",
      "| a | b |\n|:--|--:|\n| 1 | `x\\|y` |",
      '<div class="md-table-scroll" tabIndex=0><table class="md-table"><thead><tr><th style={"textAlign":"left"}>a</th><th style={"textAlign":"right"}>b</th></tr></thead>' +
        '<tbody><tr><td style={"textAlign":"left"}>1</td><td style={"textAlign":"right"}><code class="md-code">x|y</code></td></tr></tbody></table></div>',
    ],
    ["thematic break", "a\n\n---", '<p class="md-p">a</p><hr class="md-hr"></hr>'],
    [
      "links, autolinks and literal autolinks",
      '[site](https://example.com "t") <https://a.example/x> www.example.com main.rs',
      '<p class="md-p"><ReplyLink url="https://example.com" text="site">site</ReplyLink> ' +
        '<ReplyLink url="https://a.example/x" text="https://a.example/x">https://a.example/x</ReplyLink> ' +
        '<ReplyLink url="http://www.example.com" text="www.example.com">www.example.com</ReplyLink> main.rs</p>',
    ],
    [
      "reference links resolve within the reply",
      "[ref][r] [none][x]\n\n[r]: https://r.example",
      '<p class="md-p"><ReplyLink url="https://r.example" text="ref">ref</ReplyLink> [none][x]</p>',
    ],
    [
      "raw script block is text",
      "<script>alert(1)</script>",
      '<p class="md-p"><script>alert(1)</script></p>',
    ],
    [
      "raw inline img is text",
      "a <img src=x onerror=alert(1)> b",
      '<p class="md-p">a <img src=x onerror=alert(1)> b</p>',
    ],
    [
      "a javascript: link goes through the link rules (which refuse it)",
      "[x](javascript:alert(1))",
      '<p class="md-p"><ReplyLink url="javascript:alert(1)" text="x">x</ReplyLink></p>',
    ],
    [
      "a remote image is a link, never fetched",
      "![logo](https://example.com/a.png)",
      '<p class="md-p"><ReplyLink url="https://example.com/a.png" text="图片：logo" image>图片：logo</ReplyLink></p>',
    ],
    [
      "an unclosed fence is code",
      "x\n```sh\nls\nrm",
      '<p class="md-p">x</p><CodeBlock language="sh" code="ls\\nrm" caret=false></CodeBlock>',
    ],
    ["an unclosed strong mark is text", "a **bold", '<p class="md-p">a **bold</p>'],
  ])("%s", (_name, markdown, tree) => expect(draw(markdown)).toBe(tree));

  it.each([
    [
      "after the last text of a list",
      "- a\n- b",
      '<ul class="md-list"><li>a</li><li>b<span class="caret"></span></li></ul>',
    ],
    ["inside a code block still open", "```\nls", '<CodeBlock language="" code="ls" caret></CodeBlock>'],
    [
      "after a table, which holds none",
      "| a |\n|---|\n| 1 |",
      '<div class="md-table-scroll" tabIndex=0><table class="md-table"><thead><tr><th>a</th></tr></thead><tbody><tr><td>1</td></tr></tbody></table></div><span class="caret"></span>',
    ],
  ])("the streaming caret goes %s", (_name, markdown, tree) => expect(draw(markdown, true)).toBe(tree));
});
