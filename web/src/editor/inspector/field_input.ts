// How the inspector's fields read what is typed: a decimal comma counts as a point, spaces are
// ignored, and anything that is not a finite number (or nothing at all) is no value.

/** A text field commits this long after the last key. */
export const textCommitMs = 300;

export function parseTyped(text: string): number | null {
  const cleaned = text.replace(/\s+/g, '').replace(',', '.');
  if (cleaned === '' || !/^[-+]?(\d+\.?\d*|\.\d+)(e[-+]?\d+)?$/i.test(cleaned)) return null;
  const value = Number(cleaned);
  return Number.isFinite(value) ? value : null;
}
