// The SKILL.md text the skill form writes. Name and description go into the front matter as
// double-quoted strings (JSON string syntax is valid YAML), so ": ", "#" or quotes in what the
// user typed cannot break the file. The name stays as typed; the host makes the folder's name
// from it.

/** The first line holding a non-blank character that does not begin with "#"; else the name. */
export function skillDescription(name: string, text: string): string {
  const line = text.split(/\r?\n/).find((l) => l.trim() !== "" && !l.startsWith("#"));
  return line === undefined ? name : line.trim();
}

export function buildSkillFile(name: string, text: string): string {
  const description = skillDescription(name.trim(), text);
  return (
    [
      "---",
      "name: " + JSON.stringify(name.trim()),
      "description: " + JSON.stringify(description),
      "---",
      "",
      text,
    ].join("\n") + "\n"
  );
}
