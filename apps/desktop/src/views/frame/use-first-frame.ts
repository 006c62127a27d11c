import { useEffect, useState } from "preact/hooks";

/**
 * False while a view's first frame is drawn, true from the next frame on: a view that comes in
 * with much on it draws its frame first and the rest a frame later, so neither frame runs long.
 */
export function useAfterFirstFrame(): boolean {
  const [after, setAfter] = useState(false);
  useEffect(() => {
    const frame = requestAnimationFrame(() => setAfter(true));
    return () => cancelAnimationFrame(frame);
  }, []);
  return after;
}
