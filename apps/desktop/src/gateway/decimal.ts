// Fixed-point rounding on the number's shortest decimal form, halves away from zero, so that
// 1.005 rounds to "1.01" (binary toFixed would give "1.00").

export function toFixedHalfUp(value: number, decimals: number): string {
  if (!Number.isFinite(value)) return toFixedHalfUp(0, decimals);
  const negative = value < 0;
  const [mantissa, exponentText] = String(Math.abs(value)).split("e");
  const [whole, fraction = ""] = mantissa.split(".");
  let digits = whole + fraction;
  let point = whole.length + (exponentText ? Number(exponentText) : 0);
  if (point < 0) {
    digits = "0".repeat(-point) + digits;
    point = 0;
  }
  const keepLength = point + decimals;
  if (digits.length < keepLength + 1) digits = digits.padEnd(keepLength + 1, "0");

  let kept = digits.slice(0, keepLength) || "0";
  if (digits.charCodeAt(keepLength) >= 53 /* "5" */) {
    kept = (BigInt(kept) + 1n).toString().padStart(kept.length, "0");
  }
  kept = kept.padStart(decimals + 1, "0");
  const intPart = kept.slice(0, kept.length - decimals).replace(/^0+(?=\d)/, "");
  const fracPart = decimals > 0 ? "." + kept.slice(kept.length - decimals) : "";
  const text = intPart + fracPart;
  return negative && /[1-9]/.test(text) ? "-" + text : text;
}

/** Numbers pass; anything else (absent fields, text, NaN) counts as 0. */
export function numberOr0(value: unknown): number {
  return typeof value === "number" && Number.isFinite(value) ? value : 0;
}
