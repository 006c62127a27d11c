// A parsed reply drawn as elements. Every piece of the reply ends up as a text child; raw HTML
// in the reply was never read as markup and shows as the text it is.
import type { ComponentChildren } from "preact";

import type { MdNode } from "../../../workbench/markdown/parse";
import { CodeBlock } from "./CodeBlock";
import { ReplyLink } from "./ReplyLink";

const CARET = <span class="caret" aria-hidden="true" />;
/** Blocks that draw no text of their own to put the caret after. */
const NO_CARET = new Set(["hr", "table_open"]);
const BARE_LINK = /^(https?:\/\/|www\.)/i;

/** The text a node reads as, marks left out. */
function plainText(nodes: MdNode[]): string {
  return nodes.map((n) => (n.children.length ? plainText(n.children) : n.token.content)).join("");
}

function alignOf(node: MdNode): { textAlign: "left" | "right" | "center" } | undefined {
  const match = /text-align:(left|right|center)/.exec(String(node.token.attrGet("style") ?? ""));
  return match ? { textAlign: match[1] as "left" } : undefined;
}

function inline(node: MdNode, key: number): ComponentChildren {
  const { token, children } = node;
  switch (token.type) {
    case "softbreak":
      return "\n";
    case "hardbreak":
      return <br key={key} />;
    case "code_inline":
      return (
        <code key={key} class="md-code">
          {token.content}
        </code>
      );
    case "em_open":
      return <em key={key}>{inlines(children)}</em>;
    case "strong_open":
      return <strong key={key}>{inlines(children)}</strong>;
    case "s_open":
      return <del key={key}>{inlines(children)}</del>;
    case "link_open":
      // Bare words that only look like domains ("main.rs") stay words, as GitHub reads them.
      if (token.markup === "linkify" && !BARE_LINK.test(plainText(children))) return inlines(children);
      return (
        <ReplyLink key={key} url={String(token.attrGet("href") ?? "")} text={plainText(children)}>
          {inlines(children)}
        </ReplyLink>
      );
    case "image": {
      // Images are never fetched: one is a link to its address, followed like any other.
      const label = "图片：" + token.content;
      return (
        <ReplyLink key={key} url={String(token.attrGet("src") ?? "")} text={label} image>
          {label}
        </ReplyLink>
      );
    }
    default:
      return token.content;
  }
}

function inlines(nodes: MdNode[], caret = false): ComponentChildren[] {
  const out = nodes.map(inline);
  if (caret) out.push(CARET);
  return out;
}

/** The inline content of a block: its one "inline" child. */
function content(node: MdNode, caret: boolean): ComponentChildren[] {
  return inlines(node.children[0]?.children ?? [], caret);
}

function listItems(list: MdNode, caret: boolean): ComponentChildren[] {
  const last = list.children.length - 1;
  return list.children.map((item, i) => {
    const checked = item.checked ?? null;
    return (
      <li key={i} class={checked === null ? undefined : "md-task"}>
        {checked === null ? null : (
          <input type="checkbox" checked={checked} disabled aria-label={checked ? "已完成" : "未完成"} />
        )}
        {blocks(item.children, caret && i === last)}
      </li>
    );
  });
}

function cells(row: MdNode): ComponentChildren[] {
  return row.children.map((cell, i) => {
    const Tag = cell.token.tag as "td";
    return (
      <Tag key={i} style={alignOf(cell)}>
        {content(cell, false)}
      </Tag>
    );
  });
}

function table(node: MdNode, key: number): ComponentChildren {
  return (
    <div key={key} class="md-table-scroll" tabIndex={0}>
      <table class="md-table">
        {node.children.map((section, s) => {
          const Section = section.token.tag as "tbody";
          return (
            <Section key={s}>
              {section.children.map((row, r) => (
                <tr key={r}>{cells(row)}</tr>
              ))}
            </Section>
          );
        })}
      </table>
    </div>
  );
}

/** One block; `caret` goes at the end of its last text. */
function block(node: MdNode, key: number, caret: boolean): ComponentChildren {
  const { token } = node;
  switch (token.type) {
    case "paragraph_open":
      // The paragraphs of a tight list's items have no box of their own.
      return token.hidden ? (
        content(node, caret)
      ) : (
        <p key={key} class="md-p">
          {content(node, caret)}
        </p>
      );
    case "heading_open": {
      const Tag = token.tag as "h1";
      return (
        <Tag key={key} class="md-h">
          {content(node, caret)}
        </Tag>
      );
    }
    case "hr":
      return <hr key={key} class="md-hr" />;
    case "blockquote_open":
      return (
        <blockquote key={key} class="md-quote">
          {blocks(node.children, caret)}
        </blockquote>
      );
    case "bullet_list_open":
      return (
        <ul key={key} class="md-list">
          {listItems(node, caret)}
        </ul>
      );
    case "ordered_list_open":
      return (
        <ol key={key} class="md-list" start={Number(token.attrGet("start") ?? 1)}>
          {listItems(node, caret)}
        </ol>
      );
    case "fence":
    case "code_block":
      return (
        <CodeBlock
          key={key}
          language={token.info.trim().split(/\s+/)[0] ?? ""}
          code={token.content.replace(/\n$/, "")}
          caret={caret}
        />
      );
    case "table_open":
      return table(node, key);
    default:
      return (
        <p key={key} class="md-p">
          {token.content}
          {caret ? CARET : null}
        </p>
      );
  }
}

function blocks(nodes: MdNode[], caret: boolean): ComponentChildren[] {
  const last = nodes.length - 1;
  const out = nodes.map((node, i) => block(node, i, caret && i === last));
  // Nothing drawn yet that could hold it (an empty item), or a last block without text.
  if (caret && (last < 0 || NO_CARET.has(nodes[last].token.type))) out.push(CARET);
  return out;
}

/** The blocks of a parsed unit, with the streaming caret after its last text when `caret`. */
export function renderMarkdown(nodes: MdNode[], caret = false): ComponentChildren[] {
  return blocks(nodes, caret);
}
