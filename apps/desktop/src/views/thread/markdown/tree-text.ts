// Element trees as short markup-like text, so tests can compare what a reply draws at a glance.
import type { ComponentChildren, VNode } from "preact";

export function treeText(children: ComponentChildren): string {
  if (children === null || children === undefined || typeof children === "boolean") return "";
  if (Array.isArray(children)) return children.map(treeText).join("");
  if (typeof children !== "object") return String(children);
  const node = children as VNode<Record<string, unknown>>;
  const name = typeof node.type === "string" ? node.type : node.type.name;
  const props = Object.entries(node.props)
    .filter(([key, value]) => key !== "children" && value !== undefined && key !== "aria-hidden")
    .map(([key, value]) => (value === true ? " " + key : ` ${key}=${JSON.stringify(value)}`))
    .join("");
  const inner = treeText(node.props.children as ComponentChildren);
  return `<${name}${props}>${inner}</${name}>`;
}
