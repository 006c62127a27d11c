// Views that come with their own chunk, loaded the first time they show (or earlier, through
// preload), so that the first screen does not wait for code it does not draw.
import type { ComponentType } from "preact";
import { useEffect, useState } from "preact/hooks";

export type LazyView<P extends object> = ComponentType<P> & { preload(): Promise<void> };

/** Until the chunk is in, `Fallback` (when given) is drawn in its place. */
export function lazyView<P extends object>(
  load: () => Promise<ComponentType<P>>,
  Fallback?: ComponentType<P>,
): LazyView<P> {
  let loaded: ComponentType<P> | undefined;
  let pending: Promise<void> | undefined;
  const preload = (): Promise<void> =>
    (pending ??= load().then(
      (view) => {
        loaded = view;
      },
      (failure: unknown) => {
        // The chunks are embedded in the app, so this is a damaged build; the next showing tries again.
        pending = undefined;
        console.error("a view failed to load", failure);
      },
    ));

  function Lazy(props: P) {
    const [, setLoaded] = useState(loaded !== undefined);
    useEffect(() => {
      let shown = true;
      // Also when the chunk arrived between this render and now (a preload can win that race):
      // the render above drew nothing, so draw again.
      void preload().then(() => shown && setLoaded(loaded !== undefined));
      return () => {
        shown = false;
      };
    }, []);
    const View = loaded;
    if (View) return <View {...props} />;
    return Fallback ? <Fallback {...props} /> : null;
  }
  return Object.assign(Lazy, { preload });
}
