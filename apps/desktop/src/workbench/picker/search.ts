// Search of the model and provider lists: case, punctuation and blanks do not count.

function normalize(text: string): string {
  return text
    .toLowerCase()
    .replace(/[^\p{L}\p{N}]+/gu, " ")
    .trim();
}

const squeeze = (text: string) => normalize(text).replace(/\s+/g, "");

export function matchesQuery(query: string, fields: readonly (string | undefined)[]): boolean {
  const q = squeeze(query);
  if (q === "") return true;
  return fields.some((field) => field !== undefined && squeeze(field).includes(q));
}
