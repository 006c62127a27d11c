// The SKILL.md text the skill form writes. Name and description go into the front matter as
// double-quoted strings (JSON string syntax is valid YAML), so ": ", "#" or quotes in what the
// user typed cannot break the file.

/** The host's file-name rule: ASCII letters, digits, "-", "." and "_" stay, any other character
 * becomes "-"; a name of dots only becomes "corvane". The skill's folder has this name. */
export function skillFolderName(name: string): string {
  const safe = Array.from(name.trim(), (c) => (/^[A-Za-z0-9._-]$/.test(c) ? c : "-")).join("");
  return /^\.*$/.test(safe) ? "corvane" : safe;
}

/** The first line holding a non-blank character that does not begin with "#"; else the name. */
export function skillDescription(name: string, text: string): string {
  const line = text.split(/\r?\n/).find((l) => l.trim() !== "" && !l.startsWith("#"));
  return line === undefined ? name : line.trim();
}

export function buildSkillFile(name: string, text: string): string {
  const folder = skillFolderName(name);
  const description = skillDescription(name.trim(), text);
  return (
    [
      "---",
      "name: " + JSON.stringify(folder),
      "description: " + JSON.stringify(description),
      "---",
      "",
      text,
    ].join("\n") + "\n"
  );
}
