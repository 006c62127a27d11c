import { describe, expect, it } from "vitest";
import { parseDocument } from "yaml";

import { buildSkillFile, skillDescription } from "./skill-file";

/** The front matter as a YAML parser reads it, and the body after it. */
function parseSkill(file: string): { meta: unknown; body: string; errors: number } {
  const match = /^---\n([\s\S]*?)\n---\n\n([\s\S]*)$/.exec(file);
  if (!match) throw new Error("no front matter in " + JSON.stringify(file));
  const doc = parseDocument(match[1]);
  return { meta: doc.toJS(), body: match[2], errors: doc.errors.length };
}

describe("SKILL.md builder", () => {
  it.each([
    ["pdf-tools", "Use it for PDFs: merge, split.", "pdf-tools", "Use it for PDFs: merge, split."],
    ["a: b", "# not a comment\nkey: value # with hash", "a: b", "key: value # with hash"],
    ["quote\"d 'x'", "  \"quoted\" and 'single'  \n", "quote\"d 'x'", "\"quoted\" and 'single'"],
    ["代码 审查", "检查代码：风格、错误\r\n更多", "代码 审查", "检查代码：风格、错误"],
    [" 整理周报 ", "每周五整理", "整理周报", "每周五整理"],
    ["🚀 发布 v2", "发布步骤", "🚀 发布 v2", "发布步骤"],
    ["multi\nline", "tab\there \\ back", "multi\nline", "tab\there \\ back"],
    ["- [x] {y}", "& *a !tag | > % @ `", "- [x] {y}", "& *a !tag | > % @ `"],
  ])("name %j and text %j parse back as written", (name, text, typed, description) => {
    const file = buildSkillFile(name, text);
    const parsed = parseSkill(file);
    expect(parsed.errors).toBe(0);
    expect(parsed.meta).toEqual({ name: typed, description });
    expect(parsed.body).toBe(text + "\n");
  });

  it("takes the name as description when every line is a heading or blank", () => {
    expect(skillDescription("PDF: 工具", "# 技能说明\n\n   \n## 规则")).toBe("PDF: 工具");
    expect(parseSkill(buildSkillFile(" PDF: 工具 ", "# 技能说明\n")).meta).toEqual({
      name: "PDF: 工具",
      description: "PDF: 工具",
    });
  });
});
