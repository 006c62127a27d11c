// CommonMark with the GitHub tables, task lists, strikethrough and bare links, read into a tree of
// tokens. Raw HTML is not recognised (it stays text), and every link target is kept: which ones
// may be followed is decided where they are drawn. Nothing here produces markup.
import MarkdownIt, { type Token } from "markdown-it";

export interface MdNode {
  token: Token;
  children: MdNode[];
  /** A task list item: whether its box is ticked. */
  checked?: boolean;
}

function reader(fuzzy: boolean) {
  const md = new MarkdownIt("default", { html: false, linkify: true });
  md.validateLink = () => true;
  md.linkify.set({ fuzzyLink: fuzzy, fuzzyEmail: false });
  return md;
}
// Bare addresses without a scheme ("www.…") cost a search of every text: only where one may be.
const plain = reader(false);
const withBareLinks = reader(true);

const TASK = /^\[([ xX])\]\s/;

/** An item whose first paragraph starts with "[ ] " or "[x] " is a task; the box leaves the text. */
function markTask(item: MdNode | undefined, paragraph: MdNode | undefined, inline: MdNode): void {
  if (item?.token.type !== "list_item_open" || item.children[0] !== paragraph) return;
  const first = inline.children[0]?.token;
  const match = first?.type === "text" ? TASK.exec(first.content) : null;
  if (!first || !match) return;
  first.content = first.content.slice(match[0].length);
  item.checked = match[1] !== " ";
}

/** Nests a flat run of tokens by their open and close pairs; closing tokens are dropped. */
function nest(tokens: readonly Token[]): MdNode[] {
  const root: MdNode[] = [];
  const parents: MdNode[] = [];
  for (const token of tokens) {
    if (token.nesting === -1) {
      parents.pop();
      continue;
    }
    const node: MdNode = { token, children: token.children ? nest(token.children) : [] };
    const parent = parents[parents.length - 1];
    if (token.type === "inline") markTask(parents[parents.length - 2], parent, node);
    (parent ? parent.children : root).push(node);
    if (token.nesting === 1) parents.push(node);
  }
  return root;
}

export function parseMarkdown(text: string): MdNode[] {
  return nest((text.includes("www.") ? withBareLinks : plain).parse(text, {}));
}
